// Chat tables: conversations, messages, delivery states, sessions and tips messages.
#include "StoreTestFixture.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "store/QEVStoreWatch.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// The seconds serve as both time and text, so a message can be recognised after reading: 25 gives
// the text "m25". The type, length and reply state are set to fixed values that a test can look
// for in the row read back.
QEVMessagePtr message(qint64 topicId, qint64 seconds, QList<qint64> receivers = {})
{
    auto m = std::make_shared<QEVMessage>();
    m->mTopicId = topicId;
    m->mSenderId = 42;
    m->mType = MessageContentType::Voice;
    m->mContent = QStringLiteral("m%1").arg(seconds);
    // The 125 milliseconds show whether the store keeps fractions of a second: message 25 has to
    // come back as 25125.
    m->mRecvTime = QDateTime::fromMSecsSinceEpoch(seconds * 1000 + 125);
    m->length = 7;
    m->reply = MessageReplyState::Requested;
    for (qint64 r : receivers)
        m->mReceivers.append({0, 0, r, MessageState::Sending});
    return m;
}

// The division drops the 125 milliseconds again, so lists compare by the seconds given to
// message().
QList<qint64> times(const QList<QEVMessagePtr>& list)
{
    QList<qint64> out;
    for (const auto& m : list)
        out << m->mRecvTime.toMSecsSinceEpoch() / 1000;
    return out;
}

TEST_F(StoreTest, ConversationsAreStoredWithZeroMarksAndUpdated)
{
    QEVTopicMulti topic(-1, {5, 6});
    topic.mTopicTilte = QStringLiteral("张三、李四");
    // Set on purpose although the insert is expected to store 0: a new conversation starts
    // unpinned, and pinning goes through its own update.
    topic.isTop = true;
    topic.mCreateTime = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    const auto id = store().insertTopicWithTopic(topic);
    ASSERT_TRUE(id);
    // The receivers are rows of their own, written one by one with the id that the conversation's
    // insert gave.
    for (qint64 r : topic.receivers)
        ASSERT_TRUE(store().insertTopicReceiverInfoWithTopicId(*id, r));

    QEVSQLiteResult rows = store().queryAllTopic();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_is_top")), 0);
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_unread_count")), 0);
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_receiver_id")), -1);
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_receiver_type")), 200);
    EXPECT_EQ(rows.date(0, QStringLiteral("topic_create_time")), topic.mCreateTime);
    EXPECT_EQ(store().queryReceiverWithTopicId(*id), (QList<qint64>{5, 6}));

    ASSERT_TRUE(store().updateTopicWithIsTop(true, *id));
    ASSERT_TRUE(store().updateTopicWithUnReadCount(3, *id));
    // Also changes the kind of receiver, checked below as going from 200 to 1.
    ASSERT_TRUE(store().updateTopicWithName(QStringLiteral("新群"), 77, 1, *id));
    rows = store().queryAllTopic();
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_is_top")), 1);
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_unread_count")), 3);
    EXPECT_EQ(rows.text(0, QStringLiteral("topic_name")), QStringLiteral("新群"));
    EXPECT_EQ(rows.int64(0, QStringLiteral("topic_receiver_type")), 1);

    // Names the receiver but no conversation; receiver 6 has to stay.
    ASSERT_TRUE(store().deleteTopicReceiverInfoWithReceiverId(5));
    EXPECT_EQ(store().queryReceiverWithTopicId(*id), QList<qint64>{6});
    ASSERT_TRUE(store().deleteTopicWithTopicId(*id));
    EXPECT_TRUE(store().queryAllTopic().isEmpty());
}

TEST_F(StoreTest, MessagesPageByTenNewestFirstWithTheirStates)
{
    QList<QEVMessagePtr> all;
    // Message s goes to receivers 100 + s and 200 + s, so the states show which message they
    // belong to: message 25 must come back with 125 and 225.
    for (qint64 s = 1; s <= 25; ++s)
        all << message(1, s, {100 + s, 200 + s});
    // Newer than the 25 others but in another conversation. It would head the first page if the
    // reader did not filter by conversation.
    all << message(2, 99, {1});
    ASSERT_TRUE(store().insertMessagesWithMessages(all));
    // The insert writes the new ids back into the objects passed in, to the message and to its
    // receivers alike. The later calls rely on this.
    EXPECT_GT(all[0]->msgId, 0);
    EXPECT_EQ(all[0]->mReceivers[1].msgId, all[0]->msgId);

    // Cursor 0 asks for the newest page. After that the cursor is the local id of the last, and so
    // oldest, message read.
    const auto first = store().queryMessagePageWithTopicIdAndStates(1, 0);
    EXPECT_EQ(times(first), (QList<qint64>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16}));
    const auto second = store().queryMessagePageWithTopicIdAndStates(1, first.last()->msgId);
    EXPECT_EQ(times(second), (QList<qint64>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6}));
    // The reader without states takes the same cursor, so the two can be mixed. 25 messages make
    // pages of 10, 10 and 5.
    const auto third = store().queryMessagePageWithTopicId(1, second.last()->msgId);
    EXPECT_EQ(times(third), (QList<qint64>{5, 4, 3, 2, 1}));
    // Going on from the oldest message gives an empty page, which is how a caller sees the end.
    EXPECT_TRUE(store().queryMessagePageWithTopicId(1, third.last()->msgId).isEmpty());

    const QEVMessage& m = *first[0];
    EXPECT_EQ(m.mContent, QStringLiteral("m25"));
    EXPECT_EQ(m.mRecvTime.toMSecsSinceEpoch(), 25'125);
    EXPECT_EQ(m.length, 7);
    EXPECT_EQ(m.reply, MessageReplyState::Requested);
    EXPECT_EQ(m.mType, MessageContentType::Voice);
    ASSERT_EQ(m.mReceivers.size(), 2);
    EXPECT_EQ(m.mReceivers[0].receiverId, 125);
    EXPECT_EQ(m.mReceivers[1].receiverId, 225);
    // The pages' states are the same rows the single-message reader gives.
    for (const auto& paged : first + second) {
        const auto single = store().queryMessageStateWithMsgId(paged->msgId);
        ASSERT_EQ(single.size(), paged->mReceivers.size());
        for (int i = 0; i < single.size(); ++i)
            EXPECT_EQ(single[i].receiverId, paged->mReceivers[i].receiverId);
    }
    EXPECT_EQ(store().queryMessageWithTopicId(1).size(), 25);
}

// A history page comes newest first, so rows of one second are stored against their order: the
// pages still read them by the server's id, and own unsent ones (server id 0) by their local id.
TEST_F(StoreTest, MessagesOfOneSecondPageInTheServersOrder)
{
    QList<QEVMessagePtr> page;
    // Stored from server id 14 down to 1, so the local ids run against the server's order and
    // sorting by them alone would turn the page around.
    for (qint64 serverId = 14; serverId >= 1; --serverId) {
        page << message(1, 50, {7});
        page.last()->setMOriginateMessageID(serverId);
    }
    page << message(1, 50) << message(1, 50); // sent while offline, never accepted
    ASSERT_TRUE(store().insertMessagesWithMessages(page));
    // Indexes 0 to 13 are the accepted messages, so 14 is the first of the two unsent.
    const qint64 firstUnsent = page[14]->msgId;

    QList<qint64> order;
    qint64 cursor = 0;
    // 16 messages make a page of ten and one of six. The first ends at server id 5, so the cursor
    // has to work between messages of the same second.
    for (int pageNumber = 0; pageNumber < 2; ++pageNumber) {
        const QList<QEVMessagePtr> page = store().queryMessagePageWithTopicIdAndStates(1, cursor);
        ASSERT_FALSE(page.isEmpty());
        cursor = page.last()->msgId;
        for (const QEVMessagePtr& m : page) {
            // An unsent message has no server id to show, so it is given a negative number by its
            // local id: the first becomes -1 and the second -2.
            order << (m->mOriginateMessageID() != 0 ? m->mOriginateMessageID()
                                                     : -(m->msgId - firstUnsent + 1));
            // The unsent messages have no receivers. They must still appear, so reading the states
            // may not drop a message without any.
            EXPECT_EQ(m->mReceivers.size(), m->mOriginateMessageID() != 0 ? 1 : 0);
        }
    }
    // Server ids as they read, newest first; -2 and -1 are the two unsent, the later first.
    EXPECT_EQ(order, (QList<qint64>{14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, -2, -1}));
}

// Pages go on from a message, in the conversation's order (time, then the server's id, then
// the local id), whatever changed among the newer rows meanwhile.
TEST_F(StoreTest, OlderPagesGoOnFromAMessageInConversationOrder)
{
    // {second, server id}: several share a second; server id 0 is an own unsent message.
    const QList<std::pair<qint64, qint64>> rows = {
        {7, 70}, {5, 52}, {5, 0}, {9, 90}, {5, 51}, {3, 30}, {5, 53}, {5, 0}, {3, 31}, {1, 10},
        {8, 80}, {5, 55}, {2, 20}, {5, 54}, {6, 60}, {4, 40}, {5, 56}, {3, 0}, {9, 91}, {5, 57},
        {0, 1},  {5, 58}, {6, 61}};
    // The 23 rows make pages of 10, 10 and 3. The first page ends at {5, 55}, in the middle of
    // second 5, so a cursor that compared times alone would skip or repeat the rest of that
    // second.
    QList<QEVMessagePtr> all;
    for (const auto& [second, serverId] : rows) {
        all << message(1, second);
        all.last()->setMOriginateMessageID(serverId);
    }
    // One message amid the times of the first conversation and one after them; neither may turn up
    // in its pages.
    all << message(2, 4) << message(2, 100);
    ASSERT_TRUE(store().insertMessagesWithMessages(all));
    // Leaves out the two messages of the other conversation. The pointers are shared with the
    // inserted list, so the ids that the insert gave are already in them.
    QList<QEVMessagePtr> expected = all.mid(0, rows.size());
    // The greater tuple goes first, which puts the newest first. The two {5, 0} rows are equal in
    // time and server id, so their local ids decide and the later one leads.
    std::sort(expected.begin(), expected.end(), [](const QEVMessagePtr& a, const QEVMessagePtr& b) {
        return std::tuple(a->mRecvTime, a->mOriginateMessageID(), a->msgId)
               > std::tuple(b->mRecvTime, b->mOriginateMessageID(), b->msgId);
    });
    const auto ids = [](const QList<QEVMessagePtr>& list) {
        QList<qint64> out;
        for (const auto& m : list)
            out << m->msgId;
        return out;
    };

    QList<QEVMessagePtr> paged = store().queryMessagePageWithTopicId(1, 0);
    ASSERT_EQ(paged.size(), 10);
    // A newer message and a deleted newer one move nothing of what comes before the cursor.
    QList<QEVMessagePtr> newer = {message(1, 50)};
    ASSERT_TRUE(store().insertMessagesWithMessages(newer));
    ASSERT_TRUE(store().deleteMessageWithMsgId(paged.first()->msgId));
    // Reads on from the last message of what has been gathered until a page comes back empty. The
    // first page is never empty here, so last() has something to give.
    for (QList<QEVMessagePtr> page; !(page = store().queryMessagePageWithTopicId(
                                          1, paged.last()->msgId)).isEmpty();) {
        EXPECT_LE(page.size(), 10);
        paged += page;
    }
    // The deleted message was read before it was deleted, and the one at second 50 was added after
    // the newest page was read. So the gathered list still equals the 23 rows as first stored.
    EXPECT_EQ(ids(paged), ids(expected));

    // A cursor that is no stored message gives nothing, not the newest page again.
    EXPECT_TRUE(store().queryMessagePageWithTopicId(1, paged.first()->msgId).isEmpty());
    // The call above uses the id deleted earlier in this test, this one an id far beyond those
    // given.
    EXPECT_TRUE(store().queryMessagePageWithTopicId(1, 999999).isEmpty());
}

// What the conversation list reads first: pinned conversations, then by their newest message
// (their creation time when they have none), newest first; the unread total counts them all.
TEST_F(StoreTest, ConversationsComeInTheListsOrder)
{
    struct Case {
        const char* name;
        qint64 created;
        QList<qint64> messages;
        bool pinned;
        int unread;
    };
    // The times that count are 900, 800 (its creation, as it has no messages), 60, 20 and 950.
    // Pinning lifts the one at 60 over the rest, which then follow as 950, 900, 800, 20.
    const Case cases[] = {
        {"old with a new message", 100, {150, 900}, false, 1},
        {"new without messages", 800, {}, false, 0},
        {"pinned but quiet", 50, {60}, true, 2},
        {"oldest", 10, {20}, false, 4},
        {"newest", 300, {950}, false, 0},
    };
    // The result is compared by these names, so a failure prints a readable order instead of ids.
    QHash<qint64, QString> names;
    for (const Case& c : cases) {
        QEVTopic topic(7, TopicReceiverType::Contact);
        topic.mCreateTime = QDateTime::fromSecsSinceEpoch(c.created);
        const auto id = store().insertTopicWithTopic(topic);
        ASSERT_TRUE(id);
        names.insert(*id, QString::fromUtf8(c.name));
        for (const qint64 at : c.messages)
            ASSERT_TRUE(store().insertMessagesWithMessages({message(*id, at)}));
        ASSERT_TRUE(store().updateTopicWithIsTop(c.pinned, *id));
        ASSERT_TRUE(store().updateTopicWithUnReadCount(c.unread, *id));
    }
    const auto order = [&](int limit) {
        QStringList out;
        const QEVSQLiteResult rows = store().queryTopicsInListOrder(limit);
        for (int i = 0; i < rows.size(); ++i)
            out << names.value(rows.int64(i, QStringLiteral("topic_id")));
        return out;
    };
    EXPECT_EQ(order(10), (QStringList{"pinned but quiet", "newest", "old with a new message",
                                      "new without messages", "oldest"}));
    // The limit cuts the sorted list, so the pinned conversation stays although it is among the
    // quietest.
    EXPECT_EQ(order(2), (QStringList{"pinned but quiet", "newest"}));
    // 1 + 0 + 2 + 4 + 0, with no limit applied.
    EXPECT_EQ(store().queryTopicUnreadTotal(), 7);
    // The conversation has messages at 150 and 900. key() looks up the id by name, which works
    // because the names are unique.
    EXPECT_EQ(times(store().queryNewestMessageWithTopicId(names.key("old with a new message"))),
              QList<qint64>{900});
}

// The list reads the time of each conversation's newest message from the conversation's row:
// it follows every write of messages, and a file written before the row held it gains it.
TEST_F(StoreTest, ConversationsKeepTheTimeOfTheirNewestMessage)
{
    QEVTopic first(7, TopicReceiverType::Contact);
    first.mCreateTime = QDateTime::fromSecsSinceEpoch(100);
    QEVTopic second(8, TopicReceiverType::Contact);
    second.mCreateTime = QDateTime::fromSecsSinceEpoch(200);
    const qint64 a = *store().insertTopicWithTopic(first);
    const qint64 b = *store().insertTopicWithTopic(second);
    // Seconds of the stored time of a and b (-1: none), and the list's order.
    const auto stored = [&] {
        QHash<qint64, qint64> seconds;
        const QEVSQLiteResult all = store().queryAllTopic();
        for (int i = 0; i < all.size(); ++i) {
            const QDateTime t = all.date(i, QStringLiteral("topic_last_message_time"));
            seconds.insert(all.int64(i, QStringLiteral("topic_id")),
                           t.isValid() ? t.toMSecsSinceEpoch() / 1000 : -1);
        }
        // -2 would mean that the conversation's row is missing altogether, which differs from -1,
        // a row without a time.
        QList<qint64> out = {seconds.value(a, -2), seconds.value(b, -2)};
        const QEVSQLiteResult rows = store().queryTopicsInListOrder(10);
        for (int i = 0; i < rows.size(); ++i)
            out << (rows.int64(i, QStringLiteral("topic_id")) == a ? 0 : 1);
        return out;
    };
    QHash<qint64, qint64> ids; // a message's time in seconds -> its id
    // Remembers the id under the seconds so that later steps can name a message by its time. Two
    // messages of the same second would overwrite each other there.
    const auto add = [&](qint64 topic, qint64 seconds) {
        const QEVMessagePtr m = message(topic, seconds);
        ASSERT_TRUE(store().insertMessagesWithMessages({m}));
        ids.insert(seconds, m->msgId);
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        QList<qint64> expected; // a's time, b's time, then the list: 0 for a, 1 for b
    };
    // The steps build on each other and must stay in this order. Without messages the creation
    // times decide, 100 for a and 200 for b, so b leads at first. Deleting b's message at 400
    // sends it back to its 200, behind a's 300.
    const Step steps[] = {
        {"no messages", [] {}, {-1, -1, 1, 0}},
        {"a new message", [&] { add(a, 300); }, {300, -1, 0, 1}},
        {"an older one", [&] { add(a, 250); }, {300, -1, 0, 1}},
        {"a message in the other", [&] { add(b, 400); }, {300, 400, 1, 0}},
        {"its last message deleted",
         [&] { ASSERT_TRUE(store().deleteMessageWithMsgId(ids.value(400))); },
         {300, -1, 0, 1}},
        {"the newest moved back",
         [&] {
             // Moves the message at 300 to 150, so the one at 250 becomes a's newest. Keeping the
             // greatest time ever seen would fail here; the time has to be worked out again from
             // the rows. 250 still beats b's creation at 200.
             ASSERT_TRUE(store().updateMessageWithMsgId(ids.value(300), 9, QStringLiteral("x"),
                                                        QDateTime::fromSecsSinceEpoch(150)));
         },
         {250, -1, 0, 1}},
        {"every message deleted", [&] { ASSERT_TRUE(store().deleteMessagesWithTopicId(a)); },
         {-1, -1, 1, 0}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(stored(), step.expected) << step.name;
    }

    // A file of an earlier version: no such column, and messages written without it.
    ASSERT_TRUE(store().db()->execute(
        "drop trigger trg_last_message_time_insert; drop trigger trg_last_message_time_update; "
        "drop trigger trg_last_message_time_delete; drop trigger trg_last_message_time_topic; "
        "drop index idx_topic_list_order; "
        "alter table topic_table drop column topic_last_message_time"));
    // The triggers and the index had to go before the column, as SQLite refuses to drop a column
    // that they use. These three messages therefore leave no time in the conversation rows.
    add(a, 500);
    add(b, 450);
    add(b, 600);
    // Closing and opening again is what brings the file up to date.
    store().releaseUserDB();
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    // Worked out from the messages already there: 500 for a, and for b 600, the later of 450 and
    // 600.
    EXPECT_EQ(stored(), (QList<qint64>{500, 600, 1, 0}));
    // Shows that the triggers are back as well, not just the column with its first values.
    add(a, 700);
    EXPECT_EQ(stored(), (QList<qint64>{700, 600, 0, 1}));
}

TEST_F(StoreTest, TextsRoundTripWhateverTheyHold)
{
    // Null, empty, a zero byte in the middle, SQL inside the text, and a text far larger than a
    // database page. The zero byte needs the explicit length 3, or the literal would end at "a".
    const QString texts[] = {QString(), QStringLiteral(""), QString::fromUtf8("a\0b", 3),
                             QStringLiteral("'; drop table message_table; --"),
                             QString(70000, QChar(0x4E2D))};
    for (const QString& text : texts) {
        auto m = message(1, 1);
        m->mContent = text;
        m->replyContent = text;
        ASSERT_TRUE(store().insertMessagesWithMessages({m}));
        const auto back = store().queryMessageWithTopicId(1);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0]->mContent, text);
        // Qt holds a null string equal to an empty one, so the comparison above cannot tell them
        // apart; this one can.
        EXPECT_EQ(back[0]->mContent.isNull(), text.isNull());
        EXPECT_EQ(back[0]->replyContent.size(), text.size());
        // Each round expects to find exactly one message, so the last one has to go first.
        ASSERT_TRUE(store().deleteMessagesWithTopicId(1));
    }
}

// Texts whose rows lie on a damaged page are left out of their conversation's page, never given
// with an empty content; the others keep theirs. The parent is told once, however often the
// damage is met, and the file is marked for its check at the next opening.
TEST_F(StoreTest, MessagesOnADamagedPageAreLeftOutAndTheDamageToldOnce)
{
    constexpr qint64 kTopic = 3;
    // About two to a page.
    const auto contentOf = [](qint64 second) {
        // One letter repeated, chosen by the second: 0 gives 'a' and 11 gives 'l'. The twelve
        // texts differ, so a text given to the wrong message would be noticed.
        return QString(1500, QChar(char16_t(u'a' + second % 20)));
    };
    for (qint64 second = 0; second < 12; ++second) {
        QEVMessagePtr m = message(kTopic, second);
        m->mType = MessageContentType::Text;
        m->mContent = contentOf(second);
        ASSERT_TRUE(store().insertMessageWithMessage(*m));
    }
    // The rows' last page, which holds the newest texts; their index stays whole.
    const qint64 page = scalar("select pageno from dbstat where name = 'message_table' and "
                               "pagetype = 'leaf' order by path desc limit 1");
    const qint64 pageSize = scalar("PRAGMA page_size");
    // Page 1 holds the file's header and the schema. Overwriting it would keep the whole file from
    // opening instead of damaging a few rows.
    ASSERT_GT(page, 1);
    const QString path = store().db()->path();
    // The file has to be closed before it is changed from outside, so that the damage is read from
    // the disk and not hidden by pages still in memory.
    store().releaseUserDB();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so page 5 of 4096 bytes starts at 16384.
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        // A page of one repeated byte has no valid header, so SQLite reports it as corrupt when a
        // read reaches it. The block around this closes the file before the store opens it again.
        file.write(QByteArray(pageSize, char(0x5A)));
    }
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    QStringList told;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyStoreAlert), QEVStoreWatch::instance(),
        [&told](const QVariant& words) { told << words.toString(); });

    // Meets the same damage three times, to show that the alert is not repeated.
    for (int read = 0; read < 3; ++read) {
        const QList<QEVMessagePtr> newest = store().queryMessagePageWithTopicId(kTopic, 0);
        // Twelve messages would fill a page of ten, so fewer than ten proves that something was
        // left out, and at least seven that no more than three were lost.
        EXPECT_GE(newest.size(), 7);
        EXPECT_LT(newest.size(), 10);
        for (const QEVMessagePtr& m : newest) {
            // The second kept in the row tells which text belongs to it, so an emptied or
            // exchanged text fails here.
            const qint64 second = m->mRecvTime.toSecsSinceEpoch();
            EXPECT_EQ(m->mContent, contentOf(second)) << second;
        }
        // Lets anything queued for the event loop arrive, so a repeated alert would be in the list
        // before it is compared.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(told, QStringList{QString::fromUtf8(QEVStoreWatch::kDamagedInUseText)});
    EXPECT_TRUE(QFile::exists(QEVSQLiteDatabase::checkMarkOf(path)));
}

TEST_F(StoreTest, DeliveryStatesChangeOnlyTheRowsAsked)
{
    // Receiver 10 is in both messages, so an update that matched by receiver alone would change b
    // as well.
    auto a = message(1, 1, {10, 11, 12});
    auto b = message(1, 2, {10});
    ASSERT_TRUE(store().insertMessagesWithMessages({a, b}));
    // Acknowledgement: every receiver of a gets its terminate id and state 1.
    for (int i = 0; i < a->mReceivers.size(); ++i) {
        // Each receiver gets a session id of its own, 9000 to 9002. The next update finds its row
        // by one of them.
        a->mReceivers[i].sessionID = 9000 + i;
        a->mReceivers[i].msgState = MessageState::Accepted;
    }
    ASSERT_TRUE(store().updateMessageStatesWithMessage(*a));
    // Given a session id and nothing more, this changes the one row that has it, the second
    // receiver's. The first stays Accepted.
    ASSERT_TRUE(store().updateMessageWithMsgState(MessageState::Received, 9001));
    const auto states = store().queryMessageStateWithMsgId(a->msgId);
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0].msgState, MessageState::Accepted);
    EXPECT_EQ(states[1].msgState, MessageState::Received);
    EXPECT_EQ(states[2].sessionID, 9002);
    EXPECT_EQ(store().queryMessageStateWithMsgId(b->msgId)[0].msgState, MessageState::Sending);

    // Here the message id picks the row, and b has a single receiver.
    ASSERT_TRUE(store().updateMessageWithMsgState(MessageState::TimedOut, 0, b->msgId));
    EXPECT_EQ(store().queryMessageStateWithMsgId(b->msgId)[0].msgState, MessageState::TimedOut);
    // With a message and a receiver given, the session id is a value to store and not one to
    // search for: the third row goes from 9002 to 77.
    ASSERT_TRUE(store().updateMessageWithMsgState(MessageState::Forwarded, 77, a->msgId, 12));
    EXPECT_EQ(store().queryMessageStateWithMsgId(a->msgId)[2].sessionID, 77);

    // The null text and the invalid time are written as they are and do not mean "leave
    // unchanged"; both are read back that way below.
    ASSERT_TRUE(store().updateMessageWithMsgId(a->msgId, 555, QString(), QDateTime()));
    const auto byServer = store().queryMessageWithOriginateId(555, 42);
    ASSERT_EQ(byServer.size(), 1);
    EXPECT_TRUE(byServer[0]->mContent.isNull());
    EXPECT_FALSE(byServer[0]->mRecvTime.isValid());
    // The server id exists but the sender is 42, so both have to match when a sender is given.
    EXPECT_TRUE(store().queryMessageWithOriginateId(555, 43).isEmpty());
    ASSERT_TRUE(store().updateMessageWithReplyState(1, QStringLiteral("收到"), a->msgId));
    EXPECT_EQ(store().queryMessageWithOriginateId(555)[0]->replyContent, QStringLiteral("收到"));
}

TEST_F(StoreTest, ClearingAConversationTakesItsStatesAndNothingElse)
{
    QList<QEVMessagePtr> list;
    // Odd seconds go to conversation 1 and even ones to 0: 15 messages each, with three states per
    // message, 90 in all.
    for (qint64 s = 1; s <= 30; ++s)
        list << message(s % 2, s, {1, 2, 3});
    ASSERT_TRUE(store().insertMessagesWithMessages(list));
    ASSERT_TRUE(store().deleteMessagesWithTopicId(1));
    EXPECT_TRUE(store().queryMessageWithTopicId(1).isEmpty());
    // 15 messages with three states each are left, those of conversation 0.
    EXPECT_EQ(scalar("select count(*) from message_state_table"), 45);
    // list[1] is the message of second 2, in conversation 0. Its three states and its row are
    // removed by separate calls, which leaves 14 messages and 42 states.
    ASSERT_TRUE(store().deleteMessageStateWithMsgId(list[1]->msgId));
    ASSERT_TRUE(store().deleteMessageWithMsgId(list[1]->msgId));
    EXPECT_EQ(store().queryMessageWithTopicId(0).size(), 14);
    EXPECT_EQ(scalar("select count(*) from message_state_table"), 42);
}

TEST_F(StoreTest, AFailedInsertGivesNoIdAndAFailedPageStoresNothing)
{
    auto ok = message(1, 1);
    const auto id = store().insertMessageWithMessage(*ok);
    ASSERT_TRUE(id);
    EXPECT_EQ(store().queryLastInsertRowID(), *id);
    // A trigger that refuses one certain text makes an insert fail on demand while others still
    // work.
    ASSERT_TRUE(store().db()->execute("create trigger fail_message_table before insert on "
                                      "message_table when NEW.message_content = 'bad' "
                                      "begin select raise(abort, 'refused'); end"));
    auto bad = message(1, 2);
    bad->mContent = QStringLiteral("bad");
    EXPECT_FALSE(store().insertMessageWithMessage(*bad));
    // The failure resets the last id to 0, so the id of the earlier message cannot be taken for
    // that of the refused one.
    EXPECT_EQ(store().queryLastInsertRowID(), 0);

    auto fine = message(1, 3, {5});
    // The good message comes first, so it has been inserted by the time the bad one fails and has
    // to be rolled back.
    EXPECT_FALSE(store().insertMessagesWithMessages({fine, bad}));
    // The caller's object must not keep an id whose row was rolled back.
    EXPECT_EQ(fine->msgId, 0);
    // The one left is the message stored at the start of the test.
    EXPECT_EQ(scalar("select count(*) from message_table"), 1);
    // The state for receiver 5 went with the batch; the first message had no receivers.
    EXPECT_EQ(scalar("select count(*) from message_state_table"), 0);

    ASSERT_TRUE(store().db()->execute("create trigger fail_tips before insert on tips_table "
                                      "begin select raise(abort, 'refused'); end"));
    // A refused tips message is told by id 0, where the message insert gives an empty result.
    EXPECT_EQ(store().insertTipsWithTips(*ok), 0);
}

TEST_F(StoreTest, ConversationIdsAndTheLastMessageTime)
{
    QEVTopic a(1, 100);
    QEVTopic b(2, 100);
    const qint64 first = *store().insertTopicWithTopic(a);
    const qint64 second = *store().insertTopicWithTopic(b);
    // Deletes the highest id on purpose: SQLite gives a plain integer key the highest present plus
    // one, which would hand this id out again.
    ASSERT_TRUE(store().deleteTopicWithTopicId(second));
    // The id of a deleted conversation is never given again, also not in a file made before
    // ids were kept from reuse, where rows of the deleted one may still name it.
    EXPECT_EQ(*store().insertTopicWithTopic(b), second + 1);
    EXPECT_EQ(second, first + 1);

    // The key here lacks AUTOINCREMENT, as in an older file, so the table itself does not remember
    // ids that were deleted. Opening the file again has to make up for that.
    ASSERT_TRUE(store().db()->execute(
        "drop table topic_table; create table topic_table (topic_id integer PRIMARY KEY, "
        "topic_name text, topic_receiver_id integer, topic_receiver_type integer, "
        "topic_create_time datetime, topic_is_top integer default 0, "
        "topic_unread_count integer default 0)"));
    store().releaseUserDB();
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    auto orphan = std::make_shared<QEVMessage>();
    // A message names conversation 40 and a session names 41, though neither exists. The next id
    // has to clear both, so 42 follows. They are stored after the reopening, so looking for used
    // ids at opening alone would not be enough.
    orphan->mTopicId = 40;
    ASSERT_TRUE(store().insertMessagesWithMessages({orphan}));
    auto session = std::make_shared<SessionInfo>();
    session->topicId = 41;
    ASSERT_TRUE(store().insertMessageSyncSessionWithSessions({session}));
    EXPECT_EQ(*store().insertTopicWithTopic(a), 42);
    EXPECT_EQ(*store().insertTopicWithTopic(b), 43);

    EXPECT_EQ(store().queryLastMessageTime().toMSecsSinceEpoch(), 0);
    // The call reports success, yet the time read back stays at 0, as it was before.
    ASSERT_TRUE(store().updateLastMessageTimeWithTime(QDateTime::fromSecsSinceEpoch(5)));
    EXPECT_EQ(store().queryLastMessageTime().toMSecsSinceEpoch(), 0);
}

TEST_F(StoreTest, SessionsAreReplacedWholeAndFoundByConversation)
{
    // An empty list is accepted and leaves no sessions behind.
    ASSERT_TRUE(store().insertMessageSyncSessionWithSessions({}));
    EXPECT_TRUE(store().querySessions().isEmpty());
    QList<SessionInfoPtr> sessions;
    for (qint64 i = 0; i < 4; ++i) {
        auto s = std::make_shared<SessionInfo>();
        s->sessionIndex = i;
        s->sessionType = qint8(i % 3);
        // Indexes 0 and 1 belong to conversations 10 and 11; 2 and 3 carry -1 and so are still
        // free. The types run 0, 1, 2, 0.
        s->topicId = i < 2 ? 10 + i : -1;
        sessions << s;
    }
    ASSERT_TRUE(store().insertMessageSyncSessionWithSessions(sessions));
    // Of the two free sessions the one with the lower index is expected.
    auto free = store().querySessionWithTopicId(-1);
    ASSERT_TRUE(free);
    EXPECT_EQ(free->sessionIndex, 2);
    // Not set by this test, yet it comes back as the user whose store is open.
    EXPECT_EQ(free->userId, kUser);
    free->topicId = 30;
    ASSERT_TRUE(store().updateMessageSyncSessionWithSessionInfo(*free));
    // Session 2 now belongs to conversation 30, so the next free one is 3. Its type 2 is still
    // there under the new conversation.
    EXPECT_EQ(store().querySessionWithTopicId(-1)->sessionIndex, 3);
    EXPECT_EQ(store().querySessionWithTopicId(30)->sessionType, 2);
    EXPECT_FALSE(store().querySessionWithTopicId(99));
    // Still four, so the update changed a row and did not add one.
    EXPECT_EQ(store().querySessions().size(), 4);
}

TEST_F(StoreTest, TipsMessagesKeepThePerformanceTextOnly)
{
    struct Case {
        qint8 sessionType;
        QString content;
        QString stored; // null: stored as NULL
    };
    // Types 31 and 39 have their "content" taken out of the JSON: text that is not JSON becomes
    // null, while an object without that key gives an empty string. Type 20 keeps its JSON as it
    // came, and a null text stays null.
    const Case cases[] = {
        {31, QStringLiteral("{\"content\":\"x\"}"), QStringLiteral("x")},
        {31, QStringLiteral("not json"), QString()},
        {39, QStringLiteral("{\"other\":1}"), QStringLiteral("")},
        {20, QStringLiteral("{\"content\":\"x\"}"), QStringLiteral("{\"content\":\"x\"}")},
        {40, QString(), QString()},
    };
    for (const Case& c : cases) {
        QEVMessage m;
        m.sessionType = c.sessionType;
        m.mContent = c.content;
        m.isUnread = true;
        m.setMOriginateMessageID(8);
        const qint64 id = store().insertTipsWithTips(m);
        ASSERT_GT(id, 0);
        const auto back = store().queryTipMessageWithMessageId(id);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->mContent, c.stored) << c.content.toStdString();
        // Needed beside the comparison above, because the second and third cases differ only in
        // null against empty and Qt treats those as equal.
        EXPECT_EQ(back->mContent.isNull(), c.stored.isNull()) << c.content.toStdString();
        EXPECT_EQ(back->sessionType, c.sessionType);
        EXPECT_TRUE(back->isUnread);
        EXPECT_EQ(back->mOriginateMessageID(), 8);
        ASSERT_TRUE(store().deleteTipMessageWithMsgId(id));
        // A missing message gives an empty result, which tells it apart from one whose text is
        // null.
        EXPECT_FALSE(store().queryTipMessageWithMessageId(id));
    }
}

} // namespace
