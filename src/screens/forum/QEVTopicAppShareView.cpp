/*
 * Fills the link card for app-share topics: the base's setTopic calls showTopic only when the
 * topic's type equals cardType, so no check is repeated here.
 */
#include "screens/forum/QEVTopicAppShareView.h"

#include "entity/QEVForumTopic.h"

QEVTopicAppShareView::QEVTopicAppShareView(const QRect& frame, QWidget* parent)
    : QEVTopicLinkCardView(frame, parent)
{
}

qint8 QEVTopicAppShareView::cardType() const
{
    return qint8(ForumTopicType::AppShare);
}

void QEVTopicAppShareView::showTopic(const QEVForumTopic& topic)
{
    setIconName(QStringLiteral("ForumShareLink"));
    label()->setText(topic.title);
}
