// Cloud-history pages on a real connection to a stand-in server: which page a reply is filed as
// when pages are repeated, refused, lost or answered by another session's page, and what is
// asked again, on the same connection.
#include "connection/QEVCloudHistory.h"

#include "connection/QEVMessageHandler.h"
#include "connection/StandInServer.h"
#include "devserver/commands/DevWire.h"
#include "entity/QEVChatTypes.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVManualTimeline.h"
#include "model/CloudSession.h"
#include "model/CoreDataFixture.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "model/models/QEVConversationListBuilder.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using falen::devserver::DevMessageRecord;
using falen::test::StandInServer;
namespace DevWire = falen::devserver::DevWire;

namespace {

constexpr qint64 kClass = 101;
// The parent's contacts: two teachers and a parent, one person session each, and the class.
const QList<qint64> kContacts{10, 11, 12};
const QStringList kNames{QStringLiteral("王芳"), QStringLiteral("刘洋"), QStringLiteral("陈思远爸爸")};
const QStringList kPinyin{QStringLiteral("wangfang"), QStringLiteral("liuyang"),
                          QStringLiteral("chensiyuanbaba")};

class QEVCloudHistoryTest : public falen::test::CoreDataFixture {
public:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig& config = FalenConfig::instance();
        config.set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        config.set(QStringLiteral("server/tcpPort"), QString::number(server.port()));
        // The handshake's replies are left to come: nothing here starts the connection again.
        config.set(QStringLiteral("server/replyTimeoutMs"), QStringLiteral("600000"));
        for (qsizetype i = 0; i < kContacts.size(); ++i)
            storeContact(kContacts.at(i), kNames.at(i), i < 2 ? 1 : 2, 1, kPinyin.at(i));
        reloadContacts();
        server.on(0x2112, [this](QEVMessagePacket& request) {
            Asked asked;
            asked.sessionType = request.readByte();
            asked.sessionIndex = request.readInt();
            asked.beforeMs = request.readLong();
            pagesAsked << asked;
            const int nth = int(pagesAsked.size());
            if (const auto fault = faults.constFind(nth); fault != faults.cend())
                (*fault)(asked);
            else
                server.send(genuinePage(asked.sessionType, asked.sessionIndex));
        });
    }
    void TearDown() override
    {
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        FalenConfig::resetForTesting();
        CoreDataFixture::TearDown();
    }

    qint64 userId() const { return m_userId; }

    struct Asked {
        qint8 sessionType = 0;
        qint64 sessionIndex = 0;
        qint64 beforeMs = 0;
    };

    //! The sessions of a first sign-in: each contact's, and the class's (`withClass`), none of
    //! them with its newest page yet.
    void listSessions(bool withClass)
    {
        QList<SessionInfoPtr> sessions;
        for (qsizetype i = 0; i < kContacts.size(); ++i)
            sessions << session(0, i, kContacts.at(i));
        if (withClass)
            sessions << session(1, 0, kClass);
        ASSERT_TRUE(QEVSyncSessionManager::instance()->recordSessions(sessions));
    }
    static SessionInfoPtr session(qint8 type, qint64 index, qint64 receiver)
    {
        return falen::test::cloudSession(type, index, receiver);
    }
    //! The connection up, its requests going out without a sign-in.
    void connect()
    {
        QEVMessageHandler::handler()->connectToServer();
        ASSERT_TRUE(QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); },
                                    5000));
    }
    //! A session's newest page as the server has it: a text of the contact (a class-wide one of
    //! the first teacher for the class) and one of the parent to them.
    QEVMessagePacket genuinePage(qint8 type, qint64 index) const
    {
        if (type == 1)
            return page(type, index, {text(kContacts.first(), QStringLiteral("全班通知"), 900)});
        const qint64 contact = kContacts.value(index, 0);
        return page(type, index,
                    {text(contact, QStringLiteral("%1说").arg(contact), contact * 10),
                     text(m_userId, QStringLiteral("给%1的").arg(contact), contact * 10 + 1)});
    }
    static QEVMessagePacket page(qint8 type, qint64 index, const QList<DevMessageRecord>& records)
    {
        QEVMessagePacket packet = StandInServer::reply(0x2113);
        packet.appendByte(type);
        packet.appendInt(qint32(index));
        DevWire::appendMessageRecords(packet, records);
        return packet;
    }
    static DevMessageRecord text(qint64 sender, const QString& content, qint64 id)
    {
        DevMessageRecord record;
        record.messageId = id;
        record.senderId = sender;
        record.timeMs = 1700000000000LL + id * 1000;
        record.content = content.toUtf8();
        return record;
    }
    static QEVMessagePacket refusal()
    {
        QEVMessagePacket packet = StandInServer::reply(0x2113, 1);
        packet.appendUTF8String(QStringLiteral("busy"));
        return packet;
    }
    //! The texts stored in the conversation with one contact, sorted.
    static QStringList storedTexts(qint64 contactId)
    {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        const QEVSQLiteResult topics = store.queryAllTopic();
        QStringList texts;
        for (int i = 0; i < topics.size(); ++i) {
            if (topics.int64(i, QStringLiteral("topic_receiver_id")) != contactId
                || topics.int64(i, QStringLiteral("topic_receiver_type"))
                    != TopicReceiverType::Contact)
                continue;
            for (const auto& message :
                 store.queryMessageWithTopicId(topics.int64(i, QStringLiteral("topic_id"))))
                texts << message->mContent;
        }
        texts.sort();
        return texts;
    }
    static QStringList ownAndTheirs(qint64 contact)
    {
        QStringList texts{QStringLiteral("%1说").arg(contact), QStringLiteral("给%1的").arg(contact)};
        texts.sort();
        return texts;
    }
    static bool nothingPending()
    {
        return QEVSyncSessionManager::instance()->pendingSessions().isEmpty();
    }

    StandInServer server;
    QList<Asked> pagesAsked;
    //! How the nth page asked (from 1) is answered instead of genuinely.
    QHash<int, std::function<void(const Asked&)>> faults;
};

} // namespace

// How the synchronisation's first page is answered instead of once.
struct FirstPage {
    const char* name;
    std::function<void(QEVCloudHistoryTest&, const QEVCloudHistoryTest::Asked&)> answer;
};

class QEVCloudHistoryFirstPageTest : public QEVCloudHistoryTest,
                                     public ::testing::WithParamInterface<FirstPage> {};

// The first page of the synchronisation answered twice, preceded by a page of a session never
// asked, or refused and then answered after all: no reply spends another page's wait or is filed
// as another session's, and every session ends filed in its own conversation, on one connection.
TEST_P(QEVCloudHistoryFirstPageTest, IsFiledOnlyAsItsOwnAndCostsNoOtherPage)
{
    ASSERT_NO_FATAL_FAILURE(listSessions(false));
    faults = {{1, [this](const Asked& a) { GetParam().answer(*this, a); }}};
    ASSERT_NO_FATAL_FAILURE(connect());
    QEVMessageHandler::handler()->syncCloudMessage();
    EXPECT_TRUE(QTest::qWaitFor(nothingPending, 5000));
    for (const qint64 contact : kContacts)
        EXPECT_EQ(storedTexts(contact), ownAndTheirs(contact)) << contact;
    EXPECT_EQ(server.count(0x1201), 1) << "one connection";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, QEVCloudHistoryFirstPageTest,
    ::testing::Values(
        FirstPage{"AnsweredTwice",
                  [](QEVCloudHistoryTest& t, const QEVCloudHistoryTest::Asked& a) {
                      t.server.send(t.genuinePage(a.sessionType, a.sessionIndex));
                      t.server.send(t.genuinePage(a.sessionType, a.sessionIndex));
                  }},
        FirstPage{"AfterAPageOfASessionNeverAsked",
                  [](QEVCloudHistoryTest& t, const QEVCloudHistoryTest::Asked& a) {
                      t.server.send(QEVCloudHistoryTest::page(
                          0, 7,
                          {QEVCloudHistoryTest::text(12, QStringLiteral("别的会话"), 70),
                           QEVCloudHistoryTest::text(t.userId(), QStringLiteral("不该在这里"),
                                                     71)}));
                      t.server.send(t.genuinePage(a.sessionType, a.sessionIndex));
                  }},
        FirstPage{"RefusedThenAnswered",
                  [](QEVCloudHistoryTest& t, const QEVCloudHistoryTest::Asked& a) {
                      t.server.send(QEVCloudHistoryTest::refusal());
                      t.server.send(t.genuinePage(a.sessionType, a.sessionIndex));
                  }},
        // A page that is no page fails: its session is asked again.
        FirstPage{"WithACountBelowNone",
                  [](QEVCloudHistoryTest& t, const QEVCloudHistoryTest::Asked& a) {
                      QEVMessagePacket packet = StandInServer::reply(0x2113);
                      packet.appendByte(a.sessionType);
                      packet.appendInt(qint32(a.sessionIndex));
                      packet.appendByte(-128);
                      t.server.send(packet);
                  }},
        FirstPage{"HoldingFewerRecordsThanItAnnounces",
                  [](QEVCloudHistoryTest& t, const QEVCloudHistoryTest::Asked& a) {
                      QEVMessagePacket packet = StandInServer::reply(0x2113);
                      packet.appendByte(a.sessionType);
                      packet.appendInt(qint32(a.sessionIndex));
                      packet.appendByte(127);
                      DevWire::appendMessageRecord(
                          packet, QEVCloudHistoryTest::text(10, QStringLiteral("10说"), 100));
                      t.server.send(packet);
                  }}),
    [](const ::testing::TestParamInfo<FirstPage>& info) { return std::string(info.param.name); });

// A page a screen asked for is given up on (no answer in time, or only a page of another
// session), and its session is asked again: the new request goes out on the same connection and
// its page is filed.
TEST_F(QEVCloudHistoryTest, APageGivenUpOnThenAskedAgainIsAskedAndFiled)
{
    const struct {
        const char* name;
        bool answeredByAnother;
    } cases[] = {{"not answered", false}, {"answered by another session's page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEVManualTimeline timeline;
        QEVMessageHandler::resetForTesting();
        ASSERT_NO_FATAL_FAILURE(listSessions(false));
        pagesAsked.clear();
        faults = {{1, [&](const Asked&) {
                       if (c.answeredByAnother)
                           server.send(page(0, 5, {text(12, QStringLiteral("别的会话"), 70)}));
                   }}};
        int pages = 0;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&](qint16 command) { pages += command == 0x2113; });
        const int connections = server.count(0x1201);
        ASSERT_NO_FATAL_FAILURE(connect());
        QEVSyncCloudMessageProtocol older;
        older.sessionType = 0;
        older.sessionIndex = 0;
        older.date = QDateTime::fromMSecsSinceEpoch(1700000000000LL + 500 * 1000);
        QList<QEVHistoryPageEnd::Result> ended;
        const auto tell = [&](const QEVHistoryPageEnd& end) { ended << end.result; };
        QEVMessageHandler* connection = QEVMessageHandler::handler();
        ASSERT_NE(connection->syncHistoryCloudMessage(older, tell), 0u);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pagesAsked.size() == 1 && pages == (c.answeredByAnother ? 1 : 0); },
            5000));
        EXPECT_TRUE(ended.isEmpty()) << "another session's page answers nothing asked";
        timeline.advance(30000);
        EXPECT_EQ(ended, QList<QEVHistoryPageEnd::Result>{QEVHistoryPageEnd::TimedOut});

        ASSERT_NE(connection->syncHistoryCloudMessage(older, tell), 0u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended.size() == 2; }, 5000));
        EXPECT_EQ(pagesAsked.size(), 2);
        EXPECT_EQ(ended.value(1), QEVHistoryPageEnd::Answered);
        EXPECT_EQ(storedTexts(10), ownAndTheirs(10));
        EXPECT_TRUE(storedTexts(12).isEmpty());
        EXPECT_EQ(server.count(0x1201), connections + 1) << "one connection";
    }
}

// The synchronisation's first page is not answered, before anything showed whether the server
// names its sessions: the chain goes on with the pages its reply cannot be taken for (the class
// session), reaches the class boards, and the sessions left are asked again right after, on the
// same connection, well within a minute of the loss.
TEST_F(QEVCloudHistoryTest, AChainPageGivenUpOnWhileTheEchoIsUnknownIsAskedAgainOnTheSameConnection)
{
    QEVManualTimeline timeline;
    ASSERT_NO_FATAL_FAILURE(listSessions(true));
    faults = {{1, [](const Asked&) {}}};
    ASSERT_NO_FATAL_FAILURE(connect());
    QEVMessageHandler::handler()->syncCloudMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagesAsked.size() == 1; }, 5000));
    timeline.advance(30000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.count(0x4101) == 1; }, 5000))
        << "the chain went on to the class boards";
    const bool allCame = QTest::qWaitFor(
        [&] {
            timeline.advance(10);
            return nothingPending();
        },
        10000);
    EXPECT_TRUE(allCame);
    EXPECT_LT(timeline.elapsed(), 60000);
    QList<QPair<qint8, qint64>> asked;
    for (const Asked& a : std::as_const(pagesAsked))
        asked << qMakePair(a.sessionType, a.sessionIndex);
    EXPECT_EQ(asked, (QList<QPair<qint8, qint64>>{{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}}));
    for (const qint64 contact : kContacts.mid(1))
        EXPECT_EQ(storedTexts(contact), ownAndTheirs(contact)) << contact;
    EXPECT_EQ(storedTexts(10).size(), 3) << "hers, the parent's and the class-wide text";
    EXPECT_EQ(server.count(0x1201), 1) << "one connection";
}

// A conversation of several people that comes back with the history is named as the one the
// parent starts with the same people is, whatever order the server lists them in.
TEST_F(QEVCloudHistoryTest, AConversationOfSeveralComesBackUnderTheNameItIsGivenHere)
{
    const SessionInfoPtr several = session(0, 0, 0);
    several->receiverIds = QList<qint64>{10, 12};
    ASSERT_TRUE(QEVSyncSessionManager::instance()->recordSessions({several}));
    faults = {{1, [this](const Asked&) {
                   server.send(page(0, 0, {text(m_userId, QStringLiteral("大家好"), 5)}));
               }}};
    ASSERT_NO_FATAL_FAILURE(connect());
    QEVMessageHandler::handler()->syncCloudMessage();
    ASSERT_TRUE(QTest::qWaitFor(nothingPending, 5000));
    const QEVSQLiteResult topics = QEVSQLiteHandler::handler().queryAllTopic();
    QString cameBack;
    for (int i = 0; i < topics.size(); ++i) {
        if (topics.int64(i, QStringLiteral("topic_receiver_type")) == TopicReceiverType::MultiContact)
            cameBack = topics.text(i, QStringLiteral("topic_name"));
    }

    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    for (const qint64 id : {10, 12})
        book->getContact(id)->checked = true;
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    ASSERT_TRUE(chats->setTopicTitle());
    EXPECT_EQ(cameBack, chats->topic()->mTopicTilte);
    EXPECT_EQ(cameBack, QStringLiteral("陈思远爸爸等"));
}

// While a teacher's own session has not given its newest page, the class-wide texts of hers a
// class page brings do not list her conversation (they would name her newest message and sort
// her by it); once her own page came, it is listed with its newest message.
TEST_F(QEVCloudHistoryTest, ATeachersClassTextsDoNotListHerWhileHerOwnPageIsToCome)
{
    const SessionInfoPtr hers = session(0, 0, 10);
    const SessionInfoPtr classWide = session(1, 0, kClass);
    ASSERT_TRUE(QEVSyncSessionManager::instance()->recordSessions({hers, classWide}));
    // Her own page is refused at first and comes when asked again, with texts newer than her
    // class-wide one.
    faults = {{1, [this](const Asked&) { server.send(refusal()); }},
              {3, [this](const Asked&) {
                   server.send(page(0, 0, {text(10, QStringLiteral("私信"), 950),
                                           text(m_userId, QStringLiteral("给10的"), 951)}));
               }}};
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    // What the conversation list is built from.
    const auto listed = [chats] {
        const auto topic = chats->getTopicWithContactId(10, TopicReceiverType::Contact);
        return topic
            && QEVConversationListBuilder::inputFromModel(std::nullopt, {}).topics.contains(topic);
    };
    QEVManualTimeline timeline;
    ASSERT_NO_FATAL_FAILURE(connect());
    QEVMessageHandler::handler()->syncCloudMessage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagesAsked.size() == 2; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storedTexts(10).isEmpty(); }, 5000));
    EXPECT_EQ(storedTexts(10), QStringList{QStringLiteral("全班通知")});
    EXPECT_FALSE(listed());

    timeline.advance(1);
    ASSERT_TRUE(QTest::qWaitFor(nothingPending, 5000));
    EXPECT_TRUE(listed());
    const auto topic = chats->getTopicWithContactId(10, TopicReceiverType::Contact);
    ASSERT_TRUE(topic && !topic->mMsgs.isEmpty());
    EXPECT_EQ(topic->mMsgs.first()->mContent, QStringLiteral("给10的"));
}
