/*
 * Draws a translucent rounded bar holding an avatar, a count text and an arrow, and reports taps
 * on it. The bar starts hidden; setUnReadCount shows or hides it and refits its width to the text,
 * while setAvatarURL loads the picture independently of the count. The vertical position and
 * height come from the constructor's frame and stay as given.
 */
#include "ui/QEVNoticeView.h"

#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

QEVNoticeView::QEVNoticeView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , m_avatar(new QLabel(this))
    , m_label(new QLabel(this))
    , m_rightArrow(new QLabel(this))
{
    setGeometry(frame);
    m_avatar->setGeometry(5, 5, 25, 25);
    m_avatar->setScaledContents(true);
    m_avatar->setPixmap(QEVImages::named(QStringLiteral("Avatar_default_small.png")));
    m_label->setGeometry(35, 7, 0, 20); // 7.5 pt from the top, on the nearest pixel
    m_label->setFont(QEVAppStyle::boldSystemFont(12));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_rightArrow->setGeometry(35, 7, 20, 20);
    m_rightArrow->setScaledContents(true);
    m_rightArrow->setPixmap(QEVImages::named(QStringLiteral("AlbumTimeLineTipArrow.png")));
    hide();
}

void QEVNoticeView::setUnReadCount(qint64 count)
{
    m_unReadCount = count;
    // Zero and negative counts are stored too, but the text and geometry of the last positive
    // count stay as they were until the next one.
    if (count <= 0) {
        hide();
        return;
    }
    show();
    const QString text = QStringLiteral("%1条新消息").arg(count);
    m_label->setText(text);
    const qreal screenWidth = QEVWindow::screenSize().width();
    const qreal textWidth
        = qev_sizeWithFont(text, m_label->font(), QSizeF(kQEVUnboundedTextWidth, 20)).width();
    m_label->setGeometry(35, 7, int(textWidth), 20);
    // QRect::right() is x + width - 1, so the 1 reaches the true edge and the 5 is the gap: a
    // label 60 wide ends at 94 and the arrow starts at 100.
    m_rightArrow->move(m_label->geometry().right() + 1 + 5, 7);
    const int barWidth = int(noticeBarWidth(textWidth, screenWidth));
    // x is in the parent's coordinates, so the bar is centred on the screen when the parent spans
    // the screen's width.
    setGeometry(int((screenWidth - barWidth) / 2), y(), barWidth, height());
}

void QEVNoticeView::setAvatarURL(const QString& url)
{
    // Only the latest address counts; an earlier picture still on its way is dropped.
    QEVImageLoader::shared()->setImage(m_avatar, QUrl(url),
                                       QEVImages::named(QStringLiteral("Avatar_default_small.png")));
}

void QEVNoticeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.7 * 255)));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void QEVNoticeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (QEVTapRule::isTap(this, event))
        Q_EMIT tapped();
}
