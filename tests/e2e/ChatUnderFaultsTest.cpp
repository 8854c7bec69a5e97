// Two parents chat through the local service while it cuts their connections at random
// requests: before a request is handled, after it is handled and before its answer leaves, and
// inside a frame on its way in either direction. Each client is a process of its own (this
// program runs a second copy of itself for the other parent); afterwards every message is stored
// exactly once on each side, in the conversation it belongs to, and the service holds each once,
// with every copy acknowledged.
#include "e2e/ClientCore.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVTopicModel.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

constexpr int kMessagesEachWay = 500;
constexpr int kDrops = 100;
const QString kTag = QStringLiteral("soak ");

struct Account {
    qint64 id;
    const char* phone;
    const char* password;
};
constexpr Account kFirst{3001, "13900000001", "demo1234"};
constexpr Account kSecond{3002, "13900000002", "parent3002"};

// A client quick to notice: it connects again soon after a cut and shows a message as not sent
// after a few seconds rather than a minute, so the run fits in a test.
void configureImpatientClient()
{
    FalenConfig::instance().set(QStringLiteral("server/reconnectDelayMs"), QStringLiteral("50"));
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("5000"));
}

//! One parent typing: a message every tick while connected, and a tap on "resend" for every
//! message the chat shows as not sent.
class ChattingParent {
public:
    ChattingParent(qint64 me, qint64 other, int count) : m_me(me), m_other(other), m_count(count)
    {
        // The user types once the list shows the connection up: signed in, not merely connected.
        QEVMessageHandler* connection = QEVMessageHandler::handler();
        QObject::connect(connection, &QEVMessageHandler::packetProcessed, &m_context,
                         [this](qint16 command) { m_signedIn |= command == 0x1102; });
        QEVNotificationCenter::defaultCenter()->observe(
            QString::fromLatin1(QEVNotifySocketConnectStatusChange), &m_context,
            [this](const QVariant&) { m_signedIn &= QEVMessageHandler::handler()->isConnected(); });
    }

    void tick()
    {
        QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
        if (!m_signedIn || !QEVMessageHandler::handler()->isConnected())
            return;
        const QEVTopicPtr topic = chats->getTopicWithContactId(m_other, TopicReceiverType::Contact);
        if (!topic)
            return;
        chats->setTopic(topic);
        for (const QEVMessagePtr& message : std::as_const(m_sent)) {
            if (message->mOriginateMessageID() == 0 && !message->isWaitingForCheckStatus()
                && shownAsNotSent(*message)) {
                ++resends;
                chats->reSendMessage(message);
            }
        }
        if (m_sent.size() < m_count) {
            auto message = std::make_shared<QEVMessage>();
            message->mSenderId = m_me;
            message->mType = MessageContentType::Text;
            message->mContent = kTag + QStringLiteral("%1>%2 #%3").arg(m_me).arg(m_other).arg(
                                           m_sent.size());
            message->mRecvTime = QEVClock::now();
            message->msgtype = 2;
            message->sessionType = SessionType::Person;
            chats->sendMessage(message);
            m_sent << message;
        }
    }

    //! Everything sent was accepted and everything the other parent sends has arrived.
    bool isDone() const
    {
        if (m_sent.size() < m_count)
            return false;
        for (const QEVMessagePtr& message : m_sent) {
            if (message->mOriginateMessageID() == 0)
                return false;
        }
        return tally().received.size() == m_count;
    }

    struct Tally {
        //! Contents of the tagged messages of the conversation with the other parent, by sender.
        QHash<QString, int> sent;
        QHash<QString, int> received;
        //! Tagged messages stored anywhere else, or with no server id.
        int misplaced = 0;
    };
    Tally tally() const
    {
        Tally out;
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
            m_other, TopicReceiverType::Contact);
        const qint64 topicId = topic ? topic->mTopicId : -1;
        QEVSQLiteHandler::handler().db()->select(
            "select message_topic_id, message_sender_id, message_content, message_originate_id "
            "from message_table",
            [&](const QEVSQLiteDatabase::Row& row) {
                const QString content = row.text(2);
                if (!content.startsWith(kTag))
                    return;
                if (row.int64(0) != topicId || row.int64(3) == 0) {
                    ++out.misplaced;
                    return;
                }
                ++(row.int64(1) == m_me ? out.sent : out.received)[content];
            });
        return out;
    }
    //! "sent S (D doubled), received R (D doubled), misplaced M, resends N".
    QString describe() const
    {
        const Tally t = tally();
        const auto doubled = [](const QHash<QString, int>& h) {
            int n = 0;
            for (const int copies : h)
                n += copies > 1 ? 1 : 0;
            return n;
        };
        return QStringLiteral("sent %1 (%2 doubled), received %3 (%4 doubled), misplaced %5, "
                              "resends %6")
            .arg(t.sent.size())
            .arg(doubled(t.sent))
            .arg(t.received.size())
            .arg(doubled(t.received))
            .arg(t.misplaced)
            .arg(resends);
    }
    void expectExactlyOnce() const
    {
        const Tally t = tally();
        EXPECT_EQ(t.sent.size(), m_count);
        EXPECT_EQ(t.received.size(), m_count);
        for (auto it = t.sent.cbegin(); it != t.sent.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
        for (auto it = t.received.cbegin(); it != t.received.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
        EXPECT_EQ(t.misplaced, 0);
    }

    int resends = 0;

private:
    static bool shownAsNotSent(const QEVMessage& message)
    {
        for (const QEVMessageRecevier& receiver : message.mReceivers) {
            if (receiver.msgState != MessageState::Offline
                && receiver.msgState != MessageState::TimedOut)
                return false;
        }
        return !message.mReceivers.isEmpty();
    }

    qint64 m_me;
    qint64 m_other;
    int m_count;
    QList<QEVMessagePtr> m_sent;
    QObject m_context;
    bool m_signedIn = true;
};

//! Runs the event loop, ticking the parent, until `until` holds or the time is up.
bool chatUntil(ChattingParent& parent, const std::function<bool()>& until, int timeoutMs)
{
    QEventLoop loop;
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        parent.tick();
        // Reading both stores is slower than a tick: every 20th is enough.
        if (++ticks % 20 == 0 && until())
            loop.quit();
    });
    tick.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return until();
}

//! A count over the service's state of the tagged messages.
int serverCount(const DevServer& server, const char* sql)
{
    return server.stateValue(sql, 0).value_or(QStringLiteral("-1")).toInt();
}

//! Copies of tagged messages their receiver acknowledged.
int copiesAcknowledged(const DevServer& server)
{
    return serverCount(server, "select count(*) from chat_copies c join chat_messages m "
                               "on m.id = c.message_id where cast(m.content as text) "
                               "like 'soak %' and c.state = 4 and c.id > ?");
}

int messagesOnTheServer(const DevServer& server)
{
    return serverCount(server, "select count(*) from chat_messages where cast(content as text) "
                               "like 'soak %' and id > ?");
}

} // namespace

// The second parent: started by the test below as a process of its own, never by ctest.
TEST(ChatUnderFaultsTest, DISABLED_SecondParent)
{
    const QByteArray ports = qgetenv("FALEN_SOAK_PORTS");
    const QStringList parts = QString::fromLatin1(ports).split(QLatin1Char(','));
    ASSERT_EQ(parts.size(), 3) << "run by ChatUnderFaultsTest.HundredCutsDuringAThousandMessages";
    const QString stopFile = QString::fromLocal8Bit(qgetenv("FALEN_SOAK_STOP"));
    const DevServer server =
        DevServer::runningAt(parts[0].toUShort(), parts[1].toUShort(), parts[2].toUShort());
    ClientCore core(server);
    configureImpatientClient();
    ASSERT_TRUE(core.signIn(QString::fromLatin1(kSecond.phone),
                            QString::fromLatin1(kSecond.password)));
    std::printf("peer: signed in\n");
    std::fflush(stdout);
    ChattingParent parent(kSecond.id, kFirst.id, kMessagesEachWay);
    // Chats until done, then stays on line (acknowledging, signing in again) until told to stop.
    bool toldDone = false;
    chatUntil(
        parent,
        [&] {
            if (!toldDone && parent.isDone()) {
                toldDone = true;
                std::printf("peer: done\n");
                std::fflush(stdout);
            }
            return QFile::exists(stopFile);
        },
        120000);
    std::printf("peer: %s, signed in %d times\n", qPrintable(parent.describe()),
                int(core.handled.count(0x1102)));
    std::fflush(stdout);
    EXPECT_TRUE(toldDone);
    parent.expectExactlyOnce();
}

TEST(ChatUnderFaultsTest, HundredCutsDuringAThousandMessages)
{
    QElapsedTimer clock;
    clock.start();
    DevServer server{{QStringLiteral("--drop-random"), QStringLiteral("0.06:20240"),
                      QStringLiteral("--drop-times"), QString::number(kDrops),
                      QStringLiteral("--drop-points"),
                      QStringLiteral("request,reply,request-frame,reply-frame"),
                      QStringLiteral("--pull-repeats-unacknowledged")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    configureImpatientClient();
    ASSERT_TRUE(
        core.signIn(QString::fromLatin1(kFirst.phone), QString::fromLatin1(kFirst.password)));

    QTemporaryDir scratch;
    const QString stopFile = scratch.filePath(QStringLiteral("stop"));
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FALEN_SOAK_PORTS"), QStringLiteral("%1,%2,%3")
                                                       .arg(server.tcpPort())
                                                       .arg(server.httpPort())
                                                       .arg(server.partnerPort()));
    env.insert(QStringLiteral("FALEN_SOAK_STOP"), stopFile);
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=ChatUnderFaultsTest.DISABLED_SecondParent"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
    QByteArray peerOutput;
    const auto peerSaid = [&](const char* text) {
        peerOutput += peer.readAll();
        return peerOutput.contains(text);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return peerSaid("peer: signed in"); }, 30000))
        << peerOutput.constData();

    ChattingParent parent(kFirst.id, kSecond.id, kMessagesEachWay);
    const bool done = chatUntil(
        parent,
        [&] {
            return parent.isDone() && peerSaid("peer: done")
                && copiesAcknowledged(server) == 2 * kMessagesEachWay;
        },
        90000);
    QFile(stopFile).open(QIODevice::WriteOnly);
    ASSERT_TRUE(peer.waitForFinished(30000));
    peerOutput += peer.readAll();
    const QString log = server.log();
    const int cuts = int(log.count(QStringLiteral("dropping the connection")));
    const int lostAnswers = int(log.count(QStringLiteral("repeated; answered as message")));

    std::printf("soak: %lld ms, %d cuts, %d sends repeated after a lost answer, first parent: %s, "
                "signed in %d times\n",
                clock.elapsed(), cuts, lostAnswers, qPrintable(parent.describe()),
                int(core.handled.count(0x1102)));
    const QString peerSummary = QRegularExpression(QStringLiteral("peer: sent[^\\n]*"))
                                    .match(QString::fromUtf8(peerOutput))
                                    .captured();
    std::printf("soak: second parent: %s\n", qPrintable(peerSummary));
    std::fflush(stdout);

    EXPECT_TRUE(done) << peerOutput.constData();
    EXPECT_EQ(peer.exitCode(), 0) << peerOutput.constData();
    EXPECT_EQ(cuts, kDrops);
    parent.expectExactlyOnce();
    EXPECT_EQ(copiesAcknowledged(server), 2 * kMessagesEachWay);
    // Messages whose answer a cut lost were sent again, and the service kept each once.
    EXPECT_GT(lostAnswers, 0);
    EXPECT_EQ(messagesOnTheServer(server), 2 * kMessagesEachWay);
}

// The service answers every request later than the chat waits: the message shows as not sent
// before its acceptance arrives, and the user taps "resend" each time. The service keeps one
// copy, and the late acceptance gives the stored message its server id.
TEST(ChatUnderFaultsTest, ResendsBeforeALateAcceptanceStoreTheMessageOnce)
{
    DevServer server{{QStringLiteral("--delay-ms"), QStringLiteral("900")}};
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(
        core.signIn(QString::fromLatin1(kFirst.phone), QString::fromLatin1(kFirst.password)));
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QStringLiteral("200"));

    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = chats->getTopicWithContactId(kSecond.id, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats->setTopic(topic);
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = kFirst.id;
    message->mType = MessageContentType::Text;
    message->mContent = kTag + QStringLiteral("late");
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    message->sessionType = SessionType::Person;
    chats->sendMessage(message);

    int resends = 0;
    const bool accepted = QTest::qWaitFor(
        [&] {
            const bool timedOut = !message->mReceivers.isEmpty()
                && message->mReceivers.first().msgState == MessageState::TimedOut;
            if (timedOut && !message->isWaitingForCheckStatus()) {
                ++resends;
                chats->reSendMessage(message);
            }
            return message->mOriginateMessageID() != 0;
        },
        10000);
    FalenConfig::instance().set(QStringLiteral("chat/deliveryTimeoutMs"), QString());
    ASSERT_TRUE(accepted);
    EXPECT_GE(resends, 2);
    // Answers to copies written again would have arrived by now.
    QTest::qWait(2000);

    EXPECT_EQ(messagesOnTheServer(server), 1);
    EXPECT_EQ(serverCount(server, "select count(*) from chat_copies c join chat_messages m "
                                  "on m.id = c.message_id where cast(m.content as text) "
                                  "like 'soak %' and c.id > ?"),
              1);
    int stored = 0;
    QEVSQLiteHandler::handler().db()->select(
        "select message_originate_id from message_table where message_content = 'soak late'",
        [&](const QEVSQLiteDatabase::Row& row) {
            ++stored;
            EXPECT_EQ(row.int64(0), message->mOriginateMessageID());
        });
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(message->mReceivers.first().msgState, MessageState::Accepted);
}

// The service hangs while a text waits for its acceptance, and the class board asked for meanwhile
// gives up: once the board's request is overdue the connection starts again. When the service
// comes back the text's acceptance arrives on the new connection, the service holds the text once,
// and it never showed as not sent.
TEST(ChatUnderFaultsTest, ARequestGivenUpWhileTheServiceHangsCostsNoTextItsAcceptance)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(
        core.signIn(QString::fromLatin1(kFirst.phone), QString::fromLatin1(kFirst.password)));
    FalenConfig& config = FalenConfig::instance();
    config.set(QStringLiteral("forum/replyTimeoutMs"), QStringLiteral("500"));
    config.set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("1500"));
    config.set(QStringLiteral("server/reconnectDelayMs"), QStringLiteral("50"));

    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = chats->getTopicWithContactId(kSecond.id, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    chats->setTopic(topic);
    QList<qint64> statesSeen;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySendMessageStatusChanged), &context,
        [&](const QVariant& object) {
            const auto sent = object.value<QEVMessagePtr>();
            if (sent && !sent->mReceivers.isEmpty())
                statesSeen << sent->mReceivers.first().msgState;
        });
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = kFirst.id;
    message->mType = MessageContentType::Text;
    message->mContent = kTag + QStringLiteral("while the service hangs");
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    message->sessionType = SessionType::Person;

    int statusChanges = 0;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySocketConnectStatusChange), &context,
        [&](const QVariant&) { ++statusChanges; });

    server.pause();
    chats->sendMessage(message);
    const auto feed = QEVTopicModel::withForumId(101);
    bool browseFailed = false;
    QObject::connect(feed.get(), &QEVTopicModel::browseFailed, &context,
                     [&] { browseFailed = true; });
    feed->fetchRefreshTopics();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseFailed; }, 5000));
    const qsizetype signIns = core.handled.count(0x1102);
    // The connection starts again once the request is overdue (it ends, and a new one comes up);
    // its login waits for the service.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return statusChanges >= 2 && QEVMessageHandler::handler()->isConnected(); }, 5000));
    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->mOriginateMessageID() != 0; }, 10000));
    EXPECT_EQ(core.handled.count(0x1102), signIns + 1);
    EXPECT_EQ(message->mReceivers.first().msgState, MessageState::Accepted);
    EXPECT_FALSE(statesSeen.contains(MessageState::TimedOut));
    EXPECT_FALSE(statesSeen.contains(MessageState::Offline));
    EXPECT_EQ(messagesOnTheServer(server), 1);
    config.set(QStringLiteral("forum/replyTimeoutMs"), QString());
    config.set(QStringLiteral("server/replyTimeoutMs"), QString());
    config.set(QStringLiteral("server/reconnectDelayMs"), QString());
}
