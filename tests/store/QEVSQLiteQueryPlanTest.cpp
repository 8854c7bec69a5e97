// The hot statements of a large school find their rows through indexes, never by scanning the
// big tables.
#include "StoreTestFixture.h"

#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "entity/SessionInfo.h"
#include "support/LargeSchoolFixture.h"

#include <QRegularExpression>

using Record = QEVSQLiteHandler::ContactRecord;

namespace {

using falen::test::LargeSchoolFixture;

// Names are compared whole with the one a plan prints after SCAN, so a table absent from this list
// may be scanned without failing the test. commentNotice is left out because its own rule further
// down permits one kind of scan.
const QStringList kBigTables = {
    QStringLiteral("message_table"),       QStringLiteral("message_state_table"),
    QStringLiteral("contact_table"),       QStringLiteral("teacher_info_table"),
    QStringLiteral("parent_info_table"),   QStringLiteral("pubaccount_info_table"),
    QStringLiteral("group_member_table"),  QStringLiteral("class_member_table"),
    QStringLiteral("school_member_table"), QStringLiteral("topic_receiver_table"),
    QStringLiteral("topic"),               QStringLiteral("comment"),
    QStringLiteral("image"),               QStringLiteral("tb_like"),
    QStringLiteral("message_sync_session_table"),
};

// Runs the store's operations so that their SQL collects in the statement cache, then asks SQLite
// for the plan of each cached statement. Most query results are ignored, as only the SQL matters.
// A new hot operation has to be called here before the cache is listed, or its plan is not
// checked.
TEST_F(StoreTest, HotStatementsUseIndexesOnTheBigTables)
{
    const LargeSchoolFixture school =
        falen::test::generateLargeSchool(store(), falen::test::LargeSchoolSize::small());
    ASSERT_NE(school.bigTopicId, 0);
    // A fresh open: the statement cache then holds only what the operations below use.
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));

    // Conversation list with the newest messages and their states.
    const QEVSQLiteResult topics = store().queryAllTopic();
    for (int i = 0; i < topics.size(); ++i) {
        const qint64 id = topics.int64(i, QStringLiteral("topic_id"));
        const QList<QEVMessagePtr> newest = store().queryMessagePageWithTopicIdAndStates(id, 0);
        // The second page starts from the last message of the first, so an empty conversation has
        // none to ask for. Asking for both gets the SQL of the first page (position 0) and of a
        // later one into the cache.
        if (!newest.isEmpty())
            store().queryMessagePageWithTopicIdAndStates(id, newest.last()->msgId);
        store().queryReceiverWithTopicId(id);
    }
    // A first synchronisation files each cloud session's page under its conversation.
    SessionInfo session;
    session.sessionIndex = 3;
    session.topicId = school.bigTopicId;
    ASSERT_TRUE(store().updateMessageSyncSessionWithSessionInfo(session));
    // A full contact download, first time and again.
    const auto contacts = falen::test::largeSchoolDownload(school.size.contacts);
    ASSERT_TRUE(falen::test::storeContactDownload(store(), contacts));
    // The second run finds the contacts already stored, so statements used only for existing rows
    // are cached too.
    ASSERT_TRUE(falen::test::storeContactDownload(store(), contacts));
    store().queryContactRecord(Record::Contact, LargeSchoolFixture::kFirstContactId);
    store().queryContactRecord(Record::ContactByServerId, 9000000);
    store().queryContactRecord(Record::TeacherInfo, LargeSchoolFixture::kFirstContactId);
    store().queryContactRecord(Record::ParentInfo, LargeSchoolFixture::kFirstContactId + 10);
    store().queryContactRecord(Record::PublicAccountInfo, LargeSchoolFixture::kFirstContactId + 49);
    ASSERT_TRUE(store().insertGroupMemberWithGroupId(3, QList<qint64>{1, 2}));
    ASSERT_TRUE(store().insertClassMemberWithClassId(700000, 5));
    ASSERT_TRUE(store().insertSchoolMemberWithSchoolId(8, QList<qint64>{1}));
    store().queryContactRecord(Record::GroupMember, 1);
    // Only the member is given, not the group: an index that begins with the group would not lead
    // to these rows.
    ASSERT_TRUE(store().deleteGroupMemberwithContactId(2));
    ASSERT_TRUE(store().deleteTopicReceiverInfoWithReceiverId(2));
    // Received messages, a class message acknowledged to its receivers, delivery reports.
    auto sent = std::make_shared<QEVMessage>();
    sent->mTopicId = school.bigTopicId;
    for (int r = 0; r < 5; ++r)
        sent->mReceivers.append({0, 0, LargeSchoolFixture::kFirstContactId + r, 0});
    // The calls below find the message by sent->msgId, which this test does not set itself, so the
    // insert has to come before them.
    ASSERT_TRUE(store().insertMessagesWithMessages({sent}));
    ASSERT_TRUE(store().updateMessageStatesWithMessage(*sent));
    ASSERT_TRUE(store().updateMessageWithMsgState(6, 0, sent->msgId));
    ASSERT_TRUE(store().updateMessageWithMsgState(4, 900000001));
    store().queryMessageStateWithMsgId(sent->msgId);
    // Called with and without the user id, since the two forms can search on different columns and
    // so need separate plans.
    store().queryMessageWithOriginateId(800000001, LargeSchoolFixture::kOwnUserId);
    store().queryMessageWithOriginateId(800000001);
    ASSERT_TRUE(store().updateMessageWithMsgId(sent->msgId, 5, QStringLiteral("x"), QDateTime()));
    // Clearing the big conversation.
    ASSERT_TRUE(store().deleteMessagesWithTopicId(school.bigTopicId));
    // Class boards.
    using Of = QEVSQLiteHandler::TopicsOf;
    using Range = QEVSQLiteHandler::TopicRange;
    const qint64 author = LargeSchoolFixture::kFirstContactId;
    // Each of the two kinds of list is read with all three ranges, six calls in all: a good plan
    // for one combination proves nothing about another.
    store().queryTopics(Of::Forum, 600000, Range::newest(10));
    store().queryTopics(Of::Forum, 600000, Range::below(1000020, 10));
    store().queryTopics(Of::Forum, 600000, Range::between(1000020, 1000000));
    store().queryTopics(Of::Author, author, Range::newest(10));
    store().queryTopics(Of::Author, author, Range::below(1000020, 10));
    store().queryTopics(Of::Author, author, Range::between(1000020, 1000000));
    store().queryForumIdWithTopicId(1000001);
    ASSERT_TRUE(store().deleteForumTopicWithId(1000002));
    // Writing on a board: comments, likes and whole topics replaced.
    const auto full = store().queryTopicWithId(1000003);
    ASSERT_TRUE(full);
    ASSERT_TRUE(store().insertIntoTopicWithTopic(*full));
    ASSERT_TRUE(store().deleteCommentWithId(10000030));
    // first() needs a list that is not empty, so the generated topic 1000003 must carry at least
    // one like.
    ASSERT_TRUE(store().insertLikeWithLike(*full->likes.first()));
    ASSERT_TRUE(store().deleteLikeWithLike(*full->likes.first()));
    // Board notices: the unread list, a board's count and clears, the pages of the full list.
    QEVNotice notice;
    notice.forumID = 600000;
    notice.topicID = 1000004;
    notice.replyID = 77;
    notice.date = QDateTime::fromSecsSinceEpoch(1700000000);
    ASSERT_TRUE(store().insertCommentNoticeWithNotice(notice));
    store().queryUnReadCommentNotices();
    store().queryCommentUnReadNoticesCountWithForumId(600000);
    store().queryCommentNoticesWithLimit(10);
    // The next page is asked for by date and reply id together, here those of the notice just
    // stored.
    store().queryCommentNoticesBefore(notice.date, notice.replyID, 10);
    ASSERT_TRUE(store().clearCommentNoticeAsReadWithForumId(600000));
    ASSERT_TRUE(store().clearTopicNoticeAsReadWithForumId(600000));

    const QStringList statements = store().db()->cachedStatements();
    // With an empty cache the loop below would check nothing and still pass.
    ASSERT_GT(statements.size(), 30);
    // Matches "SCAN topic" and also "SCAN topic USING INDEX ...", capturing "topic" both times, so
    // walking a whole index of a big table fails as well. "SEARCH topic USING INDEX ..." does not
    // match.
    const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
    for (const QString& sql : statements) {
        const QStringList plan = store().db()->queryPlan(sql);
        for (const QString& line : plan) {
            // A plan that is only an error contains no SCAN and would otherwise pass.
            EXPECT_FALSE(line.startsWith(QStringLiteral("ERROR"))) << line.toStdString();
            const QRegularExpressionMatch m = scan.match(line);
            EXPECT_FALSE(m.hasMatch() && kBigTables.contains(m.captured(1)))
                << sql.toStdString() << "\n  " << plan.join(QStringLiteral("\n  ")).toStdString();
        }
        // Notices are read in pages and by board: through an index, in its order.
        if (sql.contains(QStringLiteral("commentNotice"))
            && !sql.startsWith(QStringLiteral("replace"))) {
            const QString joined = plan.join(QLatin1Char(' '));
            // SQLite names a temporary B-tree when it has to sort rows itself, which means reading
            // all the matching ones before the first can be returned.
            EXPECT_FALSE(joined.contains(QStringLiteral("TEMP B-TREE"))) << sql.toStdString();
            // "SCAN commentNotice USING INDEX ..." is accepted, since walking an index in order
            // can stop at the page's limit; a bare "SCAN commentNotice" is refused.
            EXPECT_FALSE(QRegularExpression(QStringLiteral("SCAN commentNotice(?! USING)"))
                             .match(joined)
                             .hasMatch())
                << sql.toStdString() << "\n  " << joined.toStdString();
        }
        // Page statements are recognised by this exact text, spelling included, so it must change
        // together with the store's SQL.
        if (sql.contains(QStringLiteral("order by message_recive_time desc"))) {
            const QString joined = plan.join(QLatin1Char(' '));
            EXPECT_TRUE(joined.contains(QStringLiteral("idx_message_page")))
                << joined.toStdString();
            EXPECT_FALSE(joined.contains(QStringLiteral("TEMP B-TREE"))) << joined.toStdString();
            // A page's rows come from the index alone: a row's columns after a long text lie at
            // the end of its chain of pages.
            if (sql.startsWith(QStringLiteral("select message_id, message_originate_id"))) {
                // COVERING disappears from the plan as soon as the statement reads a column that
                // idx_message_page lacks; a column added to the select has to be added to the
                // index too.
                EXPECT_TRUE(joined.contains(QStringLiteral("COVERING INDEX idx_message_page")))
                    << sql.toStdString() << "\n  " << joined.toStdString();
            }
        }
    }
    // A lookup with a known answer shows that plans really come back in the wording the checks
    // above rely on; otherwise a SCAN could go unnoticed.
    EXPECT_TRUE(store()
                    .db()
                    ->queryPlan(QStringLiteral("select * from contact_table where contact_id = ?"))
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("SEARCH contact_table USING INDEX")));
}

} // namespace
