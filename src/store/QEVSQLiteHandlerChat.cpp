// Chat tables: conversations, messages with their delivery states, cloud-history sessions, the
// time of the last message and the messages of the tips screens.
#include "store/QEVSQLiteHandler.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVSafeDictionary.h"
#include "store/QEVSQLiteDatabase.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using Row = QEVSQLiteDatabase::Row;

namespace {

// Positions of the message_table columns, looked up once per query.
struct MessageColumns {
    // Columns are found by name, so the order of the select list is free, but a query that uses
    // this struct must select each of the nine columns named here. The content is not among them:
    // readMessages fetches it in a second step.
    explicit MessageColumns(const Row& r)
        : id(r.column("message_id"))
        , originate(r.column("message_originate_id"))
        , sender(r.column("message_sender_id"))
        , topic(r.column("message_topic_id"))
        , type(r.column("message_content_type"))
        , time(r.column("message_recive_time"))
        , audio(r.column("message_audio_len"))
        , reply(r.column("message_reply_state"))
        , replyContent(r.column("message_reply_content"))
    {
    }
    int id, originate, sender, topic, type, time, audio, reply, replyContent;

    // Fills a fresh message from the row the columns were looked up in, or a later row of the same
    // query. mContent and mReceivers stay as the constructor leaves them; the caller adds them
    // from their own reads.
    QEVMessagePtr read(const Row& r) const
    {
        auto m = std::make_shared<QEVMessage>();
        m->msgId = r.int64(id);
        m->setMOriginateMessageID(r.int64(originate));
        m->mSenderId = r.int64(sender);
        m->mTopicId = r.int64(topic);
        m->mType = quint64(r.int64(type));
        m->mRecvTime = r.date(time);
        m->length = r.int32(audio);
        m->reply = r.int64(reply);
        m->replyContent = r.text(replyContent);
        return m;
    }
};

// Takes column positions, not names, so two queries with different select lists could share it.
// The value of message_terminate_id ends up in sessionID; insertMessagesWithMessages and
// updateMessageStatesWithMessage write it back from there.
QEVMessageRecevier receiverFromRow(const Row& r, int id, int terminate, int user, int state)
{
    QEVMessageRecevier out;
    out.msgId = r.int64(id);
    out.sessionID = r.int64(terminate);
    out.receiverId = r.int64(user);
    out.msgState = r.int64(state);
    return out;
}

// The content a tips message is stored with: performance messages keep only the "content" text
// of their JSON, and nothing when it is not JSON.
QString tipsContent(const QEVMessage& m)
{
    // The content of other session types is stored unchanged, JSON or not.
    if (!SessionType::isPerformance(m.sessionType))
        return m.mContent;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m.mContent.toUtf8(), &error);
    // JSON that parses but is an array is refused like broken JSON: the text is looked up by key,
    // which needs an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QString();
    const QString text = stringValueForKey(doc.object(), QStringLiteral("content"));
    // A null text is turned into an empty one, so a valid object without a usable "content" stays
    // distinct from input that was no JSON object, for which the function returns a null string.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// A conversation's messages newest first: by time, then by the server's id, then by the local
// id (QEVMessage::isBefore in reverse). idx_message_page holds the rows in this order, so
// a page is read from where it starts, however deep that is.
#define NEWEST_FIRST                                                                              \
    " order by message_recive_time desc, message_originate_id desc, message_id desc"
// The newest page of a conversation (bound: the conversation).
#define NEWEST_PAGE "message_topic_id = ?" NEWEST_FIRST " limit 10"
// The page right before a stored message (bound: the conversation, the message's local id).
// Compared by position, not by count: rows added or removed newer than the message move
// nothing, and the read starts at the message instead of walking every newer row.
#define OLDER_PAGE                                                                                \
    "message_topic_id = ? and (message_recive_time, message_originate_id, message_id) < "        \
    "(select message_recive_time, message_originate_id, message_id from message_table "          \
    "where message_id = ?)" NEWEST_FIRST " limit 10"

// Every column of message_table but the content, which readMessages reads apart. A page of a
// conversation finds them all in idx_message_page, without going to the rows: a row's columns
// after a text of megabytes lie at the end of its chain of pages.
#define MESSAGE_COLUMNS                                                                           \
    "select message_id, message_originate_id, message_sender_id, message_topic_id, "             \
    "message_content_type, message_recive_time, message_audio_len, message_reply_state, "        \
    "message_reply_content from message_table "

// ---- Conversations

QEVSQLiteResult QEVSQLiteHandler::queryAllTopic()
{
    // There is no order by, so a caller must not rely on the order of the rows;
    // queryTopicsInListOrder and queryTopicsAfterId give a fixed one.
    return QEVSQLiteResult::read(m_db.get(), "select * from topic_table");
}

// Pinned conversations come first, then those with the latest activity. A conversation without a
// last message counts with its creation time: created at 10:00, it stands below one whose last
// message came at 11:00 and above one from 09:00. Equal times are settled by the lower topic_id,
// so the order is the same on each read.
QEVSQLiteResult QEVSQLiteHandler::queryTopicsInListOrder(int limit)
{
    // Read from the start of idx_topic_list_order: the order by is its own.
    return QEVSQLiteResult::read(m_db.get(),
                                 "select * from topic_table order by topic_is_top desc, "
                                 "coalesce(topic_last_message_time, topic_create_time) desc, "
                                 "topic_id limit ?",
                                 limit);
}

// Walks the table in batches: the caller passes the last id it received. With ids 3, 7 and 9 and a
// limit of 2, the first call after 0 gives 3 and 7, and the call after 7 gives 9. Since the
// position is an id and not a count, deleting conversations between two calls skips none of the
// others.
QEVSQLiteResult QEVSQLiteHandler::queryTopicsAfterId(qint64 afterId, int limit)
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select * from topic_table where topic_id > ? order by topic_id "
                                 "limit ?",
                                 afterId, limit);
}

// Picks the conversations without a stored name, whether null or empty, and in addition those of
// the two Multi types even when they have one. The rows carry just the id and the name, not the
// full set of columns other topic queries return.
QEVSQLiteResult QEVSQLiteHandler::queryTopicTitlesFromAddressBook()
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select topic_id, topic_name from topic_table where topic_name "
                                 "is null or topic_name = '' or topic_receiver_type in (?, ?)",
                                 TopicReceiverType::MultiContact, TopicReceiverType::MultiGroup);
}

// Adds up the unread counts of the five receiver types listed; a conversation of another type does
// not count. The coalesce is needed because a sum over no rows is NULL in SQL. Without a database
// the total is 0 too, so the result cannot tell that case from "nothing unread".
qint64 QEVSQLiteHandler::queryTopicUnreadTotal()
{
    qint64 total = 0;
    if (m_db)
        m_db->select("select coalesce(sum(topic_unread_count), 0) from topic_table "
                     "where topic_unread_count != 0 and topic_receiver_type in (?, ?, ?, ?, ?)",
                     [&](const Row& r) { total = r.int64(0); },
                     TopicReceiverType::ClassGroup, TopicReceiverType::CustomGroup,
                     TopicReceiverType::Contact, TopicReceiverType::MultiContact,
                     TopicReceiverType::MultiGroup);
    return total;
}

// If several conversations share the receiver and its type, the one with the lowest id is
// returned, so repeated calls agree on the same conversation.
QEVSQLiteResult QEVSQLiteHandler::queryTopicWithReceiverId(qint64 receiverId, qint16 receiverType)
{
    return QEVSQLiteResult::read(m_db.get(),
                                 "select * from topic_table where topic_receiver_id = ? and "
                                 "topic_receiver_type = ? order by topic_id limit 1",
                                 receiverId, receiverType);
}

// The result stays empty when no conversation has this id, and also when there is no database or
// the select brings no row because it failed. A caller cannot tell these cases apart.
std::optional<QPair<qint64, qint16>> QEVSQLiteHandler::queryTopicReceiverWithTopicId(qint64 topicId)
{
    std::optional<QPair<qint64, qint16>> receiver;
    if (m_db)
        m_db->select("select topic_receiver_id, topic_receiver_type from topic_table where "
                     "topic_id = ?",
                     [&](const Row& r) { receiver = qMakePair(r.int64(0), qint16(r.int64(1))); },
                     topicId);
    return receiver;
}

// Returns the id of the new conversation, or nothing on failure. When ids are not
// auto-incremented, the id is worked out inside the insert itself, so no other writer can slip in
// between. If the highest topic id is 4, a leftover message names 7 and a session names 5, the new
// id is 8; with the three tables empty it is 1.
std::optional<qint64> QEVSQLiteHandler::insertTopicWithTopic(const QEVTopic& topic)
{
    if (!m_db)
        return std::nullopt;
    // Here the insert leaves topic_id out and the table assigns it: an auto-incremented key in
    // SQLite is not handed out a second time, so the search for the highest id still in use is not
    // needed.
    if (m_topicIdsAutoIncrement)
        return m_db->insert("insert into topic_table( topic_name , topic_receiver_id , "
                            "topic_receiver_type, topic_create_time ) values (?,?,?,?)",
                            topic.mTopicTilte, topic.mReceiverId, topic.mReceiverType,
                            topic.mCreateTime);
    // A plain row id would give the id of a deleted last conversation to the next one; messages
    // and sessions an earlier version left under that id would then show up in it. The new id
    // lies past every id any row still names.
    return m_db->insert(
        "insert into topic_table(topic_id, topic_name, topic_receiver_id, topic_receiver_type, "
        "topic_create_time) values ((select max(coalesce((select max(topic_id) from topic_table), "
        "0), coalesce((select max(message_topic_id) from message_table), 0), "
        "coalesce((select max(message_sync_session_topic_id) from message_sync_session_table), "
        "0)) + 1), ?,?,?,?)",
        topic.mTopicTilte, topic.mReceiverId, topic.mReceiverType, topic.mCreateTime);
}

// In SQL an update that matches no row is no error, so true says that the statement ran, not that
// the conversation exists. The same holds for the other updates and deletes below that return the
// result of run.
bool QEVSQLiteHandler::updateTopicWithName(const QString& name, qint64 topicId)
{
    return m_db
        && m_db->run("update topic_table set topic_name = ? where topic_id = ?", name, topicId);
}

// The count replaces the stored one; it is not added to it. queryTopicUnreadTotal sums these
// values.
bool QEVSQLiteHandler::updateTopicWithUnReadCount(qint32 count, qint64 topicId)
{
    return m_db
        && m_db->run("update topic_table set topic_unread_count = ? where topic_id = ?", count,
                     topicId);
}

// The flag is the first sort key of queryTopicsInListOrder, so changing it moves the conversation
// between the two groups of the list.
bool QEVSQLiteHandler::updateTopicWithIsTop(bool isTop, qint64 topicId)
{
    return m_db
        && m_db->run("update topic_table set topic_is_top = ? where topic_id = ?", isTop, topicId);
}

// This overload points the conversation at another receiver as well as renaming it. The id stays,
// and with it the messages that refer to the conversation through message_topic_id.
bool QEVSQLiteHandler::updateTopicWithName(const QString& name, qint64 receiverId,
                                           qint8 receiverType, qint64 topicId)
{
    return m_db
        && m_db->run("update topic_table set topic_name = ?, topic_receiver_id = ?, "
                     "topic_receiver_type = ? where topic_id = ?",
                     name, receiverId, receiverType, topicId);
}

// The statement names topic_table alone. Receivers and messages have their own calls,
// deleteTopicReceiverInfoWithTopicId and deleteMessagesWithTopicId. Rows that still carry the id
// are the reason insertTopicWithTopic looks beyond topic_table when it chooses a new one.
bool QEVSQLiteHandler::deleteTopicWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from topic_table where topic_id = ?", topicId);
}

// Adds one receiver per call: a conversation with three receivers takes three calls and has three
// rows.
bool QEVSQLiteHandler::insertTopicReceiverInfoWithTopicId(qint64 topicId, qint64 receiverId)
{
    return m_db
        && m_db->run("insert into topic_receiver_table(topic_id , topic_receiver_uid ) "
                        "values (?, ?)",
                        topicId, receiverId);
}

bool QEVSQLiteHandler::deleteTopicReceiverInfoWithTopicId(qint64 topicId)
{
    return m_db && m_db->run("delete from topic_receiver_table where topic_id = ?", topicId);
}

// Goes by the receiver, not the conversation, and so takes them out of each conversation they are
// listed in.
bool QEVSQLiteHandler::deleteTopicReceiverInfoWithReceiverId(qint64 receiverId)
{
    return m_db
        && m_db->run("delete from topic_receiver_table where topic_receiver_uid = ?", receiverId);
}

// The ids come in no promised order. An empty list can mean no receivers, no database or a failed
// read.
QList<qint64> QEVSQLiteHandler::queryReceiverWithTopicId(qint64 topicId)
{
    QList<qint64> out;
    if (m_db)
        m_db->select("select topic_receiver_uid from topic_receiver_table where topic_id = ?",
                     [&](const Row& r) { out << r.int64(0); }, topicId);
    return out;
}

// ---- Messages

std::optional<qint64> QEVSQLiteHandler::insertMessageWithMessage(const QEVMessage& m, bool* held)
{
    // Cleared before the database is checked, so the caller finds a defined value on the early
    // return as well.
    if (held)
        *held = false;
    if (!m_db)
        return std::nullopt;
    return insertMessageRow(*m_db, m, held);
}

// A message counts as held when both its originate id and its sender match a stored row. With
// (500, sender 7) stored, a second (500, 7) is not inserted, while (500, 8) is. Originate id 0
// skips the check: messages the server has not numbered yet share it, and two of them from one
// sender are two messages. An empty result with held set to true means a duplicate, with held
// false a failed write.
std::optional<qint64> QEVSQLiteHandler::insertMessageRow(QEVSQLiteDatabase& db,
                                                         const QEVMessage& m, bool* held)
{
    if (held)
        *held = false;
    // The check and the insert are one statement: the writer's lock covers both, whoever else
    // writes the file.
    const std::optional<qint64> id = db.insert(
        "insert into message_table (message_originate_id, message_sender_id, "
        "message_topic_id, message_content, message_content_type, message_recive_time, "
        "message_audio_len, message_reply_state, message_reply_content) "
        "select ?1,?2,?3,?4,?5,?6,?7,?8,?9 where ?1 = 0 or not exists (select 1 from "
        "message_table where message_originate_id = ?1 and message_sender_id = ?2)",
        m.mOriginateMessageID(), m.mSenderId, m.mTopicId, m.mContent, m.mType, m.mRecvTime,
        m.length, m.reply, m.replyContent);
    // An insert from a select that yields no row succeeds and changes nothing. The id returned
    // then does not belong to this message, so it must be dropped; the change count is what tells
    // the two cases apart, and it has to be read before another statement runs.
    if (id && db.lastChanges() == 0) {
        if (held)
            *held = true;
        return std::nullopt;
    }
    return id;
}

// Uses the same pair as the check in insertMessageRow. Originate id 0 is answered with false
// without a query, since it marks messages without a server id and identifies none of them.
bool QEVSQLiteHandler::holdsMessage(qint64 originateId, qint64 senderId)
{
    bool found = false;
    if (m_db && originateId != 0)
        m_db->select("select 1 from message_table where message_originate_id = ? and "
                     "message_sender_id = ? limit 1",
                     [&](const Row&) { found = true; }, originateId, senderId);
    return found;
}

// Stores the messages with their delivery states as one unit; null entries are skipped. A message
// that is already held gives no id and so ends the batch like a failed write: if the second of
// three is a duplicate, the first is not kept either and the call returns false.
bool QEVSQLiteHandler::insertMessagesWithMessages(const QList<QEVMessagePtr>& messages)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    // New ids are kept aside here, because the messages belong to the caller and must stay
    // untouched while the batch can still fail.
    QList<std::pair<QEVMessagePtr, qint64>> stored;
    for (const QEVMessagePtr& m : messages) {
        if (!m)
            continue;
        const std::optional<qint64> id = insertMessageWithMessage(*m);
        if (!id)
            return false;
        // The states are written under the id just returned; the msgId inside each receiver is set
        // only after the commit and must not be used here.
        for (const QEVMessageRecevier& r : m->mReceivers) {
            if (!insertMessageStateWithMsgId(*id, r.sessionID, r.receiverId, qint32(r.msgState)))
                return false;
        }
        stored.append({m, *id});
    }
    if (!t.commit())
        return false;
    // Ids are handed out only once the rows are really there.
    for (auto& [m, id] : stored) {
        m->msgId = id;
        for (QEVMessageRecevier& r : m->mReceivers)
            r.msgId = id;
    }
    return true;
}

// SQLite keeps this value per connection and changes it with each successful insert, whatever the
// table. After storing a message and its states it no longer names the message; use the id the
// insert method returns instead.
qint64 QEVSQLiteHandler::queryLastInsertRowID() const
{
    return m_db ? m_db->lastInsertRowId() : 0;
}

// Runs a query built on MESSAGE_COLUMNS and then fetches each message's content by its id. The
// args count says how many values to bind: with 1, b is ignored; with 2, a and b go to the
// placeholders in that order. The failed flag can be set although messages are returned: it is
// also true when some of them had to be left out.
QList<QEVMessagePtr> QEVSQLiteHandler::readMessages(const char* sql, qint64 a, qint64 b, int args,
                                                    bool* failed)
{
    QList<QEVMessagePtr> out;
    if (failed)
        *failed = !m_db;
    if (!m_db)
        return out;
    // Positions can be looked up only from a row, so this waits for the first one; a query without
    // rows never needs them.
    std::optional<MessageColumns> columns;
    // Remembers whether a long text was met, so that the mapped pages are released once at the end
    // and not after each message.
    bool longText = false;
    const auto collect = [&](const Row& r) {
        if (!columns)
            columns.emplace(r);
        out.append(columns->read(r));
        longText = longText || out.last()->isContentCut();
    };
    // One snapshot for the rows and their contents.
    Transaction snapshot(*this);
    // The number of bound values has to match the placeholders in the sql, hence the two calls.
    const bool selected = args == 1 ? m_db->select(sql, collect, a) : m_db->select(sql, collect, a, b);
    // Overwrites the value set at the start. A failed select does not end the method: rows
    // collected before the failure still get their content and are returned.
    if (failed)
        *failed = !selected;
    // A row whose content lies on a damaged page is left out: drawn, it would be an empty
    // bubble that looks like a message.
    QSet<qint64> unreadable;
    for (const QEVMessagePtr& m : out) {
        // A long text is decoded only as far as a message holds of it (every character of that
        // start takes 4 bytes at most): the rest stays in the store, unread.
        const qsizetype held = m->mType == MessageContentType::Text
            ? QEVMessage::kHeldTextLength * 4 + 4
            : -1;
        // Types other than Text pass -1 in place of a limit. For texts the limit leaves room
        // beyond what is held, so a longer text still decodes to more than the held length: if
        // that were 1000, 4004 bytes would be read, which is at least 1334 characters even at 3
        // bytes each.
        const QEVSQLiteDatabase::ValueStart start =
            m_db->readStart("message_table", "message_content", m->msgId, held);
        // Three outcomes follow: bytes are decoded directly, None is read again through a select
        // that can convert the value, and any other kind leaves read false, which marks the
        // message as unreadable.
        bool read = start.kind == QEVSQLiteDatabase::ValueStart::Kind::Bytes;
        if (read)
            m->mContent = QString::fromUtf8(start.bytes);
        else if (start.kind == QEVSQLiteDatabase::ValueStart::Kind::None)
            // NULL, or a number an earlier version stored.
            read = m_db->select("select message_content from message_table where message_id = ?",
                                [&](const Row& r) { m->mContent = r.text(0); }, m->msgId);
        if (!read) {
            // Only noted here; the list is being walked and must not lose elements until the loop
            // is over.
            unreadable.insert(m->msgId);
            continue;
        }
        // Needs the content in place, so it comes after both ways of reading it and before the
        // check whether the text was cut.
        m->holdStartOfText();
        longText = longText || m->isContentCut();
    }
    // The readable messages are still returned, so a page can be shorter than its limit without
    // being the last one. A caller that has to know passes failed.
    if (!unreadable.isEmpty()) {
        if (failed)
            *failed = true;
        qCDebug(lcFalen) << "store:" << unreadable.size()
                         << "messages cannot be read; they are left out";
        out.removeIf([&](const QEVMessagePtr& m) { return unreadable.contains(m->msgId); });
    }
    // Nothing was written, so the result is of no interest; the commit ends the snapshot before
    // the pages it was read through are released.
    snapshot.commit();
    // What a start of a long text was read through goes back to the system's file cache.
    if (longText)
        m_db->releaseMappedPages();
    return out;
}

// An olderThanMsgId of 0 asks for the newest page, another value for the ten messages right before
// that one. With messages 1 to 25 in time order, 0 gives 25 to 16, then 16 gives 15 to 6, 6 gives
// 5 to 1, and 1 gives an empty list. An id that is not stored gives an empty list too: its
// position is NULL, and a comparison with NULL matches nothing.
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessagePageWithTopicId(qint64 topicId,
                                                                qint64 olderThanMsgId)
{
    if (olderThanMsgId == 0)
        return readMessages(MESSAGE_COLUMNS "where " NEWEST_PAGE, topicId, 0, 1);
    return readMessages(MESSAGE_COLUMNS "where " OLDER_PAGE, topicId, olderThanMsgId,
                        2);
}

// Returns at most one message. When the content of the newest one cannot be read the list is
// empty; the next older message is not tried in its place.
QList<QEVMessagePtr> QEVSQLiteHandler::queryNewestMessageWithTopicId(qint64 topicId)
{
    return readMessages(MESSAGE_COLUMNS "where message_topic_id = ?" NEWEST_FIRST
                        " limit 1",
                        topicId, 0, 1);
}

// Adds the delivery states to a page with one more query for the whole page, not one per message.
// Messages without state rows keep an empty mReceivers.
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessagePageWithTopicIdAndStates(qint64 topicId,
                                                                         qint64 olderThanMsgId)
{
    QList<QEVMessagePtr> out = queryMessagePageWithTopicId(topicId, olderThanMsgId);
    // This return also covers a missing database, since readMessages gives an empty list then; the
    // selects below rely on it and use m_db unchecked.
    if (out.isEmpty())
        return out;
    // Holds plain pointers; the shared pointers in out keep the messages alive for as long as the
    // map is in use.
    QHash<qint64, QEVMessage*> byId;
    byId.reserve(out.size());
    for (const QEVMessagePtr& m : out)
        byId.insert(m->msgId, m.get());
    int id = -1, terminate = -1, user = -1, state = -1;
    const auto collect = [&](const Row& r) {
        // The positions follow the select list in STATES_OF. Whoever reorders that list has to
        // change these four numbers with it.
        if (id < 0) {
            id = 0;
            terminate = 1;
            user = 2;
            state = 3;
        }
        // The subselect finds the page again by itself, after the snapshot of the first read has
        // ended. It can therefore name a message that is not in out, such as one left out as
        // unreadable; its states are skipped.
        if (QEVMessage* m = byId.value(r.int64(id)))
            m->mReceivers.append(receiverFromRow(r, id, terminate, user, state));
    };
// The order and the limit sit inside the subselect, where they choose the ids of the page. They do
// not order the state rows, so the receivers of a message come in no promised order.
#define STATES_OF(page)                                                                           \
    "select message_id, message_terminate_id, message_receiver_user_id, message_state from "     \
    "message_state_table where message_id in (select message_id from message_table where " page \
    ")"
    // The choice must mirror queryMessagePageWithTopicId, with the same page conditions and bound
    // values; otherwise the states would belong to a different page.
    if (olderThanMsgId == 0)
        m_db->select(STATES_OF(NEWEST_PAGE), collect, topicId);
    else
        m_db->select(STATES_OF(OLDER_PAGE), collect, topicId, olderThanMsgId);
#undef STATES_OF
    return out;
}

// Loads the whole conversation, without limit and without a promised order. For display, the page
// queries above read far less.
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessageWithTopicId(qint64 topicId)
{
    return readMessages(MESSAGE_COLUMNS "where message_topic_id = ?", topicId, 0, 1);
}

// Passing failed lets the caller tell a message that does not exist (empty list, false) from one
// that could not be read (empty list, true).
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessageWithMsgId(qint64 msgId, bool* failed)
{
    return readMessages(MESSAGE_COLUMNS "where message_id = ?", msgId, 0, 1, failed);
}

// Gives the full content, where readMessages holds only the start of a long text. The result is
// empty when the message is not stored or there is no database.
std::optional<QString> QEVSQLiteHandler::queryMessageContentWithMsgId(qint64 msgId)
{
    std::optional<QString> content;
    if (!m_db)
        return content;
    m_db->select("select message_content from message_table where message_id = ?",
                 [&](const Row& r) { content = r.text(0); }, msgId);
    // A content longer than a message normally holds was read through many pages; they are given
    // back just as readMessages does after a long text.
    if (content && content->size() > QEVMessage::kHeldTextLength)
        m_db->releaseMappedPages();
    return content;
}

// Several messages can match: insertMessageRow rules out duplicates per sender, so the same
// originate id may be stored once for each of two senders. Use the overload with the sender to
// name one message.
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessageWithOriginateId(qint64 originateId)
{
    return readMessages(MESSAGE_COLUMNS "where message_originate_id = ?",
                        originateId, 0, 1);
}

// With an originate id other than 0 this is the pair insertMessageRow checks before it stores a
// message. With 0 it returns the sender's messages that have no server id yet.
QList<QEVMessagePtr> QEVSQLiteHandler::queryMessageWithOriginateId(qint64 originateId,
                                                                   qint64 senderId)
{
    return readMessages(MESSAGE_COLUMNS "where message_originate_id = ? and "
                        "message_sender_id = ?",
                        originateId, senderId, 2);
}

// Overwrites the three values whatever state the message is in. updateSentMessageWithMsgId is the
// guarded form, which leaves a message that already has its server id alone.
bool QEVSQLiteHandler::updateMessageWithMsgId(qint64 msgId, qint64 originateId,
                                              const QString& content, const QDateTime& recvTime)
{
    return m_db
        && m_db->run("update message_table set message_originate_id = ?, message_content = ?, "
                     "message_recive_time = ? where message_id = ?",
                     originateId, content, recvTime, msgId);
}

// Turns a local message into a confirmed one, at most once. If message 42 has originate id 0 and
// the server assigns 9001, the first call returns 1; a repeated call finds 9001 in place of 0,
// changes nothing and returns 0. A wrong sender gives 0 as well, and -1 means the update could not
// run. Content bound as NULL keeps the stored text, thanks to the coalesce.
int QEVSQLiteHandler::updateSentMessageWithMsgId(qint64 msgId, qint64 senderId,
                                                 qint64 originateId, const QString& content,
                                                 const QDateTime& recvTime)
{
    if (!m_db
        || !m_db->run("update message_table set message_originate_id = ?, message_content = "
                      "coalesce(?, message_content), message_recive_time = ? where message_id = ? "
                      "and message_sender_id = ? and message_originate_id = 0",
                      originateId, content, recvTime, msgId, senderId))
        return -1;
    return m_db->lastChanges();
}

// State and content are written together, so a null or old replyContent passed along with a new
// state replaces what was stored.
bool QEVSQLiteHandler::updateMessageWithReplyState(qint32 replyState, const QString& replyContent,
                                                   qint64 msgId)
{
    return m_db
        && m_db->run("update message_table set message_reply_state = ?, "
                     "message_reply_content = ? where message_id = ?",
                     replyState, replyContent, msgId);
}

// Removes the message row alone. Its states and its send data are deleted through
// deleteMessageStateWithMsgId and deleteMessageSendWithMsgId.
bool QEVSQLiteHandler::deleteMessageWithMsgId(qint64 msgId)
{
    return m_db && m_db->run("delete from message_table where message_id = ?", msgId);
}

bool QEVSQLiteHandler::deleteMessagesWithTopicId(qint64 topicId)
{
    if (!m_db)
        return false;
    // The states go first because they are found through the ids in message_table; with the
    // messages already gone, the subselect would be empty and the states would stay behind. The
    // transaction keeps a failure of the second delete from leaving messages without states.
    Transaction t(*this);
    if (!m_db->run("delete from message_state_table where message_id in "
                   "(select message_id from message_table where message_topic_id = ?)",
                   topicId)
        || !m_db->run("delete from message_table where message_topic_id = ?", topicId))
        return false;
    return t.commit();
}

// Keeps what is needed to send the message again, read back by queryMessageSendWithMsgId. The
// receiver ids become one text in their given order, so 3, 15 and 8 are stored as "3,15,8". A null
// media is stored as NULL and so stays distinct from an empty one. The replace lets a later call
// take the place of an earlier entry with the same key.
bool QEVSQLiteHandler::insertMessageSend(qint64 msgId, const QEVMessageSend& send)
{
    QStringList ids;
    for (const qint64 id : send.receiverIds)
        ids << QString::number(id);
    return m_db
        && m_db->run("replace into message_send_table (message_id, send_receiver_type, "
                     "send_receiver_ids, send_msgtype, send_session_type, send_media, "
                     "send_client_id) values (?,?,?,?,?,?,?)",
                     msgId, send.receiverType, ids.join(QLatin1Char(',')), send.msgtype,
                     send.sessionType, send.media.isNull() ? QVariant() : QVariant(send.media),
                     send.clientId);
}

// The reverse of insertMessageSend; a change to the stored form of one must be made in the other.
// An empty result means that no send data was found.
std::optional<QEVMessageSend> QEVSQLiteHandler::queryMessageSendWithMsgId(qint64 msgId)
{
    std::optional<QEVMessageSend> send;
    if (!m_db)
        return send;
    m_db->select(
        "select send_receiver_type, send_receiver_ids, send_msgtype, send_session_type, "
        "send_media, send_client_id from message_send_table where message_id = ?",
        [&](const Row& r) {
            QEVMessageSend found;
            found.receiverType = qint8(r.int64(0));
            // Empty parts are skipped because splitting an empty text gives one empty part, which
            // would turn into a receiver with the id 0.
            for (const QString& id : r.text(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                found.receiverIds << id.toLongLong();
            found.msgtype = qint32(r.int64(2));
            found.sessionType = qint8(r.int64(3));
            // Media stays null if the column is NULL, as insertMessageSend stored it.
            if (!r.isNull(4))
                found.media = r.value(4).toByteArray();
            found.clientId = r.isNull(5) ? 0 : r.int64(5);
            send = found;
        },
        msgId);
    return send;
}

bool QEVSQLiteHandler::deleteMessageSendWithMsgId(qint64 msgId)
{
    return m_db && m_db->run("delete from message_send_table where message_id = ?", msgId);
}

// A plain insert, without ignore or replace: a conflict with a constraint of the table comes back
// as false instead of changing the message an existing key points to.
bool QEVSQLiteHandler::insertJournalKey(const QByteArray& key, qint64 msgId)
{
    return m_db
        && m_db->run("insert into message_journal_key_table (journal_key, message_id) "
                     "values (?,?)",
                     QVariant(key), msgId);
}

// Three outcomes: an id when the key is known, nothing with failed false when it is not, and
// nothing with failed true when the table could not be read. A caller that treats the last two
// alike could take a known key for a new one.
std::optional<qint64> QEVSQLiteHandler::queryMessageIdWithJournalKey(const QByteArray& key,
                                                                   bool* failed)
{
    std::optional<qint64> msgId;
    const bool read =
        m_db
        && m_db->select("select message_id from message_journal_key_table where journal_key = ?",
                        [&](const Row& r) { msgId = r.int64(0); }, QVariant(key));
    if (failed)
        *failed = !read;
    // An id collected before the select failed is dropped, so a result always comes from a
    // complete read.
    return read ? msgId : std::nullopt;
}

// Finds the sender's messages that have send data, no server id, and states that are all Sending.
// Two receivers both Sending qualify; if one has moved to another state, the message is out. The
// first exists is needed because a message without states would pass the second condition as well.
// An empty list means there are none, an empty optional that the read failed.
std::optional<QList<qint64>> QEVSQLiteHandler::querySendsOnTheirWay(qint64 senderId)
{
    QList<qint64> ids;
    if (!m_db
        || !m_db->select("select m.message_id from message_send_table s join message_table m "
                         "on m.message_id = s.message_id where m.message_originate_id = 0 "
                         "and m.message_sender_id = ? and exists (select 1 from "
                         "message_state_table r where r.message_id = m.message_id) and not "
                         "exists (select 1 from message_state_table r where r.message_id = "
                         "m.message_id and r.message_state != ?) order by m.message_id",
                         [&](const Row& r) { ids.append(r.int64(0)); }, senderId,
                         qint64(MessageState::Sending)))
        return std::nullopt;
    return ids;
}

// Stores one row per receiver of a message. The terminate id is the value that comes back as
// sessionID when the states are read.
bool QEVSQLiteHandler::insertMessageStateWithMsgId(qint64 msgId, qint64 terminateId,
                                                   qint64 receiverId, qint32 state)
{
    return m_db
        && m_db->run("insert into message_state_table (message_id , message_terminate_id, "
                        "message_receiver_user_id , message_state ) values (?,?,?,?)",
                        msgId, terminateId, receiverId, state);
}

// The numbers passed to receiverFromRow are the positions in this select list and have to change
// with it.
QList<QEVMessageRecevier> QEVSQLiteHandler::queryMessageStateWithMsgId(qint64 msgId)
{
    QList<QEVMessageRecevier> out;
    if (m_db)
        m_db->select("select message_id, message_terminate_id, message_receiver_user_id, "
                     "message_state from message_state_table where message_id = ?",
                     [&](const Row& r) { out.append(receiverFromRow(r, 0, 1, 2, 3)); }, msgId);
    return out;
}

// Sets the state of one receiver of one message. The three overloads differ in the number of
// integers they take, so a forgotten argument still compiles and updates a different set of rows.
bool QEVSQLiteHandler::updateMessageWithMsgState(qint32 state, qint64 terminateId, qint64 msgId,
                                                 qint64 receiverId)
{
    return m_db
        && m_db->run("update message_state_table set message_terminate_id =?, message_state = ? "
                     "where message_id = ? and message_receiver_user_id = ?",
                     terminateId, state, msgId, receiverId);
}

// Without a receiver the update reaches the states of each receiver of the message. The serverId
// goes into message_terminate_id, the column the other overloads call terminateId.
bool QEVSQLiteHandler::updateMessageWithMsgState(qint32 state, qint64 serverId, qint64 msgId)
{
    return m_db
        && m_db->run("update message_state_table set message_terminate_id =?, message_state = ? "
                     "where message_id = ?",
                     serverId, state, msgId);
}

// Here the terminate id selects the rows and is not written. The update is not tied to a message:
// whichever rows carry this id get the state.
bool QEVSQLiteHandler::updateMessageWithMsgState(qint32 state, qint64 terminateId)
{
    return m_db
        && m_db->run("update message_state_table set message_state = ? "
                     "where message_terminate_id = ?",
                     state, terminateId);
}

// Writes the states held in the message back, each matched by receiver, and either all of them are
// kept or none. The message's own msgId selects the rows, not the one inside the receivers. Rows
// are only updated: a receiver without a stored state does not get one.
bool QEVSQLiteHandler::updateMessageStatesWithMessage(const QEVMessage& message)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    for (const QEVMessageRecevier& r : message.mReceivers) {
        if (!updateMessageWithMsgState(qint32(r.msgState), r.sessionID, message.msgId,
                                       r.receiverId))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::deleteMessageStateWithMsgId(qint64 msgId)
{
    return m_db && m_db->run("delete from message_state_table where message_id = ?", msgId);
}

// ---- Time of the last message

bool QEVSQLiteHandler::updateLastMessageTimeWithTime(const QDateTime& time)
{
    // "where 1" is true for each row, so no key is needed. As an update it adds no row: with an
    // empty table the time is not kept.
    return m_db && m_db->run("update last_message_time set last_message_time = ? where 1", time);
}

// Starts from the epoch, which is therefore the answer when there is no row or no database;
// callers get a valid date to compare with. If there are several rows, the first one counts.
QDateTime QEVSQLiteHandler::queryLastMessageTime()
{
    QDateTime out = QDateTime::fromMSecsSinceEpoch(0);
    bool first = true;
    if (m_db)
        m_db->select("select * from last_message_time", [&](const Row& r) {
            if (first)
                out = r.date(0);
            first = false;
        });
    return out;
}

// ---- Cloud-history sessions

bool QEVSQLiteHandler::insertMessageSyncSessionWithSessions(const QList<SessionInfoPtr>& sessions)
{
    if (!m_db)
        return false;
    // The delete belongs to the batch: a failed write keeps the sessions stored before.
    Transaction t(*this);
    // Both tables are emptied before the new sessions go in, so the given list replaces the stored
    // one and an empty list clears it.
    if (!m_db->run("delete from message_sync_session_table")
        || !m_db->run("delete from message_sync_session_receiver_table"))
        return false;
    for (const SessionInfoPtr& s : sessions) {
        // Null entries are passed over; they do not fail the batch.
        if (s && !insertMessageSyncSessionWithSessionInfo(*s))
            return false;
    }
    return t.commit();
}

// Writes the session and one row per receiver, tied together by index and type. It opens no
// transaction itself: in a batch, the one of insertMessageSyncSessionWithSessions covers the rows
// of both tables.
bool QEVSQLiteHandler::insertMessageSyncSessionWithSessionInfo(const SessionInfo& s)
{
    if (!m_db
        || !m_db->run("insert into message_sync_session_table (message_sync_session_index, "
                      "message_sync_session_type, message_sync_session_topic_id) "
                      "values (?,?,?)",
                      s.sessionIndex, s.sessionType, s.topicId))
        return false;
    // Missing receivers write no rows, just like an empty list, so querySessionReceivers cannot
    // tell the two apart afterwards.
    for (const qint64 receiver : s.receiverIds.value_or(QList<qint64>())) {
        if (!m_db->run("insert into message_sync_session_receiver_table "
                       "(message_sync_session_index, message_sync_session_type, "
                       "message_sync_session_receiver_id) values (?,?,?)",
                       s.sessionIndex, s.sessionType, receiver))
            return false;
    }
    return true;
}

// Returns the receivers in the order they were stored. The list is created with the first row, so
// a session without receiver rows gives an empty optional and never an empty list.
std::optional<QList<qint64>> QEVSQLiteHandler::querySessionReceivers(const SessionInfo& s)
{
    std::optional<QList<qint64>> out;
    if (m_db)
        m_db->select("select message_sync_session_receiver_id from "
                     "message_sync_session_receiver_table where message_sync_session_index = ? "
                     "and message_sync_session_type = ? order by rowid",
                     [&](const Row& r) {
                         if (!out)
                             out.emplace();
                         out->append(r.int64(0));
                     },
                     s.sessionIndex, s.sessionType);
    return out;
}

// Keeps the progress as a single row: the old one is deleted and the new one inserted in the same
// transaction, so a failure leaves the earlier progress in place. Without an index the table stays
// empty, which queryMessageSyncProgress reports as no progress.
bool QEVSQLiteHandler::updateMessageSyncProgress(std::optional<qint64> nextSessionIndex)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("delete from message_sync_progress"))
        return false;
    if (nextSessionIndex
        && !m_db->run("insert into message_sync_progress (next_session_index) values (?)",
                      *nextSessionIndex))
        return false;
    return t.commit();
}

std::optional<qint64> QEVSQLiteHandler::queryMessageSyncProgress()
{
    std::optional<qint64> out;
    if (m_db)
        m_db->select("select next_session_index from message_sync_progress limit 1",
                     [&](const Row& r) { out = r.int64(0); });
    return out;
}

// Changes just the conversation a session belongs to. Index and type together identify the
// session; the index alone could match sessions of different types.
bool QEVSQLiteHandler::updateMessageSyncSessionWithSessionInfo(const SessionInfo& s)
{
    return m_db
        && m_db->run("update message_sync_session_table set message_sync_session_topic_id = ? "
                     "where message_sync_session_index = ? and message_sync_session_type = ?",
                     s.topicId, s.sessionIndex, s.sessionType);
}

// Sessions come in the order they were stored. Their receivers are not loaded here;
// querySessionReceivers reads them. The user id is not in the table and is filled in from the
// handler.
QList<SessionInfoPtr> QEVSQLiteHandler::querySessions()
{
    QList<SessionInfoPtr> out;
    if (!m_db)
        return out;
    m_db->select("select message_sync_session_index, message_sync_session_type, "
                 "message_sync_session_topic_id from message_sync_session_table order by rowid",
                 [&](const Row& r) {
                     auto s = std::make_shared<SessionInfo>();
                     s->sessionIndex = r.int32(0);
                     s->sessionType = qint8(r.int64(1));
                     s->topicId = r.int64(2);
                     s->userId = m_userId;
                     out.append(s);
                 });
    return out;
}

// If several sessions belong to the conversation, the one stored first is returned. The pointer is
// null when there is none.
SessionInfoPtr QEVSQLiteHandler::querySessionWithTopicId(qint64 topicId)
{
    SessionInfoPtr out;
    if (!m_db)
        return out;
    m_db->select("select message_sync_session_index, message_sync_session_type, "
                 "message_sync_session_topic_id from message_sync_session_table "
                 "where message_sync_session_topic_id = ? order by rowid limit 1",
                 [&](const Row& r) {
                     out = std::make_shared<SessionInfo>();
                     out->sessionIndex = r.int32(0);
                     out->sessionType = qint8(r.int64(1));
                     out->topicId = r.int64(2);
                     out->userId = m_userId;
                 },
                 topicId);
    return out;
}

// Keeps the earliest time seen for a session. With 10:00 stored, 11:00 changes nothing and still
// returns true, while 09:00 replaces it. An invalid time is refused with false, because it could
// not be compared with later ones.
bool QEVSQLiteHandler::noteSessionOldestTime(const SessionInfo& s, const QDateTime& time)
{
    if (!m_db || !time.isValid())
        return false;
    const std::optional<QDateTime> kept = querySessionOldestTime(s);
    if (kept && *kept <= time)
        return true;
    return m_db->run("insert or replace into message_sync_session_oldest "
                     "(message_sync_session_index, message_sync_session_type, "
                     "message_sync_session_oldest_time) values (?,?,?)",
                     s.sessionIndex, s.sessionType, time);
}

// Empty when no time has been noted for the session; noteSessionOldestTime then stores the first
// valid one it is given.
std::optional<QDateTime> QEVSQLiteHandler::querySessionOldestTime(const SessionInfo& s)
{
    std::optional<QDateTime> out;
    if (!m_db)
        return out;
    m_db->select("select message_sync_session_oldest_time from message_sync_session_oldest "
                 "where message_sync_session_index = ? and message_sync_session_type = ?",
                 [&](const Row& r) { out = r.date(0); }, s.sessionIndex, s.sessionType);
    return out;
}

// Records that messages of the session were put into this conversation. The "or ignore" makes a
// repeated note harmless where the table already holds the entry. querySessionMessagesAt uses
// these rows to count across the conversations of a session.
bool QEVSQLiteHandler::noteSessionFiledInTopic(const SessionInfo& s, qint64 topicId)
{
    return m_db
        && m_db->run("insert or ignore into message_sync_session_topic "
                     "(message_sync_session_index, message_sync_session_type, "
                     "message_sync_session_topic_id) values (?,?,?)",
                     s.sessionIndex, s.sessionType, topicId);
}

// The reverse direction of the note: from a conversation to the index and type of the sessions
// filed in it.
QList<QPair<qint64, qint8>> QEVSQLiteHandler::querySessionsFiledInTopic(qint64 topicId)
{
    QList<QPair<qint64, qint8>> out;
    if (m_db)
        m_db->select("select message_sync_session_index, message_sync_session_type from "
                     "message_sync_session_topic where message_sync_session_topic_id = ?",
                     [&](const Row& r) { out.append({r.int64(0), qint8(r.int64(1))}); },
                     topicId);
    return out;
}

// The row itself is the mark and holds nothing but the session's key, so setting the mark again is
// no error.
bool QEVSQLiteHandler::noteSessionReachedItsStart(const SessionInfo& s)
{
    return m_db
        && m_db->run("insert or ignore into message_sync_session_start "
                     "(message_sync_session_index, message_sync_session_type) values (?,?)",
                     s.sessionIndex, s.sessionType);
}

// False can also mean that there is no database, so it says that no mark was found, not that older
// messages certainly exist.
bool QEVSQLiteHandler::querySessionReachedItsStart(const SessionInfo& s)
{
    bool found = false;
    if (m_db)
        m_db->select("select 1 from message_sync_session_start where "
                     "message_sync_session_index = ? and message_sync_session_type = ?",
                     [&](const Row&) { found = true; }, s.sessionIndex, s.sessionType);
    return found;
}

// Begins a new round: the given sessions replace the pending ones, and the marks for short pages
// are cleared with them. Both happen in one transaction, so marks of an earlier round are not
// mixed with the new list. Null entries are skipped and a session listed twice is kept once if its
// key is unique.
bool QEVSQLiteHandler::noteSessionsPending(const QList<SessionInfoPtr>& sessions)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run("delete from message_sync_session_pending")
        || !m_db->run("delete from message_sync_session_short"))
        return false;
    for (const SessionInfoPtr& s : sessions) {
        if (s
            && !m_db->run("insert or ignore into message_sync_session_pending "
                          "(message_sync_session_index, message_sync_session_type) values (?,?)",
                          s->sessionIndex, s->sessionType))
            return false;
    }
    return t.commit();
}

// Takes one session off the list noteSessionsPending wrote. Calling it for a session that is no
// longer pending deletes nothing and is no error.
bool QEVSQLiteHandler::noteSessionNewestPageArrived(const SessionInfo& s)
{
    return m_db
        && m_db->run("delete from message_sync_session_pending where "
                     "message_sync_session_index = ? and message_sync_session_type = ?",
                     s.sessionIndex, s.sessionType);
}

// Returns index and type pairs, the key by which the other session methods find a session. An
// empty set stands for nothing pending, but also for a missing database.
QSet<QPair<qint64, qint8>> QEVSQLiteHandler::queryPendingSessions()
{
    QSet<QPair<qint64, qint8>> out;
    if (m_db)
        m_db->select("select message_sync_session_index, message_sync_session_type from "
                     "message_sync_session_pending",
                     [&](const Row& r) { out.insert({r.int64(0), qint8(r.int64(1))}); });
    return out;
}

// The mark is the presence of a row: true adds it, false deletes it, and repeating either call
// leaves the same state. noteSessionsPending removes the marks of all sessions at once.
bool QEVSQLiteHandler::noteSessionShortPage(const SessionInfo& s, bool isShort)
{
    if (!m_db)
        return false;
    if (!isShort)
        return m_db->run("delete from message_sync_session_short where "
                         "message_sync_session_index = ? and message_sync_session_type = ?",
                         s.sessionIndex, s.sessionType);
    return m_db->run("insert or ignore into message_sync_session_short "
                     "(message_sync_session_index, message_sync_session_type) values (?,?)",
                     s.sessionIndex, s.sessionType);
}

bool QEVSQLiteHandler::querySessionShortPage(const SessionInfo& s)
{
    bool found = false;
    if (m_db)
        m_db->select("select 1 from message_sync_session_short where "
                     "message_sync_session_index = ? and message_sync_session_type = ?",
                     [&](const Row&) { found = true; }, s.sessionIndex, s.sessionType);
    return found;
}

// Counts the stored messages with exactly this time, in the given conversation and in those the
// session was filed in. With two such messages in conversation 4 and one in 9, where the session
// was also filed, a call for topic 4 gives 3. A conversation that is both given and filed counts
// once. An invalid time gives 0.
qint64 QEVSQLiteHandler::querySessionMessagesAt(const SessionInfo& s, qint64 topicId,
                                                const QDateTime& time)
{
    qint64 out = 0;
    if (m_db && time.isValid())
        m_db->select("select count(*) from message_table where message_topic_id in (select ?1 "
                     "union select message_sync_session_topic_id from message_sync_session_topic "
                     "where message_sync_session_index = ?2 and message_sync_session_type = ?3) "
                     "and message_recive_time = ?4",
                     [&](const Row& r) { out = r.int64(0); }, topicId, s.sessionIndex,
                     s.sessionType, time);
    return out;
}

// ---- Tips messages

qint64 QEVSQLiteHandler::insertTipsWithTips(const QEVMessage& m)
{
    if (!m_db)
        return 0;
    // The content goes through tipsContent first, so what is stored can differ from m.mContent. A
    // failed insert returns 0, the same value as a missing database; the message itself is not
    // given the new id.
    return m_db
        ->insert("insert into tips_table (message_originate_id, message_sender_id, "
                 "message_content, message_session_type, message_recive_time, message_unread) "
                 "values (?,?,?,?,?,?)",
                 m.mOriginateMessageID(), m.mSenderId, tipsContent(m), m.sessionType,
                 m.mRecvTime, m.isUnread)
        .value_or(0);
}

// Reads the columns by name because the select takes them in table order. For performance messages
// mContent is the text taken out of the JSON when the tip was stored, not the JSON. The pointer is
// null when the id is not found.
QEVMessagePtr QEVSQLiteHandler::queryTipMessageWithMessageId(qint64 msgId)
{
    QEVMessagePtr out;
    if (!m_db)
        return out;
    m_db->select("select * from tips_table where message_id = ? ",
                 [&](const Row& r) {
                     out = std::make_shared<QEVMessage>();
                     out->msgId = r.int64("message_id");
                     out->setMOriginateMessageID(r.int64("message_originate_id"));
                     out->mContent = r.text("message_content");
                     out->mRecvTime = r.date("message_recive_time");
                     out->sessionType = qint8(r.int64("message_session_type"));
                     out->mSenderId = r.int64("message_sender_id");
                     out->isUnread = r.int64("message_unread") != 0;
                 },
                 msgId);
    return out;
}

bool QEVSQLiteHandler::deleteTipMessageWithMsgId(qint64 msgId)
{
    return m_db && m_db->run("delete from tips_table where message_id = ?", msgId);
}
