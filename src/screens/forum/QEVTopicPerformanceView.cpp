/*
 * Draws a topic's full text beside an icon in a card that grows with the text. showTopic()
 * measures through heightFor(), then sizes the label and the card from that one result, so the
 * card stays 10 higher than its label.
 */
#include "screens/forum/QEVTopicPerformanceView.h"

#include "entity/QEVForumTopic.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"

#include <cmath>
#include <limits>

qreal QEVTopicPerformanceView::heightFor(const QString& text, qreal cardWidth, qreal labelHeight,
                                         const QEVTextMeasurer& measurer)
{
    const QSizeF constrained(labelWidth(cardWidth), std::numeric_limits<qreal>::max());
    const qreal measured =
        measurer.textBlockSize(text, QEVAppStyle::systemFont(kFontSize), 0, constrained)
            .size.height();
    // With a label 50 high, a text of 80 gives 90. A later text of 30 gives 90 again, because the
    // label is 80 high by then.
    return qMax(measured, labelHeight) + 10;
}

QEVTopicPerformanceView::QEVTopicPerformanceView(const QRect& frame, QWidget* parent)
    : QEVTopicCardView(QRect(frame.x(), frame.y(), frame.width(), int(kMinimumHeight)), parent,
                       false)
{
    iconView()->setGeometry(5, 5, 50, 50);
    label()->setGeometry(60, 5, int(std::round(labelWidth(width()))), 50);
    setIconName(QStringLiteral("PerformanceButtonGood"));
}

qint8 QEVTopicPerformanceView::cardType() const
{
    return qint8(ForumTopicType::Performance);
}

void QEVTopicPerformanceView::showTopic(const QEVForumTopic& topic)
{
    label()->setText(topic.content());
    const qreal cardHeight =
        heightFor(topic.content(), width(), label()->height(), QEVTextMeasurer::instance());
    label()->resize(label()->width(), int(std::ceil(cardHeight - 10)));
    resize(width(), int(std::ceil(cardHeight)));
}
