#include "e2e/ClientCore.h"
#include "e2e/ServiceHistory.h"

#include "devserver/DevRawClient.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVForum.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "connection/QEVSupportAppHandler.h"
#include "store/QEVSQLiteHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

constexpr qint64 kParent = 3001;

// A fault the local service is started with, by name.
struct FaultCase {
    const char* name;
    QStringList faults;
};

// The arguments that start the local service on the demo school where the parent and six others
// (two teachers, four parents) wrote each other two texts each way, and each teacher one to the
// class: seven cloud sessions, each within one page; then `faults`.
QStringList busySchool(const QStringList& faults)
{
    static QTemporaryDir folder;
    static const QString fixture = falen::test::fixtureWithoutAdvert(
        folder.path(), QStringLiteral("busy-school.json"), [](QJsonObject& root) {
            const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 60000 - 60) * 60000;
            QJsonArray messages;
            int minute = 0;
            const auto add = [&](qint64 from, const char* toKey, qint64 to, const QString& text) {
                messages.append(QJsonObject{{"from", from},
                                            {QString::fromLatin1(toKey), to},
                                            {"text", text},
                                            {"timeMs", start + 60000 * minute++}});
            };
            for (const qint64 other : {3002, 2001, 2003, 3004, 3005, 3006}) {
                for (int i = 1; i <= 2; ++i) {
                    add(other, "to", kParent, QStringLiteral("%1说%2").arg(other).arg(i));
                    add(kParent, "to", other, QStringLiteral("给%1的%2").arg(other).arg(i));
                }
            }
            add(2001, "class", 101, QStringLiteral("王老师对全班说"));
            add(2003, "class", 101, QStringLiteral("刘老师对全班说"));
            root.insert(QStringLiteral("messages"), messages);
        });
    return QStringList{QStringLiteral("--fixture"), fixture} + faults;
}

// Messages stored in the conversations with one contact, read from the store alone.
int storedMessages(qint64 contactId)
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteResult topics = store.queryAllTopic();
    int messages = 0;
    for (int i = 0; i < topics.size(); ++i) {
        if (topics.int64(i, QStringLiteral("topic_receiver_id")) == contactId
            && topics.int64(i, QStringLiteral("topic_receiver_type")) == TopicReceiverType::Contact)
            messages += int(store.queryMessageWithTopicId(topics.int64(i, QStringLiteral("topic_id")))
                                .size());
    }
    return messages;
}

} // namespace

// First sign-in on a new device: activation, login, full address book, the cloud history page by
// page, the class boards, then the main shell. A second launch skips what did not change.
TEST(SyncChainTest, FreshSignInThenAutoLoginSkipsWhatIsUnchanged)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);

    int boards = -1;
    QObject context;
    auto observeBoards = [&] {
        QEVNotificationCenter::defaultCenter()->observe(
            QString::fromLatin1(QEVNotifyForumList), &context, [&](const QVariant& object) {
                boards = int(object.value<QList<std::shared_ptr<QEVForum>>>().size());
            });
    };
    observeBoards();
    ASSERT_TRUE(core.signInAsDemoParent());
    EXPECT_TRUE(core.handled.contains(0x1202)); // activation
    EXPECT_TRUE(core.handled.contains(0x1212)); // full address book
    EXPECT_EQ(core.handled.count(0x2113), 3);   // one page per cloud session
    EXPECT_EQ(boards, 1);
    // The progress screen: 0, then one step per session.
    ASSERT_EQ(core.router.progress_.size(), 4);
    EXPECT_FLOAT_EQ(core.router.progress_.first(), 0.0f);
    EXPECT_FLOAT_EQ(core.router.progress_.last(), 1.0f);

    EXPECT_EQ(QEVContactDataHandler::handler()->contacts().size(), 2);
    EXPECT_EQ(storedMessages(3002), 2);
    // The teacher's class message lands in the teacher's conversation.
    EXPECT_EQ(storedMessages(2001), 3);
    EXPECT_EQ(QEVSyncSessionManager::instance()->sessions().size(), 3);

    // Launch again on the same device: auto-login, no download, no cloud history.
    core.router.progress_.clear();
    ASSERT_TRUE(core.restart());
    observeBoards();
    EXPECT_FALSE(core.handled.contains(0x1202));
    EXPECT_TRUE(core.handled.contains(0x1102));
    EXPECT_FALSE(core.handled.contains(0x1212));
    EXPECT_FALSE(core.handled.contains(0x2111));
    EXPECT_FALSE(core.handled.contains(0x2113));
    EXPECT_TRUE(core.router.progress_.isEmpty());
    EXPECT_EQ(QEVContactDataHandler::handler()->contacts().size(), 2);
    EXPECT_EQ(storedMessages(3002), 2);
}

TEST(SyncChainTest, RefusedLoginTurnsAutoLoginOff)
{
    DevServer server{{QStringLiteral("--refuse"), QStringLiteral("0x1201:0x1202:1:帐号已停用")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    QString refusal;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVUserActiveFaildNotifaction), &context,
        [&](const QVariant& object) { refusal = object.toString(); });
    EXPECT_FALSE(core.signInAsDemoParent());
    EXPECT_EQ(refusal, QStringLiteral("帐号已停用"));
}

// A board notice for a parent who is away waits on the server and arrives with the unread-notice
// pull of the next sign-in, once.
TEST(SyncChainTest, BoardNoticesWaitForTheNextSignIn)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signInAsDemoParent());
    ClientCore::stop();

    falen::devserver::test::RawClient teacher(server.tcpPort());
    teacher.send(falen::devserver::test::loginRequest(2001, QStringLiteral("teacher2001"),
                                                      QStringLiteral("DEV-2001")));
    QEVMessagePacket topic = falen::devserver::test::RawClient::request(0x4105);
    topic.appendByte(1);
    topic.appendLong(101);
    topic.appendUTF8String(QStringLiteral("本周作业已布置"));
    topic.appendInt(0);
    topic.appendInt(0);
    teacher.send(topic);
    bool published = false;
    while (auto reply = teacher.next(2000)) {
        if (reply->readShort() == 0x4106) {
            published = reply->readShort() == 0;
            break;
        }
    }
    ASSERT_TRUE(published);

    ASSERT_TRUE(core.restart());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x412C); }, 5000));
    EXPECT_EQ(QEVNoticeDataHandler::handler()->unReadTopicNoticeCount(), 1);
    // Acknowledged: the next sign-in brings nothing again.
    ASSERT_TRUE(core.restart());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x412C); }, 5000));
    EXPECT_EQ(QEVNoticeDataHandler::handler()->unReadTopicNoticeCount(), 1);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryUnReadTopicNotices().size(), 1);
}

// Slow replies and a refused board list still end in the main shell, and a partner request that
// arrived before the sign-in is handled then.
TEST(SyncChainTest, SlowRepliesAndARefusedBoardListStillReachTheMainShell)
{
    DevServer server{{QStringLiteral("--delay-ms"), QStringLiteral("30"), QStringLiteral("--refuse"),
                      QStringLiteral("0x4101:0x4102:2:班级圈维护中")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    int boardLists = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(QString::fromLatin1(QEVNotifyForumList),
                                                    &context, [&](const QVariant&) { ++boardLists; });
    QStringList partnerSessions;
    QObject::connect(QEVSupportAppHandler::handler(), &QEVSupportAppHandler::requestHandled,
                     &context, [&](const QPHRequest& request) {
                         partnerSessions << request.appID.value_or(QString());
                     });
    QPHRequest request;
    request.appID = QStringLiteral("sid-7");
    QEVSupportAppHandler::handler()->retainRequest(request, [] { return false; });
    ASSERT_TRUE(core.signInAsDemoParent());
    EXPECT_TRUE(core.handled.contains(0x4102));
    EXPECT_EQ(boardLists, 0);
    EXPECT_EQ(partnerSessions, QStringList{QStringLiteral("sid-7")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x2108); }, 5000));
}

// The first synchronisation cut short keeps its place: after a reconnection, or a restart, it
// fetches the pages still missing (those asked for together with the cut one again, as they
// were not stored), and every conversation gets its history once.
TEST(SyncChainTest, FirstSynchronisationCutShortGoesOnWhereItStood)
{
    const struct {
        const char* name;
        int drops;
        bool restartAfterTheCut;
    } cases[] = {{"cut twice, reconnected", 2, false}, {"cut once, restarted", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each connection is cut at its second page request.
        DevServer server{{QStringLiteral("--drop-after-frames"), QStringLiteral("2:0x2112"),
                          QStringLiteral("--drop-times"), QString::number(c.drops)}};
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
        ClientCore core(server);
        int pages = 0;
        if (c.restartAfterTheCut) {
            // The process ends before it would connect again.
            FalenConfig::instance().set(QStringLiteral("server/reconnectDelayMs"),
                                        QStringLiteral("600000"));
            core.timeoutMs = 3000;
            EXPECT_FALSE(core.signInAsDemoParent()) << "the cut stops the first sign-in";
            ASSERT_FALSE(QEVMessageHandler::handler()->isConnected());
            pages = int(core.handled.count(0x2113));
            ASSERT_TRUE(core.restart());
        } else {
            FalenConfig::instance().set(QStringLiteral("server/reconnectDelayMs"),
                                        QStringLiteral("100"));
            ASSERT_TRUE(core.signInAsDemoParent());
            EXPECT_GE(core.handled.count(0x1102), 3) << "signed in on three connections";
        }
        pages += int(core.handled.count(0x2113));
        EXPECT_GE(pages, 3) << "each session's page at least once";
        QEVMessageDataHandler::handler()->loadTopics();
        EXPECT_EQ(storedMessages(3002), 2);
        EXPECT_EQ(storedMessages(2001), 3);
        EXPECT_TRUE(QEVSyncSessionManager::instance()->pendingSessions().isEmpty());

        // Done once: the next launch does not ask again.
        ASSERT_TRUE(core.restart());
        EXPECT_FALSE(core.handled.contains(0x2113));
    }
}

// A history page a screen asked for, lost with its connection, is not waited for by the next
// account's first synchronisation.
TEST(SyncChainTest, LostHistoryRequestDoesNotStallTheNextAccount)
{
    // Three chain pages, then the screen's request, on which the connection is cut.
    DevServer server{{QStringLiteral("--drop-after-frames"), QStringLiteral("4:0x2112")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    core.timeoutMs = 8000;
    ASSERT_TRUE(core.signInAsDemoParent());

    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    messages->loadTopics();
    const auto topic = messages->getTopicWithContactId(3002, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    messages->setTopic(topic);
    messages->fetchRefreshMessages();
    messages->fetchLoadMoreMessages(); // the chat screen scrolls back past the stored messages
    ASSERT_TRUE(QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); },
                                5000));
    QEVSetting::sharedSetting()->logout();

    ASSERT_TRUE(core.signIn(QStringLiteral("13900000002"), QStringLiteral("parent3002")));
    EXPECT_EQ(QEVSetting::sharedSetting()->userId(), 3002);
    EXPECT_EQ(core.handled.count(0x2113), QEVSyncSessionManager::instance()->sessions().size());
    QEVMessageDataHandler::handler()->loadTopics();
    EXPECT_EQ(storedMessages(3001), 2);
}

// A service that leaves the session index of its history pages unused (0 in every reply): the
// pages come in the order they were asked, so each answers the oldest request of its session type,
// and a first sign-in files every page and reaches the main shell.
TEST(SyncChainTest, HistoryPagesWithoutTheirIndexAreFiledAllTheSame)
{
    DevServer server{{QStringLiteral("--history-index-zero")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signInAsDemoParent());
    EXPECT_EQ(core.handled.count(0x2113), 3);
    EXPECT_EQ(storedMessages(3002), 2);
    EXPECT_EQ(storedMessages(2001), 3);
    EXPECT_TRUE(QEVSyncSessionManager::instance()->pendingSessions().isEmpty());
}

// The parent writes to two teachers and four parents, they to her and the teachers to the class.
// A service that answers the pages asked together in the reverse order, naming the session or
// not: every message is filed in its own conversation, and each page is asked once.
TEST(SyncChainTest, PagesAnsweredOutOfOrderAreEachFiledByTheirOwnSession)
{
    const FaultCase cases[] = {
        {"index 0, reversed",
         {QStringLiteral("--history-index-zero"), QStringLiteral("--history-reversed")}},
        {"index named, reversed", {QStringLiteral("--history-reversed")}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        DevServer server{busySchool(c.faults)};
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
        ClientCore core(server);
        ASSERT_TRUE(core.signInAsDemoParent());
        EXPECT_EQ(core.handled.count(0x2113), 7) << "each session's page once";
        EXPECT_EQ(falen::test::storedHistory(), falen::test::serviceHistory(server, kParent));
    }
}

// A page the service refuses during the first sign-in, or leaves unanswered, costs the sign-in
// nothing: the chain goes on, and the session is asked again on the same connection, so every
// conversation is back without a new sign-in. Once all came, a later start asks for none.
TEST(SyncChainTest, APageThatFailsIsAskedAgainOnTheSameConnection)
{
    const FaultCase cases[] = {
        {"refused",
         {QStringLiteral("--refuse"), QStringLiteral("0x2112:0x2113:1:busy"),
          QStringLiteral("--refuse-times"), QStringLiteral("1")}},
        {"unanswered",
         {QStringLiteral("--unanswered"), QStringLiteral("0x2112"),
          QStringLiteral("--unanswered-times"), QStringLiteral("1")}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        DevServer server{busySchool(c.faults)};
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
        ClientCore core(server);
        FalenConfig::instance().set(QStringLiteral("server/syncStepTimeoutMs"),
                                    QStringLiteral("3000"));
        ASSERT_TRUE(core.signInAsDemoParent());
        const falen::test::ConversationHistory atService =
            falen::test::serviceHistory(server, kParent);
        ASSERT_EQ(atService.size(), 6);
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return QEVSyncSessionManager::instance()->pendingSessions().isEmpty(); },
            10000));
        EXPECT_EQ(falen::test::storedHistory(), atService);
        EXPECT_EQ(core.handled.count(0x1102), 1) << "one sign-in";
        ASSERT_TRUE(core.restart());
        EXPECT_FALSE(core.handled.contains(0x2113));
    }
}
