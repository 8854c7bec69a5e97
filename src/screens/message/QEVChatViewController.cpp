#include "screens/message/QEVChatViewController.h"

#include "entity/QEVTopic.h"
#include "model/handler/QEVMessageDataHandler.h"

QEVChatViewController::QEVChatViewController(QWidget* parent)
    : QEVViewController(parent)
{
    if (const QEVTopicPtr topic = QEVMessageDataHandler::handler()->topic())
        setTitle(topic->mTopicTilte);
}
