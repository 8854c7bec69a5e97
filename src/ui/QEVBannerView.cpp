/*
 * Draws a translucent dark strip of wrapped text near the top of its parent window and keeps it
 * placed there. setText fills the label, lays the strip out, then shows and raises it; an event
 * filter on the window repeats the layout on a resize and the raise after a child is added. The
 * strip's own hidden state, not a separate flag, decides what text() returns and whether the
 * filter acts.
 */
#include "ui/QEVBannerView.h"

#include "ui/QEVAppStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMargin = 8;
constexpr int kPadding = 8;

} // namespace

QEVBannerView::QEVBannerView(QWidget* window)
    : QWidget(window)
    , m_label(new QLabel(this))
{
    // Words only: every tap goes to the screen below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_label->setFont(QEVAppStyle::systemFont(13));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    // The window must not be null: it is used here and again for its width in layoutInWindow.
    window->installEventFilter(this);
    QWidget::hide();
}

void QEVBannerView::setText(const QString& text)
{
    // Both the words and the shown state must match to skip. isHidden() is false for a strip shown
    // in a window that is itself not yet visible, which isVisible() would not tell.
    if (text == m_label->text() && isHidden() == text.isEmpty())
        return;
    m_label->setText(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    layoutInWindow();
    show();
    raise();
}

QString QEVBannerView::text() const
{
    return isHidden() ? QString() : m_label->text();
}

bool QEVBannerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && !isHidden())
            layoutInWindow();
        // A screen or sheet laid over the window later would cover it: it goes back on top once
        // that is in place.
        if (event->type() == QEvent::ChildAdded && !isHidden())
            QTimer::singleShot(0, this, [this] {
                // The strip may have been hidden between the event and this call.
                if (!isHidden())
                    raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

void QEVBannerView::layoutInWindow()
{
    const int width = std::max(0, parentWidget()->width() - 2 * kMargin);
    // In a window 320 wide the strip is 304 and the text 288; the height follows from wrapping at
    // 288.
    const int textWidth = std::max(0, width - 2 * kPadding);
    const int textHeight = m_label->heightForWidth(textWidth);
    setGeometry(kMargin, kTop + kMargin, width, textHeight + 2 * kPadding);
    m_label->setGeometry(kPadding, kPadding, textWidth, textHeight);
}

void QEVBannerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(rect(), 6, 6);
}
