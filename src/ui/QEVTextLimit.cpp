/*
 * Cuts text at a unit limit and reapplies that cut to a field after each user edit.
 */
#include "ui/QEVTextLimit.h"

#include <QLineEdit>

namespace QEVTextLimit {

QString cut(const QString& text, int maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    int end = std::max(0, maxUnits);
    // With maxUnits 3, "ab" plus an emoji has 4 units and the cut falls inside the pair, so end
    // drops to 2.
    if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --end;
    return text.left(end);
}

void limit(QLineEdit* field, int maxUnits)
{
    // setText() does not emit textEdited, so the correction below cannot call this handler again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field, maxUnits](const QString& text) {
        if (text.size() <= maxUnits)
            return;
        const int cursor = field->cursorPosition();
        const QString kept = cut(text, maxUnits);
        // setText() moves the cursor to the end, so the position saved above is put back, clamped
        // to the shorter text.
        field->setText(kept);
        field->setCursorPosition(std::min(cursor, int(kept.size())));
    });
}

} // namespace QEVTextLimit
