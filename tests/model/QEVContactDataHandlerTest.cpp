/*
 * Tests the parent side's address book together with its SQLite store: how rows become lists, how
 * single lookups are answered while the whole read is put off, how a burst of pushes ends in one
 * rebuild, and how downloads add and remove contacts along with their conversations. A test stores
 * rows directly or saves a download built by the helpers, lets the book load, then checks its
 * lists, its rebuild count and the update notifications. The book is a shared handler, so tests
 * that need an unread one reset it first. Deferred work needs the event loop to turn before its
 * effect shows.
 */
#include "model/handler/QEVContactDataHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVContactTeacher.h"
#include "entity/QEVTopicGroup.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QCoreApplication>
#include <QTest>

using falen::test::CoreDataFixture;

namespace {

QEVContactDataHandler* book() {
    // Looked up on each call, so no pointer to the book is held across resetForTesting.
    return QEVContactDataHandler::handler();
}

QEVContactParentProtocolTeacher teacherRecord(qint64 userId, qint8 friendState = 1,
                                              qint8 preset = 0) {
    QEVContactParentProtocolTeacher record;
    record.teacherID = userId;
    // The relation id, kept 5000 above the user id so that the two cannot be mixed up unnoticed:
    // teacherRecord(2) is found with getContact(2) but acknowledged as 5002.
    record.teacherContactID = userId + 5000;
    record.teacherName = QStringLiteral("老师%1").arg(userId);
    record.teacherAliase = record.teacherName;
    record.teacherAliasesPY = QStringLiteral("laoshi%1").arg(userId);
    record.teacherFriendState = friendState;
    record.teacherPreset = preset;
    record.teacherVisible = 1;
    record.teacherHonorInfo = QStringLiteral("优秀教师");
    record.teacherClassInfos = QStringList{QStringLiteral("一班"), QStringLiteral("二班")};
    return record;
}

QEVContactParentProtocolParent parentRecord(qint64 userId, qint8 friendState = 1) {
    QEVContactParentProtocolParent record;
    record.parentID = userId;
    record.parentContactID = userId + 5000;
    record.parentName = QStringLiteral("家长%1").arg(userId);
    record.parentAliase = record.parentName;
    record.parentFriendState = friendState;
    // The child's picture is what the book later gives as the parent's avatarAdress.
    record.childAvatarURL = QStringLiteral("http://a/child%1.png").arg(userId);
    return record;
}

//! A complete parent-side download: every list read.
QEVContactParentProtocol download(QList<QEVContactParentProtocolTeacher> teachers,
                                  QList<QEVContactParentProtocolParent> parents = {},
                                  QList<qint64> dropped = {}) {
    QEVContactParentProtocol reply;
    reply.teachers = std::move(teachers);
    reply.parents = std::move(parents);
    // Assigned although empty, because a list left unset means the download was cut: the full-save
    // test leaves this one and the parents unset, and then nothing is removed or acknowledged.
    reply.pubAccounts = QList<QEVContactParentProtocolPubAccount>();
    reply.delContactIds = std::move(dropped);
    return reply;
}

} // namespace

class QEVContactDataHandlerTest : public CoreDataFixture {};

// Type and state together decide where a row goes: 1 is a friend, 2 and 3 are requests (one open,
// one already added), 4 is a public account in spite of its Requested state, and 5 has a type the
// book does not know and is left out.
TEST_F(QEVContactDataHandlerTest, LoadSortsRowsIntoFriendsRequestsAndPublicAccounts) {
    storeContact(1, QStringLiteral("王老师"), ContactType::Teacher, FriendState::Friend);
    storeContact(2, QStringLiteral("请求"), ContactType::Parent, FriendState::Requested);
    storeContact(3, QStringLiteral("已添加"), ContactType::Parent, FriendState::Added);
    storeContact(4, QStringLiteral("公众号"), ContactType::PublicAccount, FriendState::Requested);
    storeContact(5, QStringLiteral("类型3"), qint8(3), FriendState::Friend);
    // A reference to a running count, so it keeps rising as notifications arrive later in the
    // test.
    int& updates = countPosts(QEVNotifyContactUpdate);
    book()->loadContact();

    EXPECT_EQ(updates, 1);
    EXPECT_EQ(book()->contacts().size(), 1);
    EXPECT_EQ(book()->applyContacts().size(), 2);
    EXPECT_EQ(book()->applyContactsCount(), 2);
    ASSERT_EQ(book()->publicAccounts().size(), 1);
    EXPECT_EQ(book()->publicAccounts()[0]->contactID, 4);
    EXPECT_FALSE(book()->getContact(5));
    EXPECT_EQ(book()->getContactByRelaID(5001), book()->getContact(1));
    EXPECT_TRUE(book()->isAvailable());

    book()->loadContact(); // loaded already: no second load
    EXPECT_EQ(updates, 1);

    book()->clearFriendApply();
    EXPECT_EQ(book()->applyContactsCount(), 0);
    book()->reloadContact(); // the request in state 0 is gone, the added one is back
    ASSERT_EQ(book()->applyContacts().size(), 1);
    EXPECT_EQ(book()->applyContacts()[0]->contactID, 3);
}

// NewlyAccepted lasts for one load: the reload writes the greeting as an unread message and turns
// the contact into a plain friend, so the second reload finds nobody to greet.
TEST_F(QEVContactDataHandlerTest, NewlyAcceptedFriendIsGreetedOnce) {
    storeContact(1, QStringLiteral("王老师"), ContactType::Teacher, FriendState::NewlyAccepted);
    reloadContacts();
    auto* chats = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = chats->getTopicWithContactId(1, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    ASSERT_EQ(topic->mMsgs.size(), 1);
    EXPECT_EQ(topic->mMsgs[0]->mContent,
              QStringLiteral("你好，我通过了你的好友验证请求，现在我们可以开始对话啦。"));
    EXPECT_EQ(chats->unReadMessageCount(), 1);
    EXPECT_EQ(book()->getContact(1)->contactFriendState, FriendState::Friend);

    reloadContacts();
    EXPECT_EQ(topic->mMsgs.size(), 1);
    // Checked in the store as well as in the topic held in memory, so a second greeting would show
    // in whichever of the two it reached.
    EXPECT_EQ(QEVSQLiteHandler::handler().queryMessageWithTopicId(topic->mTopicId).size(), 1);
}

// Start-up shows the shell before it reads the address book: meanwhile a contact or a group is
// read alone (the first rows of the conversation list), and a list needs the whole book.
TEST_F(QEVContactDataHandlerTest, PutOffReadAnswersSingleLookupsAndIsAnnouncedOnce) {
    storeContact(1, QStringLiteral("王老师"));
    storeContact(2, QStringLiteral("李老师"));
    storeContact(3, QStringLiteral("赵老师"));
    storeContact(4, QStringLiteral("类型3"), qint8(3));
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    ASSERT_TRUE(store.insertTeacherInfoWithHonorInfo(QStringLiteral("优秀教师"), {}, true, 2));
    ASSERT_TRUE(store.insertClassWithClassId(700, QStringLiteral("一班")));
    // Of the four members, 9 has no contact row and 4 has an unknown type, so the group is
    // expected to hold only 1 and 2.
    for (const qint64 member : {1, 2, 9, 4})
        ASSERT_TRUE(store.insertClassMemberWithClassId(700, member));
    QEVContactDataHandler::resetForTesting();
    int& updates = countPosts(QEVNotifyContactUpdate);
    // Only puts the read off; the checks up to the first call of contacts() run on an unread book.
    book()->loadContactOnFirstUse();
    EXPECT_EQ(book()->applyContactsCount(), 0); // a badge does not read the book

    const QEVContactUserPtr one = book()->getContact(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->alias, QStringLiteral("王老师"));
    EXPECT_FALSE(book()->getContact(9)); // a member the book does not know
    const QEVContactGroupPtr group = book()->getClass(700);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->groupName, QStringLiteral("一班"));
    // The members the book knows, with their extra information.
    ASSERT_EQ(group->users.size(), 2);
    // The very object the single lookup returned, not an equal copy, so both ways to a contact
    // share one state.
    EXPECT_EQ(group->users.first(), one);
    const auto* teacher = dynamic_cast<const QEVContactTeacher*>(group->users[1].get());
    ASSERT_TRUE(teacher);
    EXPECT_EQ(teacher->honor, QStringLiteral("优秀教师"));
    EXPECT_EQ(book()->getContact(2), group->users[1]);
    EXPECT_EQ(book()->getClass(700), group);
    // Neither the single contacts nor the group have caused a whole read so far.
    EXPECT_EQ(book()->rebuildCount(), 0u);
    EXPECT_TRUE(book()->isReadPutOff());

    // A list needs every row, so this call reads the book on the spot: one rebuild, no longer put
    // off, and not announced yet. The contact of type 3 is missing, which leaves 3 of 4.
    EXPECT_EQ(book()->contacts().size(), 3);
    EXPECT_FALSE(book()->isReadPutOff());
    EXPECT_EQ(book()->rebuildCount(), 1u);
    EXPECT_EQ(updates, 0);
    book()->loadPutOffContact(); // read by the reader already: only announced
    EXPECT_EQ(updates, 1);
    book()->loadPutOffContact();
    book()->loadContactOnFirstUse(); // read already: nothing put off
    EXPECT_FALSE(book()->isReadPutOff());
    // Lets the event loop turn, so that a late second announcement or rebuild would be caught by
    // the checks below.
    QTest::qWait(20);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(book()->rebuildCount(), 1u);
}

// Until the book is read, a conversation row counts a group's members in the store; the count
// is the one the members read whole give: known kinds only, each member once, nothing without
// the group's own row.
TEST_F(QEVContactDataHandlerTest, PutOffMemberCountsMatchTheMembersReadWhole) {
    storeContact(1, QStringLiteral("王老师"));
    storeContact(2, QStringLiteral("李家长"), ContactType::Parent);
    storeContact(3, QStringLiteral("公众号"), ContactType::PublicAccount);
    storeContact(4, QStringLiteral("类型3"), qint8(3));
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    ASSERT_TRUE(store.insertClassWithClassId(700, QStringLiteral("一班")));
    // Member 1 is listed twice, 9 has no contact row and 4 has an unknown type; 1, 2 and 3 remain,
    // so the count is 3.
    for (const qint64 member : {1, 2, 9, 4, 3, 1})
        ASSERT_TRUE(store.insertClassMemberWithClassId(700, member));
    ASSERT_TRUE(store.insertClassMemberWithClassId(701, 1)); // members without a class row
    ASSERT_TRUE(store.insertGroupWithGroupId(800, QStringLiteral("家长群")));
    // Only 2 counts here: 4 has an unknown type and 8 has no contact row.
    ASSERT_TRUE(store.insertGroupMemberWithGroupId(800, {2, 4, 8}));
    ASSERT_TRUE(store.insertGroupWithGroupId(801, QStringLiteral("空群")));
    struct Case {
        qint64 id;
        qint16 type;
    };
    // 701 has a member but no class row, and 702 has neither; both must count 0, as must 801,
    // which has a row but no members.
    const Case cases[] = {{700, TopicReceiverType::ClassGroup},
                          {701, TopicReceiverType::ClassGroup},
                          {702, TopicReceiverType::ClassGroup},
                          {800, TopicReceiverType::CustomGroup},
                          {801, TopicReceiverType::CustomGroup}};
    QEVContactDataHandler::resetForTesting();
    book()->loadContactOnFirstUse();
    // Counted before any group is read, so the numbers come from the store. The loops below hold
    // them against each group read alone and then against the whole book.
    QList<qsizetype> counted;
    for (const Case& c : cases)
        counted.append(book()->memberCount(c.id, c.type));
    EXPECT_EQ(counted, QList<qsizetype>({3, 0, 0, 1, 0}));
    ASSERT_TRUE(book()->isReadPutOff());
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QEVContactGroupPtr group = book()->getGroup(cases[i].id, cases[i].type);
        EXPECT_EQ(group ? group->users.size() : 0, counted[i]) << cases[i].id << " read alone";
        // Asked again now that the group itself has been read; the answer must not depend on that.
        EXPECT_EQ(book()->memberCount(cases[i].id, cases[i].type), counted[i]) << cases[i].id;
    }
    // Called only because it makes the book read itself whole; the list is not used.
    book()->contacts(); // the whole book
    ASSERT_FALSE(book()->isReadPutOff());
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i)
        EXPECT_EQ(book()->memberCount(cases[i].id, cases[i].type), counted[i]) << cases[i].id;
}

// The put-off read runs on a thread of its own; what changes in the store meanwhile is in the
// book the main thread takes over, however the change and the read interleave, and the book is
// announced once more (a pushed change announces itself too).
TEST_F(QEVContactDataHandlerTest, BookReadInTheBackgroundKeepsWhatChangedMeanwhile) {
    // The change runs right after the background read was started. The friends are the ids
    // expected in the end, in ascending order, and the announcements are the total number of
    // updates, not those of the change alone.
    struct Case {
        const char* name;
        std::function<void()> change;
        QList<qint64> friends;
        int announcements;
    };
    const QList<Case> cases = {
        {"nothing", [] {}, {1, 2, 3}, 1},
        {"a contact removed", [] { book()->removeContactWithContactId(2); }, {1, 3}, 1},
        {"a pushed friend",
         [] {
             // Two announcements are expected: one from this push and one when the book is taken
             // over.
             book()->saveContactToDBParent(download({}, {parentRecord(4)}), true);
             book()->reloadContactLater();
         },
         {1, 2, 3, 4},
         2},
        {"a reader needing the whole book", [] { book()->contacts(); }, {1, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from contacts 1 to 3 again; otherwise the contact removed or pushed in
        // one case would carry over into the next.
        QEVSQLiteHandler::handler().db()->execute("delete from contact_table");
        for (const qint64 id : {1, 2, 3})
            storeContact(id, QStringLiteral("老师%1").arg(id));
        QEVContactDataHandler::resetForTesting();
        int& updates = countPosts(QEVNotifyContactUpdate);
        // Each case counts from zero, whatever the cases before it have posted.
        updates = 0;
        book()->loadContactOnFirstUse();
        // Starts the background read; the change follows at once, so either of them may reach the
        // store first.
        book()->loadPutOffContact();
        c.change();
        // Keeps the event loop turning while it waits, which the main thread needs to take over
        // what the other thread has read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return updates == c.announcements; }));
        const quint64 rebuilt = book()->rebuildCount();
        // Taken over: nothing more is read or announced.
        book()->loadPutOffContact();
        // Gives a wrongly repeated announcement time to arrive before the count is compared.
        QTest::qWait(50);
        EXPECT_EQ(updates, c.announcements);
        EXPECT_EQ(book()->rebuildCount(), rebuilt);
        EXPECT_FALSE(book()->isReadPutOff());
        QList<qint64> friends;
        for (const QEVContactUserPtr& contact : book()->contacts())
            friends.append(contact->contactID);
        // The order of the list is not tested here, so the ids are sorted before they are
        // compared.
        std::sort(friends.begin(), friends.end());
        EXPECT_EQ(friends, c.friends);
    }
}

TEST_F(QEVContactDataHandlerTest, BurstOfPushesRebuildsOnceAndReadersNeverSeeItStale) {
    storeContact(1, QStringLiteral("王老师"));
    reloadContacts();
    const quint64 before = book()->rebuildCount();
    int& updates = countPosts(QEVNotifyContactUpdate);
    for (int i = 0; i < 20; ++i) {
        book()->saveContactToDBParent(download({}, {parentRecord(100 + i)}), true);
        book()->reloadContactLater();
    }
    // Every push is announced at once, but the rebuild waits for the next turn of the event loop:
    // 20 announcements, no rebuild yet, then a single one that brings the 20 pushed parents in
    // beside contact 1.
    EXPECT_EQ(updates, 20);
    EXPECT_EQ(book()->rebuildCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(book()->rebuildCount(), before + 1);
    EXPECT_EQ(book()->contacts().size(), 21);

    // A reader between two pushes sees the first at once; the deferred turn finds nothing
    // left to rebuild.
    book()->saveContactToDBParent(download({}, {parentRecord(200)}), true);
    book()->reloadContactLater();
    // Reading a stale book rebuilds it first. This lookup makes it the second rebuild since the
    // start, and contacts() after the next push the third, with 21 + 2 = 23 contacts.
    ASSERT_TRUE(book()->getContact(200));
    EXPECT_EQ(book()->getContactByRelaID(5200), book()->getContact(200));
    book()->saveContactToDBParent(download({}, {parentRecord(201)}), true);
    book()->reloadContactLater();
    EXPECT_EQ(book()->contacts().size(), 23);
    EXPECT_EQ(book()->rebuildCount(), before + 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(book()->rebuildCount(), before + 3);
}

TEST_F(QEVContactDataHandlerTest, NewFriendOfABurstIsGreetedAfterItAndOnlyAgainAfterARequest) {
    reloadContacts();
    auto* chats = QEVMessageDataHandler::handler();
    const auto push = [](qint8 friendState) {
        book()->saveContactToDBParent(download({teacherRecord(7, friendState)}), true);
        book()->reloadContactLater();
    };
    // Counts the stored messages of the conversation with contact 7; as long as there is no
    // conversation the count is 0.
    const auto greetings = [chats] {
        const QEVTopicPtr topic = chats->getTopicWithContactId(7, TopicReceiverType::Contact);
        return topic ? QEVSQLiteHandler::handler().queryMessageWithTopicId(topic->mTopicId).size()
                     : 0;
    };
    // The second push finds 7 stored as a friend already. It must neither cancel the greeting the
    // first one earned nor add another.
    push(1);
    push(1);
    // A reader's rebuild does not write conversations behind the reader's back.
    ASSERT_TRUE(book()->getContact(7));
    EXPECT_EQ(greetings(), 0);
    // The greeting is written in this deferred turn, after which 7 is a plain friend.
    QCoreApplication::processEvents();
    EXPECT_EQ(greetings(), 1);
    EXPECT_EQ(book()->getContact(7)->contactFriendState, FriendState::Friend);

    // Still a friend: no new greeting, though the book is stale when the second push is stored.
    push(1);
    push(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(greetings(), 1);
    // A request in between, both in one burst: accepted anew, as if rebuilt after each push.
    push(0);
    // After the burst 7 is a friend again, just as before it, so comparing only the two ends would
    // miss the request in between.
    push(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(greetings(), 2);
}

TEST_F(QEVContactDataHandlerTest, SignOutDropsAPendingRebuildAndEditsApplyToAStaleBook) {
    storeContact(1, QStringLiteral("王老师"));
    reloadContacts();
    // Clearing the requests covers one pushed just before: it does not come back.
    book()->saveContactToDBParent(download({teacherRecord(8, FriendState::Requested)}), true);
    book()->reloadContactLater();
    book()->clearFriendApply();
    // Reads the store again, which shows that the request was removed there and not merely from
    // the list in memory.
    reloadContacts();
    EXPECT_TRUE(book()->applyContacts().isEmpty());

    const quint64 before = book()->rebuildCount();
    book()->saveContactToDBParent(download({teacherRecord(7)}), true);
    book()->reloadContactLater();
    // The push has left a rebuild waiting for the next turn. Signing out must drop it, or the
    // emptied book would be filled again and a conversation with a greeting for 7 created.
    book()->logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(book()->rebuildCount(), before);
    EXPECT_TRUE(book()->contacts().isEmpty());
    EXPECT_FALSE(QEVMessageDataHandler::handler()->getTopicWithContactId(
        7, TopicReceiverType::Contact));
}

TEST_F(QEVContactDataHandlerTest, IncrementalSaveAcknowledgesAndRemovesDroppedContacts) {
    storeContact(1, QStringLiteral("王老师"));
    reloadContacts();
    auto* chats = QEVMessageDataHandler::handler();
    // Gives contact 1 a conversation, so that its removal together with the contact can be seen.
    auto topic = std::make_shared<QEVTopic>(1, TopicReceiverType::Contact);
    topic->mTopicTilte = QStringLiteral("王老师");
    chats->saveTopic(topic);

    const QList<qint64> acknowledged = book()->saveContactToDBParent(
        download({teacherRecord(2)}, {parentRecord(3)}, {5001, 777}), true);
    // The acknowledged ids are relation ids: first the saved teacher and parent, then the dropped
    // ones in the order received. 777 belongs to nobody in the book and is acknowledged all the
    // same.
    EXPECT_EQ(acknowledged, (QList<qint64>{5002, 5003, 5001, 777}));
    // Contact 1 was dropped through its relation id 5001 and is gone before the book is reloaded.
    EXPECT_FALSE(book()->getContact(1));
    EXPECT_FALSE(chats->getTopicWithContactId(1, TopicReceiverType::Contact));

    reloadContacts();
    // After the reload the contact comes from its stored row; the cast gives null if it did not
    // come back as a teacher.
    const auto teacher = std::dynamic_pointer_cast<QEVContactTeacher>(book()->getContact(2));
    ASSERT_TRUE(teacher);
    EXPECT_EQ(teacher->classInfo, (QStringList{QStringLiteral("一班"), QStringLiteral("二班")}));
    // Pushed as a friend while unknown: greeted as newly accepted.
    EXPECT_TRUE(chats->getTopicWithContactId(2, TopicReceiverType::Contact));
    const auto parent = std::dynamic_pointer_cast<QEVContactParent>(book()->getContact(3));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->avatarAdress, QStringLiteral("http://a/child3.png"));
}

TEST_F(QEVContactDataHandlerTest, FullSaveRemovesWhatTheServerNoLongerListsUnlessCut) {
    // A full save takes the download for the whole address book, so a contact missing from it is
    // removed. The incremental save removes only those whose relation ids are listed as dropped.
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    book()->saveContactToDBParentWithServerContactData(
        download({teacherRecord(1), teacherRecord(2)}, {parentRecord(3)}));
    reloadContacts();
    ASSERT_EQ(book()->contacts().size(), 3);
    auto topic = std::make_shared<QEVTopic>(1, TopicReceiverType::Contact);
    topic->mTopicTilte = QStringLiteral("老师1");
    chats->saveTopic(topic);

    // Cut inside the parents: nothing goes, nothing is acknowledged.
    QEVContactParentProtocol cut;
    // Teacher 1 is not in this list and still stays: with the parents and public accounts unset,
    // the download cannot be taken for the whole book.
    cut.teachers = QList<QEVContactParentProtocolTeacher>{teacherRecord(2)};
    book()->saveContactToDBParentWithServerContactData(cut);
    EXPECT_TRUE(book()->saveContactToDBParent(cut, true).isEmpty());
    reloadContacts();
    EXPECT_EQ(book()->contacts().size(), 3);
    EXPECT_TRUE(chats->getTopicWithContactId(1, TopicReceiverType::Contact));

    // Complete, with no teacher listed: every teacher goes with its conversation.
    book()->saveContactToDBParentWithServerContactData(download({}, {parentRecord(3)}));
    reloadContacts();
    // Teachers 1 and 2 are gone because their list was read and found empty, which is not the same
    // as a list left unset.
    ASSERT_EQ(book()->contacts().size(), 1);
    EXPECT_EQ(book()->contacts()[0]->contactID, 3);
    EXPECT_FALSE(chats->getTopicWithContactId(1, TopicReceiverType::Contact));
}

TEST_F(QEVContactDataHandlerTest, SortedContactsFollowTheSectionKeys) {
    const auto entry = [](const QString& pinyin) {
        auto contact = std::make_shared<QEVContactUser>();
        contact->pinyinName = pinyin;
        return contact;
    };
    const QList<QEVContactUserPtr> entries = {
        entry(QStringLiteral("zhang")), entry(QStringLiteral("Li")), entry(QStringLiteral("#hash")),
        entry(QStringLiteral("9jiu")), entry(QString())};
    const QList<QEVContactUserPtr> sorted = QEVContactDataHandler::GetSortedContacts(entries);
    QStringList order;
    for (const auto& contact : sorted)
        order.append(contact->pinyinName);
    // The contact without pinyin comes between #hash and 9jiu; a plain comparison of the strings
    // would have put it first.
    EXPECT_EQ(order, (QStringList{QStringLiteral("#hash"), QString(), QStringLiteral("9jiu"),
                                  QStringLiteral("Li"), QStringLiteral("zhang")}));
    EXPECT_TRUE(QEVContactDataHandler::GetSortedContacts(QList<QEVContactUserPtr>()).isEmpty());
}

TEST_F(QEVContactDataHandlerTest, GroupsComeBackFromTheStoreWithTheirMembers) {
    storeContact(21, QStringLiteral("家长21"), ContactType::Parent);
    storeContact(22, QStringLiteral("家长22"), ContactType::Parent);
    reloadContacts();
    // The class and the school are written straight to the store, so the book knows them only
    // after the reload. The custom group goes through the book and can be used at once.
    QEVSQLiteHandler::handler().insertClassWithClassId(700, QStringLiteral("一年级一班"));
    QEVSQLiteHandler::handler().insertClassMemberWithClassId(700, 22);
    QEVSQLiteHandler::handler().insertSchoolWithSchoolId(800, QStringLiteral("实验小学"));
    QEVSQLiteHandler::handler().insertSchoolMemberWithSchoolId(800, QList<qint64>{21, 22});
    // 99 is not in the book, so the group holds two of the three members given.
    book()->addGroupWithGroupId(600, QStringLiteral("兴趣组"), {21, 22, 99});
    EXPECT_EQ(book()->getGroup(600)->users.size(), 2);
    // The id exists, but not under this group type; the type has to match as well.
    EXPECT_FALSE(book()->getGroup(600, qint16(300)));
    // A group conversation reaches the group's members, and nobody when the group is unknown.
    EXPECT_EQ(QEVTopicGroup(600, TopicReceiverType::CustomGroup).getContactIds(),
              (QList<qint64>{21, 22}));
    EXPECT_TRUE(QEVTopicGroup(601, TopicReceiverType::CustomGroup).getContactIds().isEmpty());

    reloadContacts();
    const QEVContactGroupPtr group = book()->getGroup(600, TopicReceiverType::CustomGroup);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->users.size(), 2);
    // Class 700 and school 800 do not count among the groups; only the custom group 600 does.
    EXPECT_EQ(book()->groups().size(), 1);
    const QEVContactGroupPtr schoolClass = book()->getGroup(700, TopicReceiverType::ClassGroup);
    ASSERT_TRUE(schoolClass);
    EXPECT_EQ(schoolClass->groupType, 0);
    EXPECT_EQ(schoolClass->users.size(), 1);
    ASSERT_EQ(book()->schools().size(), 1);
    EXPECT_EQ(book()->schools()[0]->users.size(), 2);

    // Also takes the contact out of the groups it belongs to, without a reload: group 600 goes
    // from two members to one.
    book()->removeContactWithContactId(21);
    EXPECT_EQ(book()->getGroup(600)->users.size(), 1);
    book()->deleteGroup(book()->getGroup(600));
    // Read from the store again, so a group deleted only in memory would come back here.
    reloadContacts();
    EXPECT_FALSE(book()->getGroup(600));
}

TEST_F(QEVContactDataHandlerTest, RemarkNameIsStoredByUserId) {
    storeContact(1, QStringLiteral("王老师"));
    reloadContacts();
    // Takes the relation id 5001, which belongs to contact 1. The new name shows at once, and the
    // reload after it proves that it was stored.
    book()->modifyContactWithRelaId(5001, QStringLiteral("班主任"));
    EXPECT_EQ(book()->getContact(1)->displayName(), QStringLiteral("班主任"));
    reloadContacts();
    EXPECT_EQ(book()->getContact(1)->alias, QStringLiteral("班主任"));
    // Gives one entry for each id asked for, with 0 for the unknown contact 2, so the results stay
    // in step with the ids.
    EXPECT_EQ(book()->getRelaIdsWithContactIds({1, 2}), (QList<qint64>{5001, 0}));
}
