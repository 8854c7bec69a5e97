// Administrator notices, photo-answer history and favourites.
#include "store/QEVSQLiteHandler.h"

#include "entity/QEVFavorite.h"
#include "entity/QEVMNLIOAnswerModel.h"
#include "entity/QEVMasterMessage.h"
#include "store/QEVSQLiteDatabase.h"

#include <QJsonObject>

using Row = QEVSQLiteDatabase::Row;

namespace {

// Both insert statements list the same seven columns in the same order, because
// insertMasterMessage binds one fixed sequence of values to whichever it is given. A column added
// to one must be added to the other and to that call.
constexpr const char* kInsertSent = "replace into master_message_table(id, type, author, "
                                    "authorName, authorURL, content, time) values(?,?,?,?,?,?,?)";
constexpr const char* kInsertReceived =
    "replace into master_received_message_table(id, type, author, authorName, authorURL, "
    "content, time) values(?,?,?,?,?,?,?)";

// Shared by both history queries, so they fill the same fields. Columns are found by name, and
// is_figured_out is narrowed to 8 bits.
std::shared_ptr<QEVMNLIOAnswerModel> answerFromRow(const Row& r)
{
    auto m = std::make_shared<QEVMNLIOAnswerModel>();
    m->image_search_id = r.int64("image_search_id");
    m->is_figured_out = qint8(r.int64("is_figured_out"));
    m->cost_time = r.int64("cost_time");
    m->answer_html_content = r.text("answer_html_content");
    m->subject = r.text("subject");
    m->grade = r.text("grade");
    m->knowledge_point = r.text("knowledge_point");
    m->question_type = r.text("question_type");
    m->image_url = r.text("image_url");
    m->thumb_image_url = r.text("thumb_image_url");
    m->abstract = r.text("abstract");
    m->timestamp = r.date("timestamp");
    return m;
}

} // namespace

// ---- Administrator notices

bool QEVSQLiteHandler::insertMasterMessage(const char* sql, const QEVMasterMessage& m)
{
    // sql chooses the sent or the received table. Pictures of both go to master_image and are
    // found by messageId alone, so a sent and a received notice with the same id share one set.
    // The notice row and its pictures are committed together.
    if (!m_db)
        return false;
    Transaction t(*this);
    if (!m_db->run(sql, m.messageId, m.type, m.author, m.authorName, m.authorURL, m.content,
                   m.time))
        return false;
    // The notice's whole set of pictures replaces the one stored before.
    if (!m_db->run("delete from master_image where messageId = ?", m.messageId))
        return false;
    // A notice without pictures skips the loop, and the delete above has already removed any
    // stored earlier. A missing thumbnail is written as a null string, since value(i) does not
    // fail past the end.
    for (qsizetype i = 0; i < m.imgUrl.size(); ++i) {
        // The thumbnail precedes the full address here, the reverse of the image table's insert,
        // so the bound values are in that order too.
        if (!m_db->run("replace into master_image(messageId, thumbUrl, imgUrl) values(?,?,?)",
                       m.messageId, m.thumbUrl.value(i), m.imgUrl.at(i)))
            return false;
    }
    return t.commit();
}

// A null entry counts as written and the batch goes on. The first notice that fails makes its
// callback return false.
bool QEVSQLiteHandler::insertMasterMessages(const char* sql,
                                            const QList<std::shared_ptr<QEVMasterMessage>>& list)
{
    return writeAll(list, [&](const std::shared_ptr<QEVMasterMessage>& m) {
        return !m || insertMasterMessage(sql, *m);
    });
}

bool QEVSQLiteHandler::insertIntoMasterMessageWithMessages(
    const QList<std::shared_ptr<QEVMasterMessage>>& list)
{
    return insertMasterMessages(kInsertSent, list);
}

bool QEVSQLiteHandler::insertIntoReceivedMasterMessageWithMessages(
    const QList<std::shared_ptr<QEVMasterMessage>>& list)
{
    return insertMasterMessages(kInsertReceived, list);
}

// Stores a single sent notice directly, with the transaction that insertMasterMessage opens
// itself.
bool QEVSQLiteHandler::insertIntoMasterMessageWithMessage(const QEVMasterMessage& message)
{
    return insertMasterMessage(kInsertSent, message);
}

bool QEVSQLiteHandler::insertIntoReceivedMasterMessageWithMessage(const QEVMasterMessage& message)
{
    return insertMasterMessage(kInsertReceived, message);
}

// With args equal to 1 just a is bound, otherwise a and then b. The count must match the
// placeholders in sql.
QList<std::shared_ptr<QEVMasterMessage>>
QEVSQLiteHandler::readMasterMessages(const char* sql, qint64 a, qint64 b, int args)
{
    QList<std::shared_ptr<QEVMasterMessage>> out;
    if (!m_db)
        return out;
    const auto collect = [&](const Row& r) {
        auto m = std::make_shared<QEVMasterMessage>();
        m->messageId = r.int64("id");
        m->type = qint8(r.int64("type"));
        m->author = r.int64("author");
        m->authorName = r.text("authorName");
        m->content = r.text("content");
        m->authorURL = r.text("authorURL");
        m->time = r.date("time");
        out.append(m);
    };
    if (args == 1)
        m_db->select(sql, collect, a);
    else
        m_db->select(sql, collect, a, b);
    // Pictures are read after the notice select has returned, one more select per notice: 20
    // notices take 21 statements. The lists are filled in place and start empty because the
    // objects were created just above.
    for (const auto& m : out) {
        readPictures("select imgUrl, thumbUrl from master_image where messageId = ? order by rowid",
                     m->messageId, m->imgUrl, m->thumbUrl);
    }
    return out;
}

// The limit travels as the first bound value; the 0 after it is not used.
QList<std::shared_ptr<QEVMasterMessage>> QEVSQLiteHandler::queryMasterMessagesWithLimit(int limit)
{
    return readMasterMessages("select * from master_message_table order by time desc limit ?",
                              limit, 0, 1);
}

QList<std::shared_ptr<QEVMasterMessage>>
QEVSQLiteHandler::queryReceivedMasterMessagesWithLimit(int limit)
{
    return readMasterMessages(
        "select * from master_received_message_table order by time desc limit ?", limit, 0, 1);
}

// miniId is an exclusive bound: with 50, only ids of 49 and below qualify. The id filters the rows
// while time orders them, so the limit keeps the latest by time among those that qualify.
QList<std::shared_ptr<QEVMasterMessage>>
QEVSQLiteHandler::queryMasterMessagesWithMiniId(qint64 miniId, int limit)
{
    return readMasterMessages(
        "select * from master_message_table where id < ? order by time desc limit ?", miniId,
        limit, 2);
}

// The same paging as queryMasterMessagesWithMiniId, on the received table.
QList<std::shared_ptr<QEVMasterMessage>>
QEVSQLiteHandler::queryReceivedMasterMessagesWithMiniId(qint64 miniId, int limit)
{
    return readMasterMessages(
        "select * from master_received_message_table where id < ? order by time desc limit ?",
        miniId, limit, 2);
}

// ---- Photo-answer history

bool QEVSQLiteHandler::insertImageSearchWithSearchIds(const QJsonArray& records)
{
    // Each JSON object is turned into an answer model and stored, all under one transaction. An
    // empty array commits without writing anything.
    if (!m_db)
        return false;
    Transaction t(*this);
    for (const QJsonValue& v : records) {
        // Array elements that are not objects are passed over and do not fail the batch.
        if (!v.isObject())
            continue;
        if (!insertImageSearchWithMENLIOAnswerModel(QEVMNLIOAnswerModel(v.toObject())))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertImageSearchWithMENLIOAnswerModel(const QEVMNLIOAnswerModel& m)
{
    // Twelve values are bound by position, so a new column has to be added at the same place in
    // the column list and in the arguments, with one more placeholder. answerFromRow must read it
    // back as well.
    return m_db
        && m_db->run("replace into MENLIO_search_image_table (image_search_id, is_figured_out, "
                     "cost_time, answer_html_content, subject, grade, knowledge_point, "
                     "question_type, image_url, thumb_image_url, abstract, timestamp) values "
                     "(?,?,?,?,?,?,?,?,?,?,?,?)",
                     m.image_search_id, m.is_figured_out, m.cost_time, m.answer_html_content,
                     m.subject, m.grade, m.knowledge_point, m.question_type, m.image_url,
                     m.thumb_image_url, m.abstract, m.timestamp);
}

// Returns at most the 10 latest answers by timestamp, despite its name; older ones are reached
// through queryAllImageSearchHistoryWithMinId.
QList<std::shared_ptr<QEVMNLIOAnswerModel>> QEVSQLiteHandler::queryAllImageSearchHistory()
{
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> out;
    if (m_db)
        m_db->select("select * from MENLIO_search_image_table order by timestamp desc limit 10",
                     [&](const Row& r) { out.append(answerFromRow(r)); });
    return out;
}

// minId itself is excluded, so passing the lowest id already shown does not return that answer
// again. A page again holds at most 10.
QList<std::shared_ptr<QEVMNLIOAnswerModel>>
QEVSQLiteHandler::queryAllImageSearchHistoryWithMinId(qint64 minId)
{
    QList<std::shared_ptr<QEVMNLIOAnswerModel>> out;
    if (m_db)
        m_db->select("select * from MENLIO_search_image_table where image_search_id < ? "
                     "order by timestamp desc limit 10",
                     [&](const Row& r) { out.append(answerFromRow(r)); }, minId);
    return out;
}

// ---- Favourites

bool QEVSQLiteHandler::insertFavoriteWithFavorites(
    const QList<std::shared_ptr<QEVFavorite>>& favorites)
{
    // All favourites of the list share one transaction: null entries are skipped, and a failed
    // insert returns before the commit. Stored favourites missing from the list are not deleted
    // here.
    if (!m_db)
        return false;
    Transaction t(*this);
    for (const auto& f : favorites) {
        if (!f)
            continue;
        if (!m_db->run("replace into favorite_table (favorite_id, author_id, author_name, type, "
                       "content, time, avatar_url) values (?,?,?,?,?,?,?)",
                       f->favoriteID, f->authorId, f->authorName, f->type, f->content, f->time,
                       f->avatarURL))
            return false;
    }
    return t.commit();
}

// A cursor of 0 asks for the first page, and any other value is an exclusive upper id. With a
// limit of 20, the first call gives the 20 highest ids; if the lowest of them is 81, passing 81
// continues from the next id below it. SQLite takes a negative limit as no limit.
QList<std::shared_ptr<QEVFavorite>> QEVSQLiteHandler::queryFavoriteWithFavoriteID(qint64 cursor,
                                                                                  qint64 limit)
{
    QList<std::shared_ptr<QEVFavorite>> out;
    if (!m_db)
        return out;
    const auto collect = [&](const Row& r) {
        auto f = std::make_shared<QEVFavorite>();
        f->favoriteID = r.int64("favorite_id");
        f->authorId = r.int64("author_id");
        f->authorName = r.text("author_name");
        f->type = qint8(r.int64("type"));
        f->content = r.text("content");
        f->time = r.date("time");
        f->avatarURL = r.text("avatar_url");
        out.append(f);
    };
    // Without this branch a cursor of 0 would ask for ids below 0 instead of the first page. Both
    // statements sort by the same id the cursor uses, so successive pages follow on from each
    // other.
    if (cursor != 0)
        m_db->select("select * from favorite_table where favorite_id < ? "
                     "order by favorite_id desc limit ?",
                     collect, cursor, limit);
    else
        m_db->select("select * from favorite_table order by favorite_id desc limit ?", collect,
                     limit);
    return out;
}

bool QEVSQLiteHandler::deleteFavoriteWithFavoriteID(qint64 favoriteId)
{
    return m_db && m_db->run("delete from favorite_table where favorite_id = ?", favoriteId);
}
