// Replies count only as answers to requests the connection sent and still waits for, and act on
// what asked: a reply nobody asked for, while the parent is signed in, changes nothing the parent
// sees or the store holds; a chat saved as a group is the one that asked, whichever is open when
// the answer comes. The client runs against a stand-in server on loopback.
#include "connection/QEVConnectionTransport.h"
#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"

#include "connection/StandInServer.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactGroupCustom.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "network/QEVNetworkMonitor.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using falen::test::StandInServer;

namespace {

constexpr qint64 kTeacher = 2001;
constexpr qint64 kParent = 3002;
constexpr qint64 kOtherParent = 3003;

QEVMessageDataHandler* chats()
{
    return QEVMessageDataHandler::handler();
}

QEVContactDataHandler* book()
{
    return QEVContactDataHandler::handler();
}

QEVMessagePacket failure(qint16 command, qint16 result, const QString& text)
{
    QEVMessagePacket packet = StandInServer::reply(command, result);
    packet.appendUTF8String(text);
    return packet;
}

QEVMessagePacket withId(qint16 command, qint64 id)
{
    QEVMessagePacket packet = StandInServer::reply(command);
    packet.appendLong(id);
    return packet;
}

class QEVMessageHandlerUnaskedRepliesTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        storeContact(kTeacher, QStringLiteral("王芳"));
        storeContact(kParent, QStringLiteral("张华"), 2);
        storeContact(kOtherParent, QStringLiteral("赵雪"), 2);
        reloadContacts();
        // A chat with the teacher, open, and one with two parents.
        auto received = std::make_shared<QEVMessage>();
        received->mSenderId = kTeacher;
        received->mType = MessageContentType::Text;
        received->mContent = QStringLiteral("明天开家长会");
        received->mRecvTime = QEVClock::now();
        received->sessionType = SessionType::Person;
        received->setMOriginateMessageID(41);
        chats()->processReceiverMessages({received});
        teacherChat = chats()->getTopicWithContactId(kTeacher, TopicReceiverType::Contact);
        ASSERT_TRUE(teacherChat);
        parentsChat = std::make_shared<QEVTopicMulti>(-1, QList<qint64>{kParent, kOtherParent});
        parentsChat->mTopicTilte = QStringLiteral("张华等");
        ASSERT_NE(chats()->saveTopic(parentsChat), -1);
        chats()->setTopic(teacherChat);

        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        QEVSetting::sharedSetting()->setIsAutoLogin(true);
        QEVMessageHandler::resetForTesting();
        connection()->connectToServer();
        // Signed in: the login was answered and the chain asked for the notification window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x211D) > 0; }, 5000));
    }
    void TearDown() override
    {
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        FalenConfig::resetForTesting();
        CoreDataFixture::TearDown();
    }
    static QEVMessageHandler* connection() { return QEVMessageHandler::handler(); }
    //! Sends the packet and waits until the client has read it.
    void deliver(QEVMessagePacket packet)
    {
        const qint64 before = connection()->transport().bytesReceivedForTesting();
        server.send(std::move(packet));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return connection()->transport().bytesReceivedForTesting() > before; }, 5000));
        QCoreApplication::processEvents();
    }
    static qint64 storedReceiverType(qint64 topicId)
    {
        qint64 type = -1;
        QEVSQLiteHandler::handler().db()->select(
            "select topic_receiver_type from topic_table where topic_id = ?",
            [&type](const QEVSQLiteDatabase::Row& row) { type = row.int64(0); }, topicId);
        return type;
    }

    StandInServer server;
    QEVTopicPtr teacherChat;
    std::shared_ptr<QEVTopicMulti> parentsChat;
};

} // namespace

TEST_F(QEVMessageHandlerUnaskedRepliesTest, RepliesNobodyAskedForChangeNothing)
{
    const QEVContactUserPtr teacher = book()->getContact(kTeacher);
    ASSERT_TRUE(teacher);
    const struct {
        const char* what;
        QEVMessagePacket packet;
    } cases[] = {
        {"refused activation", failure(0x1202, 1, QStringLiteral("用户名或密码错误"))},
        {"refused login", failure(0x1102, 1, QStringLiteral("用户名或密码错误"))},
        {"chat saved as a group", withId(0x1226, 777)},
        {"topic with a banned word", failure(0x4106, 3, QStringLiteral("违禁词"))},
        {"comment with a banned word", failure(0x4108, 3, QStringLiteral("违禁词"))},
        {"refused topic", failure(0x4106, 5, QStringLiteral("发送失败"))},
        {"contact deleted", withId(0x1240, teacher->contactRelaID)},
    };
    QSignalSpy posted(QEVNotificationCenter::defaultCenter(), &QEVNotificationCenter::posted);
    QSignalSpy failures(connection(), &QEVMessageHandler::failureMessage);
    QSignalSpy handled(connection(), &QEVMessageHandler::packetProcessed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deliver(c.packet);
        EXPECT_EQ(handled.count(), 0);
        EXPECT_EQ(posted.count(), 0); // no alert, no sign-in screen, no refresh
        EXPECT_EQ(failures.count(), 0);
        EXPECT_TRUE(connection()->isConnected());
        EXPECT_TRUE(QEVSetting::sharedSetting()->isAutoLogin());
        EXPECT_EQ(chats()->topic(), teacherChat);
        EXPECT_EQ(teacherChat->mReceiverType, TopicReceiverType::Contact);
        EXPECT_EQ(storedReceiverType(teacherChat->mTopicId), TopicReceiverType::Contact);
        EXPECT_EQ(storedReceiverType(parentsChat->mTopicId), TopicReceiverType::MultiContact);
        EXPECT_FALSE(book()->getGroup(777));
        EXPECT_TRUE(book()->getContact(kTeacher));
    }
}

// The chat details save the open chat of several parents; the parent opens the teacher's chat
// before the answer comes. The parents' chat becomes the group, the teacher's stays as it was and
// stays open.
TEST_F(QEVMessageHandlerUnaskedRepliesTest, AChatSavedAsAGroupIsTheOneThatAsked)
{
    server.on(0x1225, [](QEVMessagePacket&) {}); // answered below
    chats()->setTopic(parentsChat);
    auto group = std::make_shared<QEVContactGroupCustom>();
    group->groupName = parentsChat->mTopicTilte;
    group->users = {book()->getContact(kParent), book()->getContact(kOtherParent)};
    book()->setCurrentContact(group);
    connection()->contactRequests().quickCreateGroup(parentsChat->mTopicTilte,
                                   {kParent + 5000, kOtherParent + 5000});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1225) == 1; }, 5000));
    chats()->setTopic(teacherChat);
    book()->setCurrentContact(book()->getContact(kTeacher));

    QSignalSpy handled(connection(), &QEVMessageHandler::packetProcessed);
    deliver(withId(0x1226, 777));
    ASSERT_EQ(handled.count(), 1);
    EXPECT_EQ(storedReceiverType(parentsChat->mTopicId), TopicReceiverType::CustomGroup);
    EXPECT_EQ(storedReceiverType(teacherChat->mTopicId), TopicReceiverType::Contact);
    EXPECT_EQ(chats()->topic(), teacherChat);
    const QEVContactGroupCustomPtr saved = book()->getGroup(777);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->groupName, QStringLiteral("张华等"));
    EXPECT_EQ(saved->users.size(), 2);

    // A second answer finds no request waiting.
    deliver(withId(0x1226, 778));
    EXPECT_EQ(handled.count(), 1);
    EXPECT_FALSE(book()->getGroup(778));
}

// An answer must be about what was asked: a deletion answered for another contact deletes none.
TEST_F(QEVMessageHandlerUnaskedRepliesTest, AnAnswerAboutAnotherContactIsDropped)
{
    server.on(0x1239, [](QEVMessagePacket&) {});
    connection()->contactRequests().deleteContact(book()->getContact(kParent));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x1239) == 1; }, 5000));
    deliver(withId(0x1240, book()->getContact(kTeacher)->contactRelaID));
    EXPECT_TRUE(book()->getContact(kTeacher));
    EXPECT_TRUE(book()->getContact(kParent));
    EXPECT_TRUE(chats()->getTopicWithContactId(kTeacher, TopicReceiverType::Contact));
}
