/*
 * Fills a link card with a fixed icon and the topic's title, and gives PublicShare as the type of
 * the card.
 */
#include "screens/forum/QEVTopicPubShareView.h"

#include "entity/QEVForumTopic.h"

QEVTopicPubShareView::QEVTopicPubShareView(const QRect& frame, QWidget* parent)
    : QEVTopicLinkCardView(frame, parent)
{
}

qint8 QEVTopicPubShareView::cardType() const
{
    return qint8(ForumTopicType::PublicShare);
}

void QEVTopicPubShareView::showTopic(const QEVForumTopic& topic)
{
    setIconName(QStringLiteral("PublicShareIcon"));
    label()->setText(topic.title);
}
