// The conversation list of the chat handler: what it reads first and later, how contacts and
// groups name and pin conversations, and what deleting them and signing out leave behind.
#include "model/handler/QEVMessageDataHandler.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTextMeasurer.h"
#include "model/ChatHandlerFixture.h"
#include "model/handler/QEVContactDataHandler.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "store/QEVSQLiteDatabase.h"

#include <QCoreApplication>
#include <QTest>

using namespace falen::test;


// A push read before the conversation list was loaded (it comes with the login reply) finds
// the stored conversation instead of making a second one, and its unread count adds up.
TEST_F(QEVMessageDataHandlerTest, StoredConversationIsFoundBeforeTheListIsLoaded) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("一")),
                                      receivedMessage(2, 10, QStringLiteral("二"))});
    // Dropping the handler leaves just the rows in the store, so the next call to chats() starts
    // like a fresh sign-in with no conversation in memory.
    QEVMessageDataHandler::resetForTesting();

    chats()->processReceiverMessages({receivedMessage(3, 10, QStringLiteral("三"))});
    int rows = 0;
    // The rows are counted in the table itself, because a second conversation for contact 10 could
    // stay unnoticed in the handler's memory.
    store().db()->select("select count(*) from topic_table where topic_receiver_id = 10",
                         [&](const QEVSQLiteDatabase::Row& row) { rows = row.int32(0); });
    EXPECT_EQ(rows, 1);
    // Two unread messages from the store plus the one just received make 3. The same number after
    // loadTopics() shows that loading does not add the stored ones a second time.
    EXPECT_EQ(chats()->unReadMessageCount(), 3);
    chats()->loadTopics();
    EXPECT_EQ(chats()->unReadMessageCount(), 3);
}

// The list's first screenful is read before the rest; whatever needs the others reads them,
// and the conversations already loaded stay the objects screens hold.
TEST_F(QEVMessageDataHandlerTest, ConversationsShownFirstThenTheRest) {
    QEVManualTimeline timeline;
    storeConversations(timeline, 5);
    // The counter is bound by reference because it goes on counting. A copy would stay at the
    // value it had here.
    int& updates = countPosts(QEVNotifyMessageUpdate);

    chats()->loadTopicsShownFirst(2);
    const QList<QEVTopicPtr> shown = chats()->loadedTopics();
    ASSERT_EQ(shown.size(), 2);
    // The newest conversations come first: five were stored for receivers 10 to 14, so the first
    // two are 14 and 13.
    EXPECT_EQ(shown[0]->mReceiverId, 14);
    EXPECT_EQ(shown[1]->mReceiverId, 13);
    // The total already covers the three conversations that are not loaded yet, one unread message
    // for each of the five.
    EXPECT_EQ(chats()->unReadMessageCount(), 5);

    // A message for a conversation not read yet lands in it, not in a second one.
    chats()->processReceiverMessages({receivedMessage(100, 10, QStringLiteral("新"))});
    // Receiver 10 is not among the two loaded, so placing its message reads the other three as
    // well, and the list grows from 2 to 5.
    EXPECT_EQ(chats()->loadedTopics().size(), 5);
    // This compares the objects and not their contents: a screen holding the earlier pointer must
    // go on seeing changes.
    EXPECT_EQ(chats()->getTopicWithTopicId(shown[0]->mTopicId), shown[0]);
    int rows = 0;
    store().db()->select("select count(*) from topic_table where topic_receiver_id = 10",
                         [&](const QEVSQLiteDatabase::Row& row) { rows = row.int32(0); });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(chats()->getTopicWithContactId(10, TopicReceiverType::Contact)->mMsgs.size(), 2);
    // The total was 5 before this message and it adds one. Reading the remaining conversations on
    // the way must not count their unread messages again.
    EXPECT_EQ(chats()->unReadMessageCount(), 6);
    // One message gives one announcement, although three more conversations were read to place it.
    // Completing a list that is already complete, below, announces nothing.
    EXPECT_EQ(updates, 1);
    chats()->completeTopics();
    EXPECT_EQ(updates, 1);
}

namespace {

//! What the conversation list shows of a conversation.
struct ListedTopic {
    qint64 topicId = 0;
    QString title;
    qint32 unread = 0;
    qint64 newestMsgId = 0;
    // Compares by value, since the lists come from before and after a handler reset and hold
    // different objects for the same conversations.
    bool operator==(const ListedTopic&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ListedTopic. Without it a failed comparison prints raw bytes.
void PrintTo(const ListedTopic& t, std::ostream* os) {
    *os << t.topicId << " " << t.title.toStdString() << " " << t.unread << " " << t.newestMsgId;
}

//! By conversation id.
QList<ListedTopic> listed(const QList<QEVTopicPtr>& topics) {
    QList<ListedTopic> out;
    for (const QEVTopicPtr& topic : topics)
        out.append({topic->mTopicId, topic->mTopicTilte, topic->unReadMsg(),
                    topic->mMsgs.isEmpty() ? 0 : topic->mMsgs.first()->msgId});
    // Sorting by id takes the list's own order out of the comparison, so two reads are equal when
    // they hold the same conversations with the same title, unread count and newest message.
    std::sort(out.begin(), out.end(),
              [](const ListedTopic& a, const ListedTopic& b) { return a.topicId < b.topicId; });
    return out;
}

} // namespace

// After the first screenful the other conversations are read a slice per turn of the event
// loop, and end as a whole read has them, also when one changes between two slices.
TEST_F(QEVMessageDataHandlerTest, ConversationsLeftOutAreReadInSlices) {
    // Sets the sizes of the cases below: 3 * 3 + 1 = 10 conversations leave nine after the one
    // shown first, which need at least three slices, while three stored conversations leave two,
    // less than a slice.
    constexpr int kSlice = 3;
    struct Case {
        const char* name;
        int conversations;
        //! Run once, after the first slice is announced.
        std::function<void()> betweenSlices;
    };
    const QList<Case> cases = {
        {"none left out", 1, {}},
        {"one left out", 2, {}},
        {"exactly a slice stored", kSlice, {}},
        {"several slices", 3 * kSlice + 1, {}},
        {"one not read yet renamed", 3 * kSlice + 1,
         [] {
             // Picks a conversation that a later slice will read: with slices taken in id order,
             // loaded ids 1, 2 and 3 give 1 + 3 = 4. The name is changed in the store alone, so
             // that later slice has to bring it.
             const qint64 firstId = listed(chats()->loadedTopics()).first().topicId;
             store().updateTopicWithName(QStringLiteral("改名"), firstId + kSlice);
         }},
        {"one read already gets a message", 3 * kSlice + 1,
         [] {
             // Here the change hits a conversation that is already in memory. The slices still to
             // come must neither undo its new message nor count it twice.
             const QEVTopicPtr topic = chats()->loadedTopics().first();
             const QEVMessagePtr message = textMessage(QStringLiteral("新"));
             message->mTopicId = topic->mTopicId;
             chats()->addMessage(message, topic, false);
         }},
        {"one read already deleted", 3 * kSlice + 1,
         [] { chats()->deleteTopic(chats()->loadedTopics().last()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the tables and the handler have to be emptied, or a case would start with the
        // conversations of the one before it.
        store().db()->execute("delete from message_table; delete from topic_table;");
        QEVMessageDataHandler::resetForTesting();
        QEVManualTimeline timeline;
        storeConversations(timeline, c.conversations);
        chats()->loadTopicsShownFirst(1);
        const QEVTopicPtr shownFirst = chats()->loadedTopics().first();
        QList<qsizetype> announcedSizes;
        bool changed = false;
        // Declared after the variables the observer captures, so it is destroyed before them at
        // the end of the round.
        QObject context;
        QEVNotificationCenter::defaultCenter()->observe(
            QEVNotifyMessageUpdate, &context, [&](const QVariant&) {
                announcedSizes.append(chats()->loadedTopics().size());
                if (!changed && c.betweenSlices) {
                    // Set before the change runs, because the change may post the same
                    // notification and enter this observer again.
                    changed = true;
                    c.betweenSlices();
                }
            });
        chats()->completeTopicsInSlices(kSlice);
        EXPECT_EQ(chats()->loadedTopics().size(), 1); // nothing before the event loop turns
        // Done when every stored conversation is read.
        ASSERT_TRUE(QTest::qWaitFor([] {
            int stored = 0;
            store().db()->select("select count(*) from topic_table",
                                 [&](const QEVSQLiteDatabase::Row& row) { stored = row.int32(0); });
            return chats()->loadedTopics().size() == stored;
        }));
        // Gives a slice or an announcement that is still queued the time to arrive, so that it
        // shows up in the checks below.
        QTest::qWait(20);
        // Cases with a change are left out, since receiving a message or deleting a conversation
        // can announce sizes that do not come from a slice.
        if (!c.betweenSlices) {
            // No slice read more than its share.
            qsizetype before = 1;
            // Counting starts at the one conversation shown first. For ten stored, full slices
            // would announce 4, 7 and 10, which are steps of 3.
            for (const qsizetype size : std::as_const(announcedSizes)) {
                EXPECT_LE(size - before, kSlice);
                before = size;
            }
            // With a single stored conversation there is nothing left to read, so no update may be
            // posted. The other cases must post at least one.
            EXPECT_EQ(announcedSizes.isEmpty(), c.conversations == 1);
        }
        EXPECT_EQ(chats()->getTopicWithTopicId(shownFirst->mTopicId), shownFirst);
        const QList<ListedTopic> sliced = listed(chats()->loadedTopics());
        const qint64 unread = chats()->unReadMessageCount();
        // The sliced result and its unread total are taken before this reset. A whole read of the
        // same tables then serves as the reference for both.
        QEVMessageDataHandler::resetForTesting();
        chats()->loadTopics();
        EXPECT_EQ(sliced, listed(chats()->loadedTopics()));
        EXPECT_EQ(unread, chats()->unReadMessageCount());
    }
}

// A change of the address book renames the conversations named after a contact, without
// reading the conversations again or the ones not read yet.
TEST_F(QEVMessageDataHandlerTest, AddressBookChangeRenamesConversationsWithoutReadingThem) {
    storeContact(10, QStringLiteral("王老师"), 1, 1, QStringLiteral("a"));
    storeContact(11, QStringLiteral("李老师"), 1, 1, QStringLiteral("b"));
    storeContact(12, QStringLiteral("赵老师"), 1, 1, QStringLiteral("c"));
    reloadContacts();
    QEVManualTimeline timeline;
    chats()->processReceiverMessages({receivedMessage(1, 12, QStringLiteral("一"))});
    // A minute between the conversations fixes their order: contact 10 is newest, then the one
    // with several people, then contact 12. That is why a first read of two leaves 12 out.
    timeline.advance(60'000);
    auto multi = std::make_shared<QEVTopicMulti>(0, QList<qint64>{10, 11});
    multi->mTopicTilte = QStringLiteral("多人");
    ASSERT_NE(chats()->saveTopic(multi), -1);
    const QEVMessagePtr sent = textMessage(QStringLiteral("二"));
    sent->mTopicId = multi->mTopicId;
    chats()->addMessage(sent, multi, false);
    timeline.advance(60'000);
    chats()->processReceiverMessages({receivedMessage(3, 10, QStringLiteral("三"))});
    const qint64 unnamedId =
        chats()->getTopicWithContactId(10, TopicReceiverType::Contact)->mTopicId;
    // With its stored name emptied, this conversation has no title of its own in the store, so the
    // title expected below has to come from the address book.
    ASSERT_TRUE(store().updateTopicWithName(QString(), unnamedId));
    QEVMessageDataHandler::resetForTesting();
    chats()->loadTopicsShownFirst(2); // the conversation with 12 waits
    const QList<QEVTopicPtr> shown = chats()->loadedTopics();
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(shown[0]->mTopicId, unnamedId);
    ASSERT_EQ(shown[1]->mReceiverType, TopicReceiverType::MultiContact);
    ASSERT_EQ(shown[1]->mMsgs.size(), 1);
    // Kept to show that the rename leaves the loaded messages alone: after a new read the first
    // message would be a different object.
    const QEVMessagePtr newest = shown[1]->mMsgs.first();

    // The alias goes straight into the store, so the handler can learn of it only through the
    // address book's reload. The short wait lets the queued work after that reload run.
    ASSERT_TRUE(store().updateContactWithAlias(QStringLiteral("王主任"), 10));
    QEVContactDataHandler::handler()->reloadContact();
    QTest::qWait(20);

    EXPECT_EQ(chats()->loadedTopics(), shown); // the same conversations, none read more
    EXPECT_EQ(shown[1]->mMsgs.first(), newest);
    EXPECT_EQ(shown[0]->mTopicTilte, QStringLiteral("王主任"));
    // The title was "多人" and now has to be rebuilt from the members' names. Only its beginning is
    // checked, so how the other name follows is left open.
    EXPECT_TRUE(shown[1]->mTopicTilte.startsWith(QStringLiteral("王主任")))
        << shown[1]->mTopicTilte.toStdString();
}

// The group is ticked in both selections and both have three people, so neither the tick nor the
// number can decide. Only the set of members differs: 24 takes the place of 23.
TEST_F(QEVMessageDataHandlerTest, GroupConversationIsChosenByMembersNotByCount) {
    for (qint64 id : {21, 22, 23, 24})
        storeContact(id, QStringLiteral("家长%1").arg(id), 2, 1,
                     QStringLiteral("jiazhang%1").arg(id));
    reloadContacts();
    auto* book = QEVContactDataHandler::handler();
    book->addGroupWithGroupId(600, QStringLiteral("兴趣组"), {21, 22, 23});
    const auto check = [book](QList<qint64> ids) {
        book->clearCheckedAll();
        // The contacts are shared with the address book, so setting the flag here is what the
        // handler later reads as the user's selection.
        for (const auto& contact : book->contacts())
            contact->checked = ids.contains(contact->contactID);
        book->getGroup(600)->checked = true;
    };

    check({21, 22, 23});
    ASSERT_TRUE(chats()->setTopicTitle());
    EXPECT_EQ(chats()->topic()->mReceiverType, TopicReceiverType::CustomGroup);
    EXPECT_EQ(chats()->topic()->mReceiverId, 600);

    check({21, 22, 24}); // three people, but not the group's three
    ASSERT_TRUE(chats()->setTopicTitle());
    EXPECT_EQ(chats()->topic()->mReceiverType, TopicReceiverType::MultiContact);
    EXPECT_EQ(chats()->topic()->getContactIds(), (QList<qint64>{21, 22, 24}));

    // With nobody ticked there is no one to write to, and setTopicTitle() reports that by
    // returning false.
    book->clearCheckedAll();
    EXPECT_FALSE(chats()->setTopicTitle());
}

// Four conversations compete for three places. The fourth is refused until one is unpinned, and
// then fits: 3 - 1 + 1 = 3.
TEST_F(QEVMessageDataHandlerTest, AtMostThreeConversationsArePinned) {
    QList<QEVTopicPtr> topics;
    for (qint64 id : {10, 11, 12, 13}) {
        auto topic = std::make_shared<QEVTopic>(id, TopicReceiverType::Contact);
        topic->mTopicTilte = QStringLiteral("t%1").arg(id);
        chats()->saveTopic(topic);
        topics.append(topic);
    }
    EXPECT_TRUE(chats()->setTopicTop(topics[0]));
    EXPECT_TRUE(chats()->setTopicTop(topics[1]));
    EXPECT_TRUE(chats()->setTopicTop(topics[2]));
    EXPECT_FALSE(chats()->setTopicTop(topics[3]));
    // A refusal must also leave the conversation's own flag unset, or it would look pinned without
    // being in topTopics().
    EXPECT_FALSE(topics[3]->isTop);
    chats()->removeTopTopic(topics[0]);
    EXPECT_TRUE(chats()->setTopicTop(topics[3]));
    EXPECT_EQ(chats()->topTopics().size(), 3);
}
TEST_F(QEVMessageDataHandlerTest, SignOutStartsTheNextAccountClean) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    // Puts the clock under the test's control, so the delivery timeout at the end can pass without
    // real waiting.
    QEVManualTimeline timeline;
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("一"))});
    ASSERT_EQ(chats()->unReadMessageCount(), 1);
    chats()->setTopic(chats()->getTopicWithContactId(10, TopicReceiverType::Contact));
    const auto waiting = textMessage(QStringLiteral("等待确认"));
    // No reply to this message is ever delivered, so it is still being sent when the account signs
    // out.
    chats()->sendMessage(waiting);
    chats()->setTopic(chats()->topics().first());
    chats()->logout();
    QEVContactDataHandler::handler()->logout();
    store().releaseUserDB(); // the settings record closes the account's database
    // These checks cover what the handlers could keep in memory: the unread total, the open chat,
    // the list, and lookups by contact that might still find the old account's data.
    EXPECT_EQ(chats()->unReadMessageCount(), 0);
    EXPECT_FALSE(chats()->topic());
    EXPECT_TRUE(chats()->topics().isEmpty());
    EXPECT_FALSE(chats()->getTopicWithContactId(10, TopicReceiverType::Contact));
    EXPECT_FALSE(QEVContactDataHandler::handler()->getContact(10));
    EXPECT_EQ(QEVContactDataHandler::handler()->applyContactsCount(), 0);
    // The signed-out account's watchdog never fires into the next one.
    timeline.advance(QEVMessage::kDeliveryTimeoutMsecs);
    // The test's own pointer keeps the message alive after the sign-out, so its state can still be
    // read. A watchdog left running would have moved it on from Sending by now.
    EXPECT_EQ(waiting->mReceivers[0].msgState, MessageState::Sending);
}

namespace {
//! Every character is 10 points wide, whatever the font.
class TenPointMeasurer final : public QEVTextMeasurer {
public:
    // The size limit is ignored, so text does not wrap and its width is simply its length times
    // ten. Each character used in these titles is a single UTF-16 unit.
    QSizeF boundingSize(const QString& text, const QFont&, const QSizeF&) const override {
        return {10.0 * text.size(), 15.0};
    }
    qreal lineHeight(const QFont&) const override { return 15.0; }
};
} // namespace

TEST_F(QEVMessageDataHandlerTest, TitlesOfNewConversationsFitTheList) {
    // Installed before a title is built, so that the expected cuts follow from known widths and
    // not from the fonts of the machine.
    QEVTextMeasurer::setInstanceForTesting(std::make_shared<TenPointMeasurer>());
    const QString longName = QString(20, QChar(u'长'));
    storeContact(10, QStringLiteral("王老师"), 1, 1, QStringLiteral("wang"));
    storeContact(11, longName, 1, 1, QStringLiteral("chang"));
    reloadContacts();
    auto* book = QEVContactDataHandler::handler();
    const auto checkOnly = [book](QList<qint64> ids) {
        book->clearCheckedAll();
        for (const auto& contact : book->contacts())
            contact->checked = ids.contains(contact->contactID);
    };

    checkOnly({10});
    ASSERT_TRUE(chats()->setTopicTitle());
    EXPECT_EQ(chats()->topic()->mTopicTilte, QStringLiteral("王老师"));
    checkOnly({11}); // 200 points in 175: two steps of 15 too wide
    ASSERT_TRUE(chats()->setTopicTitle());
    // The name is 200 - 175 = 25 points too wide, which takes two steps of 15. Each step costs one
    // character, so 20 - 2 = 18 remain, followed by "等".
    EXPECT_EQ(chats()->topic()->mTopicTilte, QString(18, QChar(u'长')) + QStringLiteral("等"));

    // Two groups: their names joined by "、" while they fit in 113 points.
    book->addGroupWithGroupId(601, QStringLiteral("一班"), {10});
    // Each group has exactly one of the two contacts, so ticking both people and both groups makes
    // the selection match the groups completely.
    book->addGroupWithGroupId(602, QStringLiteral("二班"), {11});
    checkOnly({10, 11});
    book->getGroup(601)->checked = true;
    book->getGroup(602)->checked = true;
    ASSERT_TRUE(chats()->setTopicTitle());
    // Five characters of ten points are 50, well under 113, so both names appear uncut.
    EXPECT_EQ(chats()->topic()->mTopicTilte, QStringLiteral("一班、二班"));
    // The conversation has a title but no row in the store yet, which the id -1 stands for.
    EXPECT_EQ(chats()->topic()->mTopicId, -1);

    const QList<QEVContactGroupPtr> groups = {book->getGroup(601), book->getGroup(602)};
    ASSERT_TRUE(chats()->setTopicTitleWithGroups(groups));
    // The groups are resolved to their people: contact 10 from the first and 11 from the second.
    EXPECT_EQ(chats()->topic()->getContactIds().size(), 2);
    EXPECT_FALSE(chats()->setTopicTitleWithGroups({}));
    QEVTextMeasurer::setInstanceForTesting(nullptr);
}

// The contact's conversation takes its new remark name in memory and in the store whatever chat
// is open: another contact's, none, its own, or its own before its first message.
TEST_F(QEVMessageDataHandlerTest, RemarkNameReplyRenamesTheContactsConversation) {
    storeContact(10, QStringLiteral("王老师"));
    storeContact(11, QStringLiteral("李老师"));
    storeContact(12, QStringLiteral("张老师"));
    reloadContacts();
    chats()->processReceiverMessages({receivedMessage(1, 10, QStringLiteral("一")),
                                      receivedMessage(2, 11, QStringLiteral("二"))});
    // Lookup goes by the contact's relation id, which here is 5000 plus the contact id, so 5010 is
    // contact 10. An id that belongs to nobody, such as 777, gives 0.
    EXPECT_EQ(chats()->getTopicIdFromDBWithContactRelaId(5010),
              chats()->getTopicWithContactId(10, TopicReceiverType::Contact)->mTopicId);
    EXPECT_EQ(chats()->getTopicIdFromDBWithContactRelaId(777), 0);
    constexpr qint16 kContact = TopicReceiverType::Contact;
    // Not passed to saveTopic(), so it exists only as the open chat and has no row to rename.
    const auto unstored = std::make_shared<QEVTopic>(12, kContact);
    unstored->mTopicTilte = QStringLiteral("张老师");

    // Each case pairs the chat that is open with the contact whose name changes. They differ in
    // the first case, which catches a rename applied to the open chat instead of the contact's.
    const struct {
        const char* name;
        QEVTopicPtr open;
        qint64 renamed;
    } cases[] = {
        {"another contact's chat open", chats()->getTopicWithContactId(11, kContact), 10},
        {"no chat opened", nullptr, 10},
        {"its own chat open", chats()->getTopicWithContactId(10, kContact), 10},
        {"its chat open before the first message", unstored, 12},
    };
    // Gives each case its own alias, "班主任1" to "班主任4", so a name left by an earlier case cannot
    // satisfy a later check.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chats()->setTopic(c.open);
        auto reply = std::make_shared<QEVContactAliasModifyProtocol>();
        reply->contactId = 5000 + c.renamed; // the contact's relation id
        reply->alias = QStringLiteral("班主任%1").arg(++round);
        QEVNotificationCenter::defaultCenter()->postObject(QEVNotifyModifyContactAlias, reply);
        QCoreApplication::processEvents(); // the coalesced reload
        // The open chat takes the name in memory, but renaming must not create a conversation row
        // for a chat without messages.
        if (c.open == unstored) {
            EXPECT_EQ(chats()->topic()->mTopicTilte, reply->alias);
            EXPECT_TRUE(store().queryTopicWithReceiverId(12, TopicReceiverType::Contact).isEmpty());
            continue;
        }
        const QEVTopicPtr renamed =
            chats()->getTopicWithContactId(c.renamed, TopicReceiverType::Contact);
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->mTopicTilte, reply->alias);
        // Memory and store are checked separately, since a rename that reached only one of them
        // would come undone or stay unseen until the next load.
        const QEVSQLiteResult row =
            store().queryTopicWithReceiverId(c.renamed, TopicReceiverType::Contact);
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row.text(0, QStringLiteral("topic_name")), reply->alias);
        // Contact 11 is not renamed in these cases and must keep its name, also while its own chat
        // is the open one.
        EXPECT_EQ(chats()->getTopicWithContactId(11, TopicReceiverType::Contact)->mTopicTilte,
                  QStringLiteral("李老师"));
    }
}

TEST_F(QEVMessageDataHandlerTest, DeletingSeveralConversationsAnnouncesOnce) {
    storeContact(10, QStringLiteral("王老师"));
    storeContact(11, QStringLiteral("李老师"));
    reloadContacts();
    QList<QEVTopicPtr> topics;
    for (const qint64 sender : {10, 11}) {
        ASSERT_TRUE(chats()->processReceiverMessage(
            receivedMessage(9000 + sender, sender, QStringLiteral("通知"))));
        topics.append(chats()->getTopicWithContactId(sender, TopicReceiverType::Contact));
    }
    ASSERT_EQ(chats()->unReadMessageCount(), 2);
    // One of the two is pinned so that deleting has to clear the pinned list as well as the
    // ordinary one.
    ASSERT_TRUE(chats()->setTopicTop(topics[0]));
    // Counting starts after the setup, so the updates posted by receiving and pinning are not
    // mixed with the one from deleting.
    int& updates = countPosts(QEVNotifyMessageUpdate);

    chats()->deleteTopics(topics);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(chats()->unReadMessageCount(), 0);
    EXPECT_TRUE(chats()->topics().isEmpty());
    EXPECT_TRUE(chats()->topTopics().isEmpty());
    EXPECT_EQ(store().queryAllTopic().size(), 0);
    // The test's list still holds the deleted conversations, which gives the ids needed to show
    // that their messages left the store too.
    for (const QEVTopicPtr& topic : std::as_const(topics))
        EXPECT_TRUE(store().queryMessageWithTopicId(topic->mTopicId).isEmpty());
}

TEST_F(QEVMessageDataHandlerTest, InvalidReceiverAddsAReadNoteWithTheMessagesReceivers) {
    storeContact(10, QStringLiteral("王老师"));
    reloadContacts();
    const QEVTopicPtr topic = openContactTopic();
    // The sender id 99 is given explicitly so that the note below can be seen to take it from this
    // message.
    const auto message = textMessage(QStringLiteral("你好"), 99);
    chats()->sendMessage(message);
    // Remembered so that the total can be compared afterwards: the note must count as read.
    const qint64 unread = chats()->unReadMessageCount();

    chats()->processSendMessageInvalidReciver(message->msgId);
    ASSERT_EQ(topic->mMsgs.size(), 2);
    // The newest message is first in the list. The note has to stand there with a higher id than
    // the message it refers to.
    const QEVMessagePtr note = topic->mMsgs.first();
    EXPECT_EQ(note->mType, MessageContentType::LocalNote);
    EXPECT_TRUE(note->mContent.isEmpty());
    EXPECT_EQ(note->mSenderId, 99);
    EXPECT_GT(note->msgId, message->msgId);
    ASSERT_EQ(note->mReceivers.size(), 1);
    EXPECT_EQ(note->mReceivers[0].receiverId, 10);
    // The receivers are copied from the message, but their entries must carry the note's own id,
    // not that of the message.
    EXPECT_EQ(note->mReceivers[0].msgId, note->msgId);
    EXPECT_EQ(chats()->unReadMessageCount(), unread);
    EXPECT_EQ(topic->unReadMsg(), 0);

    // An id that no loaded message has changes nothing.
    chats()->processSendMessageInvalidReciver(message->msgId + 100);
    EXPECT_EQ(topic->mMsgs.size(), 2);
}

TEST_F(QEVMessageDataHandlerTest, StoredReceiversOfAConversationAreReadAsContacts) {
    storeContact(10, QStringLiteral("王老师"));
    // The address book is not reloaded after these two lines, so the contacts found below have to
    // come from the store.
    storeContact(21, QStringLiteral("家长21"), ContactType::Parent);
    auto topic = std::make_shared<QEVTopicMulti>(-1, QList<qint64>{21, 10, 99});
    topic->mTopicTilte = QStringLiteral("家长21等");
    // Saving gives the conversation its stored id, which the lookups below depend on.
    chats()->saveTopic(topic);

    QList<qint64> ids;
    for (const QEVContactUserPtr& contact :
         chats()->getTopicReceiversFromDBWithTopicId(topic->mTopicId))
        ids.append(contact->contactID);
    // The order is the one the conversation was saved with, 21 before 10, and not sorted by id.
    EXPECT_EQ(ids, (QList<qint64>{21, 10})); // 99 has no contact row
    EXPECT_TRUE(chats()->getTopicReceiversFromDBWithTopicId(topic->mTopicId + 1).isEmpty());
}
