#pragma once

#include "entity/QEVContactUser.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMessage.h"
#include "entity/QEVMessageSend.h"
#include "entity/QEVParentClassInfo.h"
#include "entity/QEVTeachInfo.h"
#include "entity/QEVTopic.h"
#include "entity/SessionInfo.h"
#include "store/QEVSQLiteResult.h"
#include "store/QEVStorePageCheck.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QEVSQLiteDatabase;
class QObject;
class QThreadPool;

//! Every row the address book is built from, as the store's whole-table queries give them.
struct QEVContactBookRows {
    QEVSQLiteResult contacts;
    QEVSQLiteResult teacherInfo;
    QEVSQLiteResult parentInfo;
    QEVSQLiteResult publicInfo;
    QEVSQLiteResult groups;
    QEVSQLiteResult groupMembers;
    QEVSQLiteResult classes;
    QEVSQLiteResult classMembers;
    QEVSQLiteResult schools;
    QEVSQLiteResult schoolMembers;
};
struct QEVContactTeacherProtocolClass;
struct QEVContactTeacherProtocolGroup;
struct QEVContactTeacherProtocolParent;
struct QEVContactTeacherProtocolPubAccount;
struct QEVContactTeacherProtocolSchool;
struct QEVContactTeacherProtocolTeacher;
struct QEVComment;
struct QEVFavorite;
struct QEVForum;
struct QEVForumTopic;
struct QEVLike;
struct QEVMasterMessage;
struct QEVMNLIOAnswerModel;
struct QEVNotice;

//! The store: the shared "user.sqlite" of past sign-ins and one database per account
//! ("<userId>.sqlite") under the "Users" folder, one operation per statement. Used on the main
//! thread only. Writes return false when they did not happen (a failed batch rolls back as a
//! whole); queries give empty results when no user database is open or a statement failed.
class QEVSQLiteHandler {
public:
    static QEVSQLiteHandler& handler();
    //! Test-only: closes both databases and forgets the instance.
    static void resetForTesting();
    ~QEVSQLiteHandler();

    //! Groups several operations on the user database into one commit; rolls back when any
    //! statement inside failed or when it is destroyed without commit(). Nests inside the
    //! store's own batches.
    class Transaction {
    public:
        explicit Transaction(QEVSQLiteHandler& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        //! True when this level ended well (and, at the outermost level, committed).
        bool commit();

    private:
        QEVSQLiteDatabase* m_db;
        bool m_open;
    };

    // ---- Files and opening

    //! The shared database, opened (and its table created) on first use.
    QEVSQLiteDatabase* publicDB();
    void releasePublicDB();
    //! How long opening a user database waits for the store's thread to finish with the previous
    //! one. Another program's lock on the file is waited for as any statement waits for it
    //! (QEVSQLiteDatabase::kBusyMs).
    static constexpr int kOpenWaitMs = 200;
    //! Closes the open user database, opens the one of userId and brings its tables and indexes
    //! up to date. A file that is not a database, or whose pages are damaged, is set aside
    //! (setAsideFile()) and a new one made in its place. False, with no user database open, when
    //! the store's thread is still writing the previous one or the file cannot be opened (held by
    //! another program, say, or holding a schema this build cannot read; lastFailure() tells) or
    //! its schema cannot be created: the caller tries again later.
    bool setUserDBWithUserId(qint64 userId);
    //! Why the store last failed to keep something.
    enum class Failure : quint8 {
        None,
        //! Another program holds the file's lock.
        Busy,
        //! The file is not a database, or its pages are damaged.
        Damaged,
        //! Its pages hold together, but SQLite cannot read its schema: a table of a newer build
        //! or a newer SQLite, an index another program added. The file is left as it is.
        UnreadableSchema,
        //! The disk has no room for what is written.
        NoSpace,
        //! Anything else that keeps writes out: a failing device, a file that cannot be opened
        //! or written, a statement the file refuses (an index another program added over a
        //! function this build does not have); lastFailureMessage() says which.
        CannotWrite,
    };
    //! Of the last failed statement of the user database, or of its last failed opening when
    //! none is open.
    Failure lastFailure() const;
    //! SQLite's code and own words for that failure (never shown to the parent as they are).
    int lastFailureCode() const;
    QString lastFailureMessage() const;
    static Failure failureOf(int sqliteCode);
    //! Where the last damaged user database was moved by setUserDBWithUserId(): beside it, named
    //! "<userId>-damaged-<date and time>.sqlite"; empty when none was.
    QString setAsideFile() const { return m_setAsideFile; }
    //! Closes the user database; the store's thread closes its own connection to it after what it
    //! still does for it.
    void releaseUserDB();
    //! The account whose database is open, 0 when none is.
    qint64 userDBUserId() const { return m_db ? m_userId : 0; }
    //! The open user database or nullptr.
    QEVSQLiteDatabase* db() const { return m_db.get(); }
    //! "<Users>/<userId>.sqlite".
    static QString userDatabasePath(qint64 userId);

    // ---- Commits of megabytes, and what is on disk

    //! Until the syncs whenDurable() asks for have run, commits of the user database no longer
    //! wait for the disk (nor copy the log back into the file): a commit of megabytes then costs
    //! the copy into the log, not the disk's write. Its owner calls whenDurable() after its
    //! commit and tells nobody that what it wrote is kept before then. Nothing inside a
    //! transaction.
    void deferDiskWaits();
    //! Runs `then` on the main thread once every commit of the user database made so far is on
    //! disk: at once when commits wait for the disk and none that did not is left unsynced;
    //! otherwise after a sync of the log that began after this call, made on the store's own
    //! thread, which later calls join. Calls run in the order they were made. Dropped when
    //! `context` is gone, when the user database was closed first, and when none is open.
    //! Once the deferred commits are synced and copied back into the file, commits wait for the
    //! disk again.
    void whenDurable(QObject* context, std::function<void()> then);
    //! Stores a received message's row on the same thread, with its connection and a commit that
    //! waits for the disk there, for a text of megabytes whose copy alone would hold up the
    //! window. The main thread must not touch the message until `done` gets its new id there
    //! (nothing when the store refused it or, `held`, held it already), unless `context` is gone
    //! or another user database was opened meanwhile. Writes of the main connection meanwhile
    //! wait for it.
    void insertMessageInBackground(const QEVMessagePtr& message, QObject* context,
                                   std::function<void(std::optional<qint64> id, bool held)> done);
    static QString publicDatabasePath();

    // ---- Sign-in history (shared database)

    //! The account of the newest sign-in, 0 when none.
    qint64 queryLastLoginUserId();
    bool insertLoginUserWithUserId(qint64 userId);

    // ---- Account tables

    QEVSQLiteResult queryUser();
    QEVSQLiteResult querySetting();
    //! Creates the one row with its key alone when the table has none yet.
    bool insertUserWithUserId(qint64 userId);
    bool insertSettingWithUserId(qint64 userId);
    //! Writes one column of the one row; false for a name that is not a column of the table.
    bool updateUserValue(const QVariant& value, const QString& key);
    bool updateSettingValue(const QVariant& value, const QString& key);
    //! Replaces every teaching assignment, all or nothing.
    bool insertTeacherInfos(const QList<QEVTeachInfo>& infos);
    //! Stores the classes by id; classes not in the list stay.
    bool insertParentInfos(const QList<QEVParentClassInfo>& infos);
    QList<QEVTeachInfo> queryTeachInfo();
    QList<QEVParentClassInfo> queryParentInfo();
    //! The writable columns of `user` and `setting` (everything but the key).
    static const QStringList& userColumns();
    static const QStringList& settingColumns();

    // ---- Class boards

    QList<std::shared_ptr<QEVForum>> queryForums();
    //! Replaces the whole board list.
    bool insertIntoForumWithForums(const QList<std::shared_ptr<QEVForum>>& forums);
    bool updateForum(qint64 forumId, const QString& backgroundImage);

    //! Stores the topic with its comments, likes and pictures; its pictures replace the ones
    //! stored before, while earlier comments and likes not in it stay.
    bool insertIntoTopicWithTopic(const QEVForumTopic& topic);
    std::shared_ptr<QEVForumTopic> queryTopicWithId(qint64 topicId);
    //! Whose stored topics a read takes: one board's or one author's.
    enum class TopicsOf : quint8 { Forum, Author };
    //! Which of them a read takes, newest first.
    struct TopicRange {
        enum class Kind : quint8 { Newest, Below, Between };
        Kind kind = Kind::Newest;
        qint64 first = 0;
        qint64 second = 0;

        //! The newest `limit`.
        static TopicRange newest(int limit) { return {Kind::Newest, limit, 0}; }
        //! The `limit` just below `topicId`.
        static TopicRange below(qint64 topicId, int limit) { return {Kind::Below, topicId, limit}; }
        //! Every one from `maxId` down to `minId`, both included.
        static TopicRange between(qint64 maxId, qint64 minId)
        {
            return {Kind::Between, maxId, minId};
        }
    };
    //! The topics of the board or author `owner` in `range`, newest first.
    QList<std::shared_ptr<QEVForumTopic>> queryTopics(TopicsOf of, qint64 owner,
                                                      const TopicRange& range);
    //! 0 when the topic is not stored.
    qint64 queryForumIdWithTopicId(qint64 topicId);
    //! Deletes the topic with its pictures, comments, comment notices and likes.
    bool deleteForumTopicWithId(qint64 topicId);

    bool insertIntoImgURLWith(const QString& imgUrl, const QString& thumbUrl, qint64 topicId);
    QStringList queryImagesWithTopicId(qint64 topicId);
    QStringList queryThumbImagesWithTopicId(qint64 topicId);
    bool deleteImagesWithTopicId(qint64 topicId);

    bool insertIntoCommentWithComment(const QEVComment& comment);
    QList<std::shared_ptr<QEVComment>> queryCommentsWithTopicId(qint64 topicId);
    bool deleteCommentWithId(qint64 commentId);
    bool deleteCommentsWithTopicId(qint64 topicId);

    bool insertLikeWithLike(const QEVLike& like);
    bool insertLikesWithArray(const QList<std::shared_ptr<QEVLike>>& likes);
    QList<std::shared_ptr<QEVLike>> queryLikesWithTopicId(qint64 topicId);
    bool deleteLikeWithLike(const QEVLike& like);
    bool deleteLikesWithTopicId(qint64 topicId);

    //! Stores the notice as (again) unread.
    bool insertTopicNoticeWithNotice(const QEVNotice& notice);
    QList<std::shared_ptr<QEVNotice>> queryUnReadTopicNotices();
    bool clearTopicNoticeAsReadWithForumId(qint64 forumId);

    //! Stores the notice as unread and files its comment under the topic.
    bool insertCommentNoticeWithNotice(const QEVNotice& notice);
    QList<std::shared_ptr<QEVNotice>> queryUnReadCommentNotices();
    QList<std::shared_ptr<QEVNotice>> queryCommentNoticesWithLimit(int limit);
    //! Notices dated before `date` (none for an invalid date), newest first.
    QList<std::shared_ptr<QEVNotice>> queryCommentNoticesWithMinDate(const QDateTime& date,
                                                                     int limit);
    //! The page after the notice (date, replyId) in the order newest date, then newest reply,
    //! first: notices of that very second are neither skipped nor repeated. None for an invalid
    //! date.
    QList<std::shared_ptr<QEVNotice>> queryCommentNoticesBefore(const QDateTime& date,
                                                                qint64 replyId, int limit);
    int queryCommentUnReadNoticesCountWithForumId(qint64 forumId);
    bool markCommentNoticesAsRead();
    bool clearCommentNoticeAsReadWithForumId(qint64 forumId);
    bool clearAllCommentNotices();
    bool deleteCommentNoticeWithTopicId(qint64 topicId);

    // ---- Administrator notices (sent by the user, and received); storing a notice again
    // replaces its pictures.

    bool insertIntoMasterMessageWithMessages(const QList<std::shared_ptr<QEVMasterMessage>>& list);
    bool insertIntoReceivedMasterMessageWithMessages(
        const QList<std::shared_ptr<QEVMasterMessage>>& list);
    bool insertIntoMasterMessageWithMessage(const QEVMasterMessage& message);
    bool insertIntoReceivedMasterMessageWithMessage(const QEVMasterMessage& message);
    //! The newest notices first.
    QList<std::shared_ptr<QEVMasterMessage>> queryMasterMessagesWithLimit(int limit);
    QList<std::shared_ptr<QEVMasterMessage>> queryReceivedMasterMessagesWithLimit(int limit);
    //! The next page: notices with an id below miniId, newest first.
    QList<std::shared_ptr<QEVMasterMessage>> queryMasterMessagesWithMiniId(qint64 miniId,
                                                                           int limit);
    QList<std::shared_ptr<QEVMasterMessage>> queryReceivedMasterMessagesWithMiniId(qint64 miniId,
                                                                                   int limit);

    // ---- Administrator recipient tree (rows only accumulate)

    //! Stores every school with its classes and their people, all or nothing.
    bool insertMasterContacts(const QList<QEVMasterContactSchoolPtr>& schools);
    bool insertMasterSchoolWithSchool(const QEVMasterContactSchool& school);
    bool insertMasterClass(const QEVMasterContactClass& theClass, qint64 schoolId);
    bool insertMasterContact(const QEVMasterContactUser& contact, qint64 classId);
    //! Rows of master_school_table: school_id, school_name, logic_delete.
    QEVSQLiteResult queryAllMasterSchools();
    //! Rows of master_class_table: school_id, class_id, class_name, class_type, logic_delete.
    QEVSQLiteResult queryAllMasterClassesWithSchoolId(qint64 schoolId);
    //! Rows of master_contact_table: class_id, contact_id, contact_name, contact_role,
    //! contact_avatar, contact_pinyin_name.
    QEVSQLiteResult queryAllMasterContactsWithClassId(qint64 classId);

    // ---- Address book

    //! Tells the contact writers whether a user is held in the address book as a friend (not
    //! logically deleted, friend state 1). The address-book handler installs it; unset means
    //! nobody is held.
    void setFriendLookup(std::function<bool(qint64 userId)> isHeldAsFriend);
    //! The friend state a teacher or parent record is stored with: a pushed, not preset
    //! friendship of someone not yet held as a friend becomes NewlyAccepted (3).
    qint32 friendStateToStore(qint8 recordState, bool preset, qint64 userId, bool isPush) const;

    // Upserts: one row per key, updated when it is there, else inserted.
    bool insertGroupWithGroupId(qint64 groupId, const QString& groupName);
    bool insertGroupMemberWithGroupId(qint64 groupId, qint64 contactId);
    //! One member upsert per id, in one transaction.
    bool insertGroupMemberWithGroupId(qint64 groupId, const QList<qint64>& contactIds);
    bool insertClassWithClassId(qint64 classId, const QString& className);
    bool insertClassMemberWithClassId(qint64 classId, qint64 contactId);
    bool insertSchoolWithSchoolId(qint64 schoolId, const QString& schoolName);
    bool insertSchoolMemberWithSchoolId(qint64 schoolId, qint64 contactId);
    bool insertSchoolMemberWithSchoolId(qint64 schoolId, const QList<qint64>& contactIds);
    bool insertPubInfoWithPubAccountID(qint64 pubAccountId, qint8 pubAccountVisible);
    bool insertTeacherInfoWithHonorInfo(const QString& honor, const QStringList& classInfos,
                                        bool visible, qint64 contactId);
    bool insertParentInfoWithContactId(qint64 contactId, qint64 childId,
                                       const QString& childAvatarURL, const QString& childName,
                                       qint8 childSex, const QString& childBirthday,
                                       const QStringList& childClassInfos, bool childVisible);
    //! Upserts the contact row of contact.contactID with every other column from the entry.
    bool insertContactWithContact(const QEVContactUser& contact);
    //! Upserts every contact, all or nothing.
    bool insertContactsWithContacts(const QList<QEVContactUserPtr>& contacts);

    // Batch writers over the records of a contact download, each list in one transaction (all or
    // nothing). The parent side's records are the same types.
    bool insertClassWithContactTeacherProtocolClasses(
        const QList<QEVContactTeacherProtocolClass>& classes);
    bool insertGroupWithContactTeacherProtocolGroups(
        const QList<QEVContactTeacherProtocolGroup>& groups);
    bool insertClassWithContactTeacherProtocolSchools(
        const QList<QEVContactTeacherProtocolSchool>& schools);
    //! Contact rows of type 1; the friend state follows friendStateToStore.
    bool insertContactWithContactTeacherProtocolTeachers(
        const QList<QEVContactTeacherProtocolTeacher>& teachers, bool isPush);
    //! Contact rows of type 2 (the child's avatar as the avatar).
    bool insertContactWithContactTeacherProtocolParents(
        const QList<QEVContactTeacherProtocolParent>& parents, bool isPush);
    //! Contact rows of type 4 (the name as the remark name too, friend state 0).
    bool insertContactWithContactTeacherProtocolPubAccounts(
        const QList<QEVContactTeacherProtocolPubAccount>& accounts);
    bool insertTeacherInfosWithContactTeacherProtocolTeachers(
        const QList<QEVContactTeacherProtocolTeacher>& teachers);
    bool insertParentInfosWithContactTeacherProtocolParents(
        const QList<QEVContactTeacherProtocolParent>& parents);
    //! Visibility rows of a parent account's public accounts.
    bool insertPubInfosWithContactParentProtocolPubAccounts(
        const QList<QEVContactTeacherProtocolPubAccount>& accounts);

    //! Class lists of the info tables: every item followed by "||".
    static QString joinClassInfos(const QStringList& items);
    //! The pieces before each "||"; text after the last separator is ignored.
    static QStringList splitClassInfos(const QString& text);

    //! Rows of contact_table, in storage order.
    QEVSQLiteResult queryAllContact();
    //! The rows a contact's id (or a group member's user id) finds in one table.
    enum class ContactRecord : quint8 {
        //! contact_table by contact_id.
        Contact,
        //! contact_table by contact_server_id.
        ContactByServerId,
        TeacherInfo,
        ParentInfo,
        PublicAccountInfo,
        //! group_member_table by group_member_id.
        GroupMember,
    };
    QEVSQLiteResult queryContactRecord(ContactRecord record, qint64 id);
    //! Rows of group_table (group_id, group_name), in storage order.
    QEVSQLiteResult queryAllGroups();
    //! Rows of group_member_table (group_id, group_member_id), in storage order.
    QEVSQLiteResult queryAllGroupMembers();
    //! Rows of class_table (class_id, class_name), in storage order.
    QEVSQLiteResult queryAllClasses();
    //! Rows of class_member_table (class_id, class_member_id), in storage order.
    QEVSQLiteResult queryAllClassMembers();
    //! One custom group's row and its member rows, in the columns of queryAllGroups and
    //! queryAllGroupMembers; the same for one class.
    QEVSQLiteResult queryGroupWithGroupId(qint64 groupId);
    QEVSQLiteResult queryGroupMembersWithGroupId(qint64 groupId);
    QEVSQLiteResult queryClassWithClassId(qint64 classId);
    QEVSQLiteResult queryClassMembersWithClassId(qint64 classId);
    //! The rows of contact_table and of the three info tables (as the queries of one contact
    //! give them) of every member of one custom group or one class, in storage order: a group's
    //! members in four statements.
    struct MemberContactRows {
        QEVSQLiteResult contacts;
        QEVSQLiteResult teacherInfo;
        QEVSQLiteResult parentInfo;
        QEVSQLiteResult publicInfo;
    };
    MemberContactRows queryMemberContactsWithGroupId(qint64 groupId);
    MemberContactRows queryMemberContactsWithClassId(qint64 classId);
    //! How many members those rows make of one custom group or one class: its distinct members
    //! whose last contact row is of a known kind; 0 without the group's or class's row.
    qint64 countMembersWithGroupId(qint64 groupId);
    qint64 countMembersWithClassId(qint64 classId);
    //! Every row of teacher_info_table, parent_info_table and pubaccount_info_table, in storage
    //! order: a whole address book's extra information in three statements.
    QEVSQLiteResult queryAllTeacherInfo();
    QEVSQLiteResult queryAllParentInfo();
    QEVSQLiteResult queryAllPublicAccountInfo();
    //! Rows of school_table (school_id, school_name), in storage order.
    QEVSQLiteResult queryAllSchools();
    //! Rows of school_member_table (school_id, school_member_id), in storage order.
    QEVSQLiteResult queryAllSchoolMembers();
    //! Every row of the address book in one snapshot of the open user database.
    QEVContactBookRows queryContactBook();
    //! The same from `db`, a connection of the caller's own to a user database (the store's
    //! connection belongs to the main thread; another thread opens its own).
    static QEVContactBookRows queryContactBook(QEVSQLiteDatabase* db);

    bool updateContactWithAlias(const QString& alias, qint64 contactId);
    bool updateContactWithFriendState(qint32 friendState, qint64 contactId);
    bool deleteContactWithContactId(qint64 contactId);
    bool deleteGroupWithGroupId(qint64 groupId);
    bool deleteGroupMemberwithGroupId(qint64 groupId);
    bool deleteGroupMemberwithContactId(qint64 contactId);
    bool deleteAllClasses();
    bool deleteAllClasseMembers();
    bool deleteAllGroups();
    bool deleteAllGroupMembers();

    // ---- Photo-answer history

    //! One partner history record (a JSON object) per entry; all or nothing.
    bool insertImageSearchWithSearchIds(const QJsonArray& records);
    bool insertImageSearchWithMENLIOAnswerModel(const QEVMNLIOAnswerModel& model);
    //! The 10 newest entries.
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> queryAllImageSearchHistory();
    //! The next 10 entries with an id below minId.
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> queryAllImageSearchHistoryWithMinId(qint64 minId);


    // ---- Conversations and their receivers

    //! Rows of topic_table: topic_id, topic_name, topic_receiver_id, topic_receiver_type,
    //! topic_create_time, topic_is_top, topic_unread_count, topic_last_message_time (the time
    //! of the newest message, null when there is none).
    QEVSQLiteResult queryAllTopic();
    //! The rows of the first `limit` conversations in the conversation list's order: pinned
    //! first, then by the time of their newest message (their creation time when they have
    //! none), newest first.
    QEVSQLiteResult queryTopicsInListOrder(int limit);
    //! The rows of the first `limit` conversations with an id above `afterId`, by id.
    QEVSQLiteResult queryTopicsAfterId(qint64 afterId, int limit);
    //! topic_id and topic_name of the conversations whose title the address book gives: those
    //! stored without a name, and those of the multi-receiver kinds.
    QEVSQLiteResult queryTopicTitlesFromAddressBook();
    //! The unread messages of every conversation of a kind the list shows.
    qint64 queryTopicUnreadTotal();
    //! The row of the first conversation with this receiver and type (none when not stored).
    QEVSQLiteResult queryTopicWithReceiverId(qint64 receiverId, qint16 receiverType);
    //! The receiver id and type of a stored conversation; none when there is no such row.
    std::optional<QPair<qint64, qint16>> queryTopicReceiverWithTopicId(qint64 topicId);
    //! Stores a new conversation (pin mark and unread count start at 0); its row id, or nothing
    //! when the insert failed. The id was never named by any conversation, message or session
    //! before, so a new conversation never shows what an earlier one left behind.
    std::optional<qint64> insertTopicWithTopic(const QEVTopic& topic);
    bool updateTopicWithName(const QString& name, qint64 topicId);
    bool updateTopicWithUnReadCount(qint32 count, qint64 topicId);
    bool updateTopicWithIsTop(bool isTop, qint64 topicId);
    bool updateTopicWithName(const QString& name, qint64 receiverId, qint8 receiverType,
                             qint64 topicId);
    bool deleteTopicWithTopicId(qint64 topicId);
    bool insertTopicReceiverInfoWithTopicId(qint64 topicId, qint64 receiverId);
    bool deleteTopicReceiverInfoWithTopicId(qint64 topicId);
    //! Removes one person from every multi-receiver conversation.
    bool deleteTopicReceiverInfoWithReceiverId(qint64 receiverId);
    QList<qint64> queryReceiverWithTopicId(qint64 topicId);

    // ---- Messages and delivery states

    //! Stores a message (not its receivers); its row id, or nothing when the insert failed or,
    //! setting `held`, the file holds a message of this server id and sender already (decided
    //! by the insert itself, inside the writer's transaction: another client of the same folder
    //! may have stored it meanwhile). Id 0 names no message and is always stored.
    std::optional<qint64> insertMessageWithMessage(const QEVMessage& message,
                                                   bool* held = nullptr);
    //! The same on a given connection to the user database.
    static std::optional<qint64> insertMessageRow(QEVSQLiteDatabase& db, const QEVMessage& m,
                                                  bool* held = nullptr);
    //! A message of this server id (not 0) and sender is stored.
    bool holdsMessage(qint64 originateId, qint64 senderId);
    //! Stores messages with one state row per receiver, all or nothing; sets msgId of each
    //! message and of its receivers.
    bool insertMessagesWithMessages(const QList<QEVMessagePtr>& messages);
    //! Row id of the last insert on the user database; 0 when that insert failed.
    qint64 queryLastInsertRowID() const;
    //! Ten messages at most, newest first in the conversation's order (time, server id, local
    //! id): the newest page when `olderThanMsgId` is 0, else the ten right before the stored
    //! message of that local id (none when it is not stored). A page deep in a long conversation
    //! costs what the newest does.
    QList<QEVMessagePtr> queryMessagePageWithTopicId(qint64 topicId, qint64 olderThanMsgId);
    //! The conversation's newest message alone (none when it has none), without receivers.
    QList<QEVMessagePtr> queryNewestMessageWithTopicId(qint64 topicId);
    //! The same page with each message's receivers read from the delivery states (two
    //! statements for the whole page).
    QList<QEVMessagePtr> queryMessagePageWithTopicIdAndStates(qint64 topicId,
                                                              qint64 olderThanMsgId);
    QList<QEVMessagePtr> queryMessageWithTopicId(qint64 topicId);
    //! The message of a local id (at most one). Messages read from the store hold the start of
    //! a long text alone (QEVMessage::holdStartOfText). `failed`, when given, tells a store that
    //! could not be read from one without the row.
    QList<QEVMessagePtr> queryMessageWithMsgId(qint64 msgId, bool* failed = nullptr);
    //! The whole stored content of a message; nothing when there is no such row.
    std::optional<QString> queryMessageContentWithMsgId(qint64 msgId);
    QList<QEVMessagePtr> queryMessageWithOriginateId(qint64 originateId);
    QList<QEVMessagePtr> queryMessageWithOriginateId(qint64 originateId, qint64 senderId);
    bool updateMessageWithMsgId(qint64 msgId, qint64 originateId, const QString& content,
                                const QDateTime& recvTime);
    //! The server's acceptance of a message the user sent: written only to the row of that id
    //! when it is still the sender's message waiting for its server id; a null content keeps the
    //! stored one. The rows changed (0 or 1), -1 on failure.
    int updateSentMessageWithMsgId(qint64 msgId, qint64 senderId, qint64 originateId,
                                   const QString& content, const QDateTime& recvTime);
    bool updateMessageWithReplyState(qint32 replyState, const QString& replyContent,
                                     qint64 msgId);
    bool deleteMessageWithMsgId(qint64 msgId);
    //! Deletes every message of a conversation with its delivery states, all or nothing.
    bool deleteMessagesWithTopicId(qint64 topicId);
    bool insertMessageStateWithMsgId(qint64 msgId, qint64 terminateId, qint64 receiverId,
                                     qint32 state);
    QList<QEVMessageRecevier> queryMessageStateWithMsgId(qint64 msgId);
    //! One receiver's terminate id and state.
    bool updateMessageWithMsgState(qint32 state, qint64 terminateId, qint64 msgId,
                                   qint64 receiverId);
    //! Every receiver row of a message: the id and the state.
    bool updateMessageWithMsgState(qint32 state, qint64 serverId, qint64 msgId);
    //! The rows of one terminate id.
    bool updateMessageWithMsgState(qint32 state, qint64 terminateId);
    //! Writes every receiver's terminate id and state of the message in one transaction.
    bool updateMessageStatesWithMessage(const QEVMessage& message);
    bool deleteMessageStateWithMsgId(qint64 msgId);

    // ---- What a sent message's request carried, and the journal entries taken

    //! Keeps what the request of the user's message `msgId` carried until the server accepts it.
    bool insertMessageSend(qint64 msgId, const QEVMessageSend& send);
    //! None for a message whose request was not kept (accepted, or stored by an older version).
    std::optional<QEVMessageSend> queryMessageSendWithMsgId(qint64 msgId);
    //! The server has the message: its request is not needed again.
    bool deleteMessageSendWithMsgId(qint64 msgId);
    //! The journal entry `key` became the message `msgId`; written in the message's transaction.
    bool insertJournalKey(const QByteArray& key, qint64 msgId);
    //! The message the journal entry `key` became: none when the store never took the entry, 0
    //! when its message was deleted since. `failed`, when given, is set when the store could not
    //! be read (the answer is then none, which does not mean "never taken").
    std::optional<qint64> queryMessageIdWithJournalKey(const QByteArray& key,
                                                       bool* failed = nullptr);
    //! The user's messages sent and neither accepted nor failed yet (every receiver row still
    //! "sending", their requests kept), oldest first: what was on its way when the client ended.
    //! None when the store could not be read.
    std::optional<QList<qint64>> querySendsOnTheirWay(qint64 senderId);

    // ---- Time of the last message

    bool updateLastMessageTimeWithTime(const QDateTime& time);
    //! The stored time, or the start of 1970 when there is none.
    QDateTime queryLastMessageTime();

    // ---- Cloud-history sessions

    //! Replaces every session with its listed participants, all or nothing.
    bool insertMessageSyncSessionWithSessions(const QList<SessionInfoPtr>& sessions);
    bool insertMessageSyncSessionWithSessionInfo(const SessionInfo& session);
    //! The stored participants of a session; none when none were stored for it.
    std::optional<QList<qint64>> querySessionReceivers(const SessionInfo& session);
    //! The next session whose page the first synchronisation still needs; none: all arrived.
    bool updateMessageSyncProgress(std::optional<qint64> nextSessionIndex);
    std::optional<qint64> queryMessageSyncProgress();
    bool updateMessageSyncSessionWithSessionInfo(const SessionInfo& session);
    QList<SessionInfoPtr> querySessions();
    //! The first session of the conversation, or nullptr.
    SessionInfoPtr querySessionWithTopicId(qint64 topicId);
    //! The session's pages have reached back to `time`: kept when it is older than what was kept.
    bool noteSessionOldestTime(const SessionInfo& session, const QDateTime& time);
    //! The oldest time the session's pages have reached; none before its first page.
    std::optional<QDateTime> querySessionOldestTime(const SessionInfo& session);
    //! Messages of the session were filed into the conversation.
    bool noteSessionFiledInTopic(const SessionInfo& session, qint64 topicId);
    //! The sessions (index, type) whose messages were filed into the conversation.
    QList<QPair<qint64, qint8>> querySessionsFiledInTopic(qint64 topicId);
    //! The session's pages reached its first message: nothing older is there to ask for.
    bool noteSessionReachedItsStart(const SessionInfo& session);
    bool querySessionReachedItsStart(const SessionInfo& session);
    //! Every session of the list is still to get its newest page (a new list of sessions).
    bool noteSessionsPending(const QList<SessionInfoPtr>& sessions);
    //! The session's newest page arrived.
    bool noteSessionNewestPageArrived(const SessionInfo& session);
    //! The sessions (index, type) whose newest page has not arrived yet.
    QSet<QPair<qint64, qint8>> queryPendingSessions();
    //! Whether the session's last page brought fewer messages than it asked for.
    bool noteSessionShortPage(const SessionInfo& session, bool isShort);
    bool querySessionShortPage(const SessionInfo& session);
    //! How many messages stored in the session's conversations, or in `topicId`, bear `time`
    //! to the millisecond: what a page asked from that millisecond on gives again.
    qint64 querySessionMessagesAt(const SessionInfo& session, qint64 topicId,
                                  const QDateTime& time);

    // ---- Messages of the tips screens

    //! Stores the message; its row id, 0 when it was not stored.
    qint64 insertTipsWithTips(const QEVMessage& message);
    QEVMessagePtr queryTipMessageWithMessageId(qint64 msgId);
    bool deleteTipMessageWithMsgId(qint64 msgId);

    // ---- Favourites

    //! Stores (or replaces by id) every favourite, all or nothing.
    bool insertFavoriteWithFavorites(const QList<std::shared_ptr<QEVFavorite>>& favorites);
    //! Newest id first; cursor 0 starts at the newest, else the favourites older than it.
    QList<std::shared_ptr<QEVFavorite>> queryFavoriteWithFavoriteID(qint64 cursor, qint64 limit);
    bool deleteFavoriteWithFavoriteID(qint64 favoriteId);

private:
    //! The rows of contact_table and of the three info tables of the members that `members`, a
    //! sub-query bound to one id, names.
    MemberContactRows queryMemberContacts(const char* members, qint64 id);
    qint64 countMembers(const char* owner, const char* members, qint64 id);
    //! Writes every item in one transaction; false (and nothing written) when one write failed.
    template <typename List, typename Write>
    bool writeAll(const List& items, Write&& write)
    {
        if (!m_db)
            return false;
        Transaction t(*this);
        for (const auto& item : items) {
            if (!write(item))
                return false;
        }
        return t.commit();
    }
    QEVSQLiteHandler();
    //! Opens the file of the user database and makes its schema; the failure when it could not.
    std::optional<Failure> openUserDB(qint64 userId);
    //! The opening of the user database at `path` failed with SQLite's `code` and `message`:
    //! why, judged by the file's pages when SQLite called it damaged.
    Failure openingFailed(const QString& path, int code, const QString& message);
    //! The open user database tells the store's watch, once, of damage a statement meets.
    void listenForDamage();
    //! Moves a damaged user database (with its log) aside; the new name, empty when it could
    //! not be moved.
    static QString setAside(const QString& path, qint64 userId);
    bool createTables();
    bool createIndexes();
    QList<std::shared_ptr<QEVForumTopic>> readTopics(const char* sql, qint64 a, qint64 b,
                                                     qint64 c, int args);
    void completeTopic(QEVForumTopic& topic);
    //! A board topic's pictures and thumbnails, pairwise, in insertion order.
    void readImages(qint64 topicId, QStringList& images, QStringList& thumbs);
    //! The same read for any picture table: `sql` selects address and thumbnail by owner id.
    void readPictures(const char* sql, qint64 ownerId, QStringList& images, QStringList& thumbs);
    bool insertMasterMessage(const char* sql, const QEVMasterMessage& message);
    bool insertMasterMessages(const char* sql, const QList<std::shared_ptr<QEVMasterMessage>>& l);
    QList<std::shared_ptr<QEVMasterMessage>> readMasterMessages(const char* sql, qint64 a,
                                                                qint64 b, int args);
    QList<std::shared_ptr<QEVNotice>> readCommentNotices(const char* sql, const QDateTime& date,
                                                         qint64 replyId, int limit, int args);

    QList<QEVMessagePtr> readMessages(const char* sql, qint64 a, qint64 b, int args,
                                      bool* failed = nullptr);

    //! The store's own thread, made with its first use.
    QThreadPool& backgroundQueue();
    //! Queues a sync of the user database's log on the store's thread unless one is queued that
    //! has not begun.
    void syncSoon();
    //! A sync of `generation` has returned (`synced`: the log is on disk up to every wait for the
    //! disk numbered `covered` or lower).
    void diskSynced(quint64 generation, quint64 covered, bool synced);
    //! That sync's copy of the log back into the file is over.
    void logCopied(quint64 generation);
    //! The waits for the disk and what is known synced; forgotten with the user database.
    void forgetDiskWaits();
    //! Has the store's thread close its connection to the user database just closed, after what
    //! it still does for it.
    void closeThreadConnection();
    struct DiskWaits;
    //! On the store's thread: its connection to the database of `generation`, opened when it has
    //! none to it yet; nullptr when it cannot be opened.
    static QEVSQLiteDatabase* threadConnection(DiskWaits& waits, const QString& path,
                                               quint64 generation);
    //! Runs `f` with the store on the main thread, unless the store that asked is gone or another
    //! user database was opened meanwhile.
    template <typename F>
    static void backOnMainThread(const std::weak_ptr<DiskWaits>& asker, quint64 generation, F f);

    std::unique_ptr<QEVSQLiteDatabase> m_db;
    //! Raised whenever a user database is opened or closed.
    quint64 m_userDBGeneration = 0;
    //! Shared with the syncs on the store's thread.
    std::shared_ptr<DiskWaits> m_diskWaits;
    std::unique_ptr<QThreadPool> m_syncQueue;
    std::function<bool(qint64)> m_isHeldAsFriend;
    //! The account whose database is open.
    qint64 m_userId = 0;
    Failure m_openFailure = Failure::None;
    //! SQLite's code and words for the last failed opening.
    int m_openFailureCode = 0;
    QString m_openFailureMessage;
    QString m_setAsideFile;
    //! The file whose schema was found unreadable, as it was then: opened again only once
    //! something changed it.
    std::optional<QEVStorePageCheck::FileState> m_unreadableFile;
    //! topic_table of the open file hands out ids that were never used before.
    bool m_topicIdsAutoIncrement = false;
    std::unique_ptr<QEVSQLiteDatabase> m_publicDB;
};
