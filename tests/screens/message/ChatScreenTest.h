#pragma once

// The chat screen as the signed-in client shows it: the real handlers and store, and the real
// connection to a bare stand-in of the message server that records what the client asks.
#include "../../app/AppTestSupport.h"
#include "../../app/RecordingStandIn.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "screens/media/QEVImagePickerManager.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "voice/FLAudioDevices.h"

#include <QPointer>

namespace falen::test {

//! The signed-in parent's chat with one fellow parent, over a recording stand-in of the server.
class ChatScreenTest : public AppTest {
protected:
    static constexpr qint64 kMe = 3001;
    static constexpr qint64 kFriend = 3002;
    static constexpr qint64 kStranger = 4999;
    static constexpr qint16 kAddFavorite = 0x1273;

    // One request the client sent: its command and the body after the version.
    struct Request {
        qint16 command = 0;
        QEVMessagePacket body;
    };

    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_standIn.listen([this](qint16 command, const QEVMessagePacket& body) {
            m_requests << Request{command, body};
        }));
    }

    void TearDown() override
    {
        QEVImagePickerManager::resetForTesting();
        QEVMenuController::resetForTesting();
        FLAudioDevices::setCaptureFactory({});
        AppTest::TearDown();
    }

    //! The signed-in parent with one fellow parent in the address book, on the main shell,
    //! connected.
    void launchSignedIn()
    {
        storeSignedInParent(kMe);
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kMe));
        ASSERT_TRUE(storeFriendParent(kFriend, kFriend + 5000, QStringLiteral("张华爸爸")));
        QEVSQLiteHandler::resetForTesting();
        m_stack = launchToCampus();
        ASSERT_TRUE(m_stack);
    }

    //! Files received messages of the friend at the given minutes before now, oldest first.
    QEVTopicPtr receive(const QList<qint64>& secondsAgo)
    {
        QList<QEVMessagePtr> messages;
        for (const qint64 ago : secondsAgo) {
            auto message = std::make_shared<QEVMessage>();
            message->mSenderId = kFriend;
            message->mType = MessageContentType::Text;
            message->mContent = QStringLiteral("第%1条").arg(++m_serverId);
            message->msgtype = 2;
            message->mRecvTime = QEVClock::now().addSecs(-ago);
            message->setMOriginateMessageID(m_serverId);
            message->sessionType = SessionType::Person;
            messages << message;
        }
        QEVMessageDataHandler::handler()->processReceiverMessages(messages);
        return QEVMessageDataHandler::handler()->getTopicWithContactId(kFriend,
                                                                       TopicReceiverType::Contact);
    }
    //! Files a received picture of the friend, `secondsAgo` before now, with this content (the
    //! thumbnail's address and the picture's).
    void receivePicture(const QString& content, qint64 secondsAgo)
    {
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = kFriend;
        message->mType = MessageContentType::Picture;
        message->mContent = content;
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now().addSecs(-secondsAgo);
        message->setMOriginateMessageID(++m_serverId);
        message->sessionType = SessionType::Person;
        QEVMessageDataHandler::handler()->processReceiverMessages({message});
    }
    //! The conversation as a new start loads it from the store: its newest ten.
    static QEVTopicPtr reloaded()
    {
        QEVMessageDataHandler::resetForTesting();
        QEVMessageDataHandler::handler()->loadTopics();
        return QEVMessageDataHandler::handler()->getTopicWithContactId(kFriend,
                                                                       TopicReceiverType::Contact);
    }

    //! Opens the conversation in the first tab, as the list does.
    QEVChatViewController* openChat(const QEVTopicPtr& topic)
    {
        QEVMessageDataHandler::handler()->setTopic(topic);
        return push(new QEVChatViewController());
    }
    QEVChatViewController* push(QEVChatViewController* chat)
    {
        m_stack->pushViewController(chat, false);
        settle();
        return chat;
    }

    //! The requests of one command sent so far.
    QList<QEVMessagePacket> requests(qint16 command)
    {
        QList<QEVMessagePacket> found;
        for (const Request& request : std::as_const(m_requests)) {
            if (request.command == command)
                found << request.body;
        }
        return found;
    }

    static QStringList alertTitles()
    {
        QStringList titles;
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            titles << alert->title();
        return titles;
    }
    static void closeAlerts()
    {
        for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0);
        settle();
    }

    static QStringList menuTitles()
    {
        QStringList titles;
        for (const QEVMenuItem& item : QEVMenuController::sharedMenuController()->menuItems())
            titles << item.title;
        return titles;
    }

    falen::test::RecordingStandIn m_standIn;
    QList<Request> m_requests;
    QPointer<QEVNavigationViewController> m_stack;
    qint64 m_serverId = 100;
};

} // namespace falen::test
