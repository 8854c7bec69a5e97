#pragma once

#include "foundation/QEVParentClassInfo.h"
#include "foundation/QEVTeachInfo.h"
#include "store/QEVSQLiteResult.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QEVSQLiteDatabase;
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
    //! Closes the open user database, opens the one of userId and brings its tables and indexes
    //! up to date. False when the file cannot be opened or its schema cannot be created.
    bool setUserDBWithUserId(qint64 userId);
    void releaseUserDB();
    //! The open user database or nullptr.
    QEVSQLiteDatabase* db() const { return m_db.get(); }
    //! "<Users>/<userId>.sqlite".
    static QString userDatabasePath(qint64 userId);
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

    //! Stores the topic with its comments, likes and pictures; earlier rows not in it stay.
    bool insertIntoTopicWithTopic(const QEVForumTopic& topic);
    std::shared_ptr<QEVForumTopic> queryTopicWithId(qint64 topicId);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithForumId(qint64 forumId, int limit);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithMinId(qint64 minId, qint64 forumId,
                                                               int limit);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithMaxId(qint64 maxId, qint64 minId,
                                                               qint64 forumId);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithAuthor(qint64 author, int limit);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithMinIdAuthor(qint64 minId, qint64 author,
                                                                     int limit);
    QList<std::shared_ptr<QEVForumTopic>> queryTopicsWithMaxIdAuthor(qint64 maxId, qint64 minId,
                                                                     qint64 author);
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
    QList<std::shared_ptr<QEVNotice>> queryCommentNoticesWithMinDate(const QDateTime& date,
                                                                     int limit);
    int queryCommentUnReadNoticesCountWithForumId(qint64 forumId);
    bool markCommentNoticesAsRead();
    bool clearCommentNoticeAsReadWithForumId(qint64 forumId);
    bool clearAllCommentNotices();
    bool deleteCommentNoticeWithTopicId(qint64 topicId);

    // ---- Administrator notices (sent by the user, and received)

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

    // ---- Photo-answer history

    //! One partner history record (a JSON object) per entry; all or nothing.
    bool insertImageSearchWithSearchIds(const QJsonArray& records);
    bool insertImageSearchWithMENLIOAnswerModel(const QEVMNLIOAnswerModel& model);
    //! The 10 newest entries.
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> queryAllImageSearchHistory();
    //! The next 10 entries with an id below minId.
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> queryAllImageSearchHistoryWithMinId(qint64 minId);

    // ---- Favourites

    //! Stores (or replaces by id) every favourite, all or nothing.
    bool insertFavoriteWithFavorites(const QList<std::shared_ptr<QEVFavorite>>& favorites);
    //! Newest id first; cursor 0 starts at the newest, else the favourites older than it.
    QList<std::shared_ptr<QEVFavorite>> queryFavoriteWithFavoriteID(qint64 cursor, qint64 limit);
    bool deleteFavoriteWithFavoriteID(qint64 favoriteId);

private:
    QEVSQLiteHandler();
    bool createTables();
    bool createIndexes();
    QList<std::shared_ptr<QEVForumTopic>> readTopics(const char* sql, qint64 a, qint64 b,
                                                     qint64 c, int args);
    void completeTopic(QEVForumTopic& topic);
    bool insertMasterMessage(const char* sql, const QEVMasterMessage& message);
    bool insertMasterMessages(const char* sql, const QList<std::shared_ptr<QEVMasterMessage>>& l);
    QList<std::shared_ptr<QEVMasterMessage>> readMasterMessages(const char* sql, qint64 a,
                                                                qint64 b, int args);
    QList<std::shared_ptr<QEVNotice>> readCommentNotices(const char* sql, const QDateTime& date,
                                                         int limit, int args);

    std::unique_ptr<QEVSQLiteDatabase> m_db;
    std::unique_ptr<QEVSQLiteDatabase> m_publicDB;
};
