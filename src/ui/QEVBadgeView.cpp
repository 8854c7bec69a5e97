/*
 * Paints a rounded count badge behind a child label that shows the number. A new count flows from
 * setBadgeValue into the label's text, then the badge's size, then its visibility; the size change
 * reaches resizeEvent, which places the label inside the fill. The animated form applies the count
 * at once and then only drives m_scale, which paintEvent uses to scale the fill but not the label.
 */
#include "ui/QEVBadgeView.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutMath.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {
// Key times and values of the pop-in; the last segment returns to the normal size.
constexpr qreal kPopTimes[] = {0.0, 0.5, 0.8, 1.0};
constexpr qreal kPopValues[] = {0.1, 1.0, 1.2, 1.0};
constexpr int kPopMsec = 250;
} // namespace

qreal QEVBadgeView::popScale(qreal t)
{
    // Interpolates within the first segment that ends at or after t. For t = 0.65 that is the
    // second: f = 0.15 / 0.3 = 0.5, so the scale is 1.0 + 0.2 * 0.5 = 1.1.
    for (int i = 1; i < 4; ++i) {
        if (t <= kPopTimes[i]) {
            const qreal span = kPopTimes[i] - kPopTimes[i - 1];
            const qreal f = span > 0 ? (t - kPopTimes[i - 1]) / span : 1;
            return kPopValues[i - 1] + (kPopValues[i] - kPopValues[i - 1]) * f;
        }
    }
    return 1.0;
}

QEVBadgeView::QEVBadgeView(QWidget* parent)
    : QWidget(parent)
    , m_color(QEVAppStyle::badgeColor())
    , m_label(new QLabel(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(QEVAppStyle::systemFont(14));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_label->setPalette(palette);
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
    // Matches the initial count of 0: setBadgeValue(0) would return early and leave the badge's
    // visibility alone.
    hide();
}

QEVBadgeView* QEVBadgeView::autoLayoutBadgeView(QWidget* parent)
{
    return new QEVBadgeView(parent);
}

QString QEVBadgeView::text() const
{
    return m_label->text();
}

QSize QEVBadgeView::sizeHint() const
{
    // The label keeps 5 pt from each side, at least 10 wide and 20 high.
    const int textWidth = m_label->fontMetrics().horizontalAdvance(m_label->text());
    return QSize(std::max(textWidth, 10) + 10, 20);
}

void QEVBadgeView::setBadgeValue(qint64 count)
{
    if (count == m_badgeValue)
        return;
    m_badgeValue = count;
    m_label->setText(badgeText(count));
    resize(sizeHint());
    updateGeometry();
    setVisible(count > 0);
}

void QEVBadgeView::setBadgeValue(qint64 count, bool animated)
{
    // Text, size and visibility are final before the first frame. An unchanged count returns early
    // in there but still pops here.
    setBadgeValue(count);
    if (!animated)
        return;
    // Becomes null if the badge is destroyed, so a late callback touches nothing.
    QPointer<QEVBadgeView> self = this;
    QEVAnimator::animate(this, kPopMsec,
        [self](qreal t) {
            if (self) {
                self->m_scale = popScale(t);
                self->update();
            }
        },
        [self]() {
            if (self) {
                self->m_scale = 1.0;
                self->update();
            }
        });
}

void QEVBadgeView::setBadgeColor(const QColor& color)
{
    m_color = color;
    update();
}

void QEVBadgeView::resizeEvent(QResizeEvent*)
{
    m_label->setGeometry(5, 0, std::max(0, width() - 10), height());
}

void QEVBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre instead of the top left corner: at 0.1 a 20 by 20 fill spans 9 to
    // 11.
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}
