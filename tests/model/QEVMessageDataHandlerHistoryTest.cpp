// Older messages of the open chat: which cloud sessions a chat pages, what its first page shows,
// what a pull tells the chat when it ends, and the millisecond a page is asked from.
#include "model/handler/QEVMessageDataHandler.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/ChatHandlerFixture.h"
#include "model/CloudSession.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "store/QEVSQLiteHandler.h"

#include <gtest/gtest.h>

using namespace falen::test;

namespace {

constexpr qint64 kTeacher = 10;
constexpr qint64 kClass = 101;

SessionInfoPtr session(qint8 type, qint64 index, qint64 receiver) {
    return falen::test::cloudSession(type, index, receiver);
}

class QEVMessageDataHandlerHistoryTest : public CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        QEVNotificationCenter::defaultCenter()->observe(
            QEVChatMessageLoadMoreNotify, &m_context, [this](const QVariant& object) {
                pulls.append(object.value<QEVMessageDataHandler::OlderMessages>());
            });
    }
    //! `count` texts from the teacher a minute apart, stored in her chat, which is returned.
    QEVTopicPtr teachersChatWith(int count) {
        storeContact(kTeacher, QStringLiteral("王老师"));
        reloadContacts();
        QList<QEVMessagePtr> received;
        for (int i = 0; i < count; ++i) {
            m_timeline.advance(60'000);
            auto message = std::make_shared<QEVMessage>();
            message->setMOriginateMessageID(i + 1);
            message->mSenderId = kTeacher;
            message->mType = MessageContentType::Text;
            message->mContent = QStringLiteral("第%1条").arg(i + 1);
            message->mRecvTime = QEVClock::now();
            message->sessionType = SessionType::Person;
            received << message;
        }
        chats()->processReceiverMessages(received);
        // As a new start finds them: in the store.
        QEVMessageDataHandler::resetForTesting();
        return chats()->getTopicWithContactId(kTeacher, TopicReceiverType::Contact);
    }
    //! The chat shows the topic.
    void open(const QEVTopicPtr& topic) {
        chats()->setTopic(topic);
        chats()->fetchRefreshMessages();
    }
    qsizetype shown() const { return chats()->messageArray().size(); }

    QEVManualTimeline m_timeline;
    QList<QEVMessageDataHandler::OlderMessages> pulls;

private:
    QObject m_context;
};

} // namespace

// A pull that cannot bring what a session may still hold says why, keeps the chat's pull, and
// the next pull asks the same page again; "no more" comes only once every session reached its
// start.
TEST_F(QEVMessageDataHandlerHistoryTest, PullSaysWhyItEndedAndTheNextAsksAgain) {
    const struct {
        const char* name;
        bool connected;
        QEVHistoryPageEnd::Result end;
        QString said;
    } cases[] = {
        {"offline", false, QEVHistoryPageEnd::Answered, QStringLiteral("没有连接网络")},
        {"refused", true, QEVHistoryPageEnd::Refused, QStringLiteral("网络请求超时")},
        {"not answered", true, QEVHistoryPageEnd::TimedOut, QStringLiteral("网络请求超时")},
    };
    const QEVTopicPtr topic = teachersChatWith(12);
    ASSERT_TRUE(topic);
    const SessionInfoPtr own = session(SessionType::Person, 0, kTeacher);
    QEVSyncSessionManager::instance()->setSessions({own});
    const QDateTime reached = topic->mMsgs.last()->mRecvTime;
    ASSERT_TRUE(store().noteSessionOldestTime(*own, reached));
    open(topic);
    ASSERT_EQ(shown(), 10);
    ASSERT_TRUE(connection->historyRequests.isEmpty()) << "a full page needs nothing";
    chats()->fetchLoadMoreMessages(); // the two left in the store
    ASSERT_EQ(connection->historyRequests.size(), 1);
    connection->endHistoryRequest(0, QEVHistoryPageEnd::Refused);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pulls.clear();
        connection->historyRequests.clear();
        connection->connected = c.connected;
        chats()->fetchLoadMoreMessages();
        if (c.connected) {
            ASSERT_EQ(connection->historyRequests.size(), 1);
            connection->endHistoryRequest(0, c.end);
        }
        ASSERT_EQ(pulls.size(), 1);
        EXPECT_FALSE(pulls[0].atStart);
        EXPECT_EQ(pulls[0].failure, c.said);
        // The next pull asks again, from the same millisecond.
        connection->connected = true;
        connection->historyRequests.clear();
        chats()->fetchLoadMoreMessages();
        ASSERT_EQ(connection->historyRequests.size(), 1);
        EXPECT_EQ(connection->historyRequests[0].date, reached.addMSecs(1));
        connection->endHistoryRequest(0, QEVHistoryPageEnd::Refused);
    }

    // The page comes and held nothing older: the session is at its start, and so is the chat.
    pulls.clear();
    connection->historyRequests.clear();
    chats()->fetchLoadMoreMessages();
    ASSERT_TRUE(store().noteSessionReachedItsStart(*own));
    connection->endHistoryRequest(0);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_TRUE(pulls[0].atStart);
    EXPECT_TRUE(pulls[0].failure.isEmpty());
    EXPECT_EQ(shown(), 12);
}

// A teacher's chat pages the class sessions of the classes she teaches, though no page of them
// carried her messages yet: by the class's members where the address book has them, else by the
// class names of her record, else every class, as she may teach it. A parent's chat pages none.
TEST_F(QEVMessageDataHandlerHistoryTest, TeachersChatPagesTheClassesSheTeaches) {
    const QEVTopicPtr topic = teachersChatWith(3);
    ASSERT_TRUE(topic);
    storeContact(20, QStringLiteral("张华妈妈"), ContactType::Parent);
    ASSERT_TRUE(store().insertClassWithClassId(kClass, QStringLiteral("一年级(1)班")));
    for (const qint64 member : {kTeacher, qint64(20)})
        ASSERT_TRUE(store().insertClassMemberWithClassId(kClass, member));
    ASSERT_TRUE(store().insertTeacherInfoWithHonorInfo(
        QString(), {QStringLiteral("一年级(1)班"), QStringLiteral("一年级(3)班")}, true, kTeacher));
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一年级(2)班"), 102},
                                           {QStringLiteral("一年级(3)班"), 103}}));
    reloadContacts();
    const SessionInfoPtr own = session(SessionType::Person, 0, kTeacher);
    const SessionInfoPtr parent = session(SessionType::Person, 1, 20);
    const SessionInfoPtr classWide = session(SessionType::Class, 0, kClass);
    const SessionInfoPtr notHers = session(SessionType::Class, 1, 102);
    const SessionInfoPtr byName = session(SessionType::Class, 2, 103);
    const SessionInfoPtr unknown = session(SessionType::Class, 3, 104);
    QEVSyncSessionManager::instance()->setSessions({own, parent, classWide, notHers, byName,
                                                    unknown});

    const auto pagedBy = [](const QEVTopicPtr& chat) {
        QList<qint64> indexes;
        for (const SessionInfoPtr& s : chats()->sessionsOfTopic(*chat))
            indexes << s->sessionType * 10 + s->sessionIndex;
        return indexes;
    };
    EXPECT_EQ(pagedBy(topic), (QList<qint64>{0, 10, 12, 13}));
    auto parentsChat = std::make_shared<QEVTopic>(20, TopicReceiverType::Contact);
    ASSERT_NE(chats()->saveTopic(parentsChat), -1);
    EXPECT_EQ(pagedBy(parentsChat), QList<qint64>{1});
    QEVSyncSessionManager::instance()->setSessions({own, parent, classWide});

    // Her own session reached its start; the class's pages reached only past her texts: the
    // chat shows what it holds and asks the class session for what may lie among them at once.
    ASSERT_TRUE(store().noteSessionReachedItsStart(*own));
    ASSERT_TRUE(store().noteSessionOldestTime(*classWide, topic->mMsgs.first()->mRecvTime));
    open(topic);
    EXPECT_EQ(shown(), 3);
    ASSERT_EQ(connection->historyRequests.size(), 1);
    EXPECT_EQ(connection->historyRequests[0].sessionType, SessionType::Class);
    ASSERT_TRUE(store().noteSessionReachedItsStart(*classWide));
    connection->endHistoryRequest(0);
    EXPECT_EQ(shown(), 3);
}

// Another teacher wrote to the class after her last text: the class session's newest page
// reached no further back than his texts, past all she holds. Her chat opens with what it holds
// and asks the class session at once for her class-wide texts among them. That page lost, the
// chat still shows every message it holds: a pull asks the class session again, and shows what
// the store holds beyond it when that page fails too.
TEST_F(QEVMessageDataHandlerHistoryTest, ChatShowsWhatItHoldsWhateverBecameOfAClassSessionsPages) {
    const QEVTopicPtr topic = teachersChatWith(12);
    ASSERT_TRUE(topic);
    const SessionInfoPtr own = session(SessionType::Person, 0, kTeacher);
    const SessionInfoPtr classWide = session(SessionType::Class, 0, kClass);
    QEVSyncSessionManager::instance()->setSessions({own, classWide});
    ASSERT_TRUE(store().noteSessionOldestTime(*own, topic->mMsgs.last()->mRecvTime));
    ASSERT_TRUE(store().noteSessionFiledInTopic(*classWide, topic->mTopicId));
    ASSERT_TRUE(store().noteSessionOldestTime(*classWide, QEVClock::now().addSecs(60)));
    open(topic);
    ASSERT_EQ(shown(), 10);
    EXPECT_EQ(chats()->messageArray().last()->mContent, QStringLiteral("第12条"));
    ASSERT_EQ(connection->historyRequests.size(), 1);
    EXPECT_EQ(connection->historyRequests[0].sessionType, SessionType::Class);
    connection->endHistoryRequest(0, QEVHistoryPageEnd::TimedOut);
    EXPECT_EQ(shown(), 10);

    chats()->fetchLoadMoreMessages();
    ASSERT_EQ(connection->historyRequests.size(), 2);
    EXPECT_EQ(connection->historyRequests[1].sessionType, SessionType::Class);
    connection->endHistoryRequest(1, QEVHistoryPageEnd::TimedOut);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_EQ(pulls[0].failure, QStringLiteral("网络请求超时"));
    EXPECT_EQ(shown(), 12);
    EXPECT_EQ(chats()->messageArray().first()->mContent, QStringLiteral("第1条"));
}

// A session whose last page came back short of what it asked holds nothing older, most likely:
// it bounds nothing, so the first page shows every message held, and a pull asks it once more
// before it tells the chat there is nothing older.
TEST_F(QEVMessageDataHandlerHistoryTest, FirstPageShowsEveryHeldMessage) {
    const QEVTopicPtr topic = teachersChatWith(6);
    ASSERT_TRUE(topic);
    const SessionInfoPtr own = session(SessionType::Person, 0, kTeacher);
    QEVSyncSessionManager::instance()->setSessions({own});
    // Her newest page brought the last five; the first is older than any of them.
    ASSERT_TRUE(store().noteSessionOldestTime(*own, topic->mMsgs.at(4)->mRecvTime));
    ASSERT_TRUE(store().noteSessionShortPage(*own, true));
    open(topic);
    EXPECT_EQ(shown(), 6);
    EXPECT_TRUE(connection->historyRequests.isEmpty());

    chats()->fetchLoadMoreMessages();
    ASSERT_EQ(connection->historyRequests.size(), 1);
    ASSERT_TRUE(store().noteSessionReachedItsStart(*own));
    connection->endHistoryRequest(0);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_TRUE(pulls[0].atStart);
}

// A page is asked from the millisecond its session reached, counting in what the store holds of
// that millisecond. A page that held only those asks for more of it, up to the longest page;
// past that, the page asks before the millisecond, and a page that moves nothing ends the pull.
TEST_F(QEVMessageDataHandlerHistoryTest, PagesAreAskedFromTheMillisecondReached) {
    const QEVTopicPtr topic = teachersChatWith(12);
    ASSERT_TRUE(topic);
    const SessionInfoPtr own = session(SessionType::Person, 0, kTeacher);
    QEVSyncSessionManager::instance()->setSessions({own});
    ASSERT_TRUE(store().noteSessionFiledInTopic(*own, topic->mTopicId));
    const QDateTime reached = topic->mMsgs.last()->mRecvTime;
    ASSERT_TRUE(store().noteSessionOldestTime(*own, reached));
    open(topic);
    chats()->fetchLoadMoreMessages();
    // Each page comes and moves nothing: the session still reached no further.
    for (int guard = 0; pulls.isEmpty() && guard < 30; ++guard)
        connection->endHistoryRequest(connection->historyRequests.size() - 1);
    ASSERT_EQ(pulls.size(), 1);
    EXPECT_FALSE(pulls[0].atStart);
    EXPECT_TRUE(pulls[0].failure.isEmpty());

    // Ten and the one held of that millisecond, then ten more each time up to the longest page,
    // then before the millisecond.
    QList<int> lengths;
    QList<QDateTime> dates;
    for (const auto& request : std::as_const(connection->historyRequests)) {
        lengths << request.length;
        dates << request.date;
    }
    QList<int> expectedLengths;
    for (int length = 11; length < 127; length += 10)
        expectedLengths << length;
    expectedLengths << 127 << 10;
    EXPECT_EQ(lengths, expectedLengths);
    QList<QDateTime> expectedDates(expectedLengths.size() - 1, reached.addMSecs(1));
    expectedDates << reached;
    EXPECT_EQ(dates, expectedDates);
}
