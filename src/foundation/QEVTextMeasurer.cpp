/*
 * Measures word-wrapped text by laying out each paragraph with QTextLayout and counting its lines
 * at one fixed advance. The block and font-size helpers go through the virtual boundingSize and
 * lineHeight of the current measurer, so an injected one changes their results too. Measures stay
 * unrounded on the way; rounding up and holding within the caller's bounds come last.
 */
#include "foundation/QEVTextMeasurer.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace {

class QtTextMeasurer final : public QEVTextMeasurer {
public:
    QSizeF boundingSize(const QString& text, const QFont& font,
                        const QSizeF& maxSize) const override
    {
        const qreal width = qMin(maxSize.width(), kQEVUnboundedTextWidth);
        const qreal advance = lineHeight(font);
        qreal widest = 0;
        int lines = 0;
        // The split keeps empty parts, so a line feed at the end still adds a line: "a\n" gives
        // two paragraphs and two line heights.
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font);
            const QEVWrappedLines wrapped = qev_wrapParagraph(layout, width, 0, advance);
            widest = qMax(widest, wrapped.width);
            lines += wrapped.count;
        }
        return QSizeF(widest, lines * advance);
    }
    qreal lineHeight(const QFont& font) const override { return QFontMetricsF(font).lineSpacing(); }
};

std::shared_ptr<QEVTextMeasurer>& injected()
{
    static std::shared_ptr<QEVTextMeasurer> measurer;
    return measurer;
}

// Narrowing to float first drops the tiny excess a sum of doubles can carry: 20.0000001 becomes 20
// and stays 20 instead of growing to 21.
qreal roundedUp(qreal side)
{
    return std::ceil(float(side));
}

} // namespace

const QEVTextMeasurer& QEVTextMeasurer::instance()
{
    static const QtTextMeasurer qt;
    const auto& measurer = injected();
    return measurer ? *measurer : static_cast<const QEVTextMeasurer&>(qt);
}

QEVTextBlockSize QEVTextMeasurer::textBlockSize(const QString& text, const QFont& font,
                                               qreal lineSpacing, const QSizeF& constrained) const
{
    if (text.isEmpty())
        return {QSizeF(0, 0), 0};
    const qreal line = lineHeight(font);
    const QSizeF wrapped =
        boundingSize(text, font, QSizeF(constrained.width(), kQEVUnboundedTextWidth));
    // Recovers the line count from the height: 60 at a line height of 20 gives 3. Rounding absorbs
    // floating-point error, and the floor of 1 keeps a zero line height from dividing by zero.
    const int lines = qMax(1, int(std::lround(wrapped.height() / qMax<qreal>(1, line))));
    // Spacing falls between lines only: three lines of 20 with a spacing of 4 take 60 + 8 = 68.
    const qreal height = lines * line + (lines - 1) * lineSpacing;
    return {QSizeF(qMin(constrained.width(), roundedUp(wrapped.width())),
                   qMin(constrained.height(), roundedUp(height))),
            lines};
}

void QEVTextMeasurer::setInstanceForTesting(std::shared_ptr<QEVTextMeasurer> measurer)
{
    injected() = std::move(measurer);
}

QSizeF qev_sizeWithFont(const QString& text, const QFont& font, const QSizeF& maxSize)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QSizeF measured = QEVTextMeasurer::instance().boundingSize(text, font, maxSize);
    return QSizeF(qMin(maxSize.width(), roundedUp(measured.width())),
                  qMin(maxSize.height(), roundedUp(measured.height())));
}

QSizeF qev_sizeWithFont(const QString& text, const QFont& font)
{
    // The height bound is the unrounded line height, so a height of 19.2 comes back as 19.2, not
    // 20.
    return qev_sizeWithFont(text, font,
                            QSizeF(kQEVUnboundedTextWidth,
                                   QEVTextMeasurer::instance().lineHeight(font)));
}

QEVWrappedLines qev_wrapParagraph(QTextLayout& layout, qreal width, qreal top, qreal advance)
{
    QTextOption option = layout.textOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QEVWrappedLines wrapped;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where this line ends, so it must be set before createLine is called
        // for the next one.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top + wrapped.count * advance));
        wrapped.width = qMax(wrapped.width, line.naturalTextWidth());
        ++wrapped.count;
    }
    layout.endLayout();
    wrapped.count = qMax(wrapped.count, 1);
    return wrapped;
}
