// The store's hot paths at the size of a large school (2,000 conversations, 50,000 messages with
// about 300,000 delivery states, 5,000 contacts, 5,000 board topics), and older pages of a
// conversation of 80,000 messages.
#include "support/LargeSchoolFixture.h"

#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using falen::test::LargeSchoolFixture;

// Times reads, writes and deletes of the client's store against one generated school shared by the
// benchmarks. They run in the order of registration on the same open database, so those that write
// either remove their rows again or leave the data in a state the later ones can use. Setup and
// cleanup inside a loop sit between PauseTiming and ResumeTiming. Two benchmarks serve as
// yardsticks: the conversation load through SQLite's C API alone, and message pages found by
// counting rows instead of starting from a known message.
QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

//! The fixture, made once per run in the temporary documents root.
const LargeSchoolFixture& school()
{
    // The first caller pays for the generation. The benchmarks therefore call school() ahead of
    // their timed loop, even where they ignore the result. The time printed covers opening and
    // generating, not the second opening.
    static const LargeSchoolFixture fixture = [] {
        QElapsedTimer timer;
        timer.start();
        store().setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        LargeSchoolFixture f = falen::test::generateLargeSchool(store());
        std::fprintf(stderr, "fixture: %d conversations, %lld messages, %lld states in %lld ms\n",
                     int(f.topicIds.size()), f.messageRows, f.stateRows, timer.elapsed());
        // Read as the client does after a start: the file is opened again.
        store().setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        return f;
    }();
    return fixture;
}

// Expects a statement whose first column is an integer. With several rows the last one wins, and
// with no row the result is 0.
qint64 maxRowId(const char* sql)
{
    qint64 out = 0;
    store().db()->select(sql, [&](const QEVSQLiteDatabase::Row& r) { out = r.int64(0); });
    return out;
}

// Opening the user database of a large school: tables and indexes checked, nothing to add.
void BM_OpenUserDatabase(benchmark::State& state)
{
    school();
    for (auto _ : state) {
        if (!store().setUserDBWithUserId(LargeSchoolFixture::kOwnUserId))
            state.SkipWithError("not opened");
    }
}
BENCHMARK(BM_OpenUserDatabase)->Unit(benchmark::kMillisecond);

// Every conversation with its newest page of messages and their delivery states, and the
// receivers of the several-contacts conversations.
void BM_LoadConversationsWithNewestMessages(benchmark::State& state)
{
    school();
    for (auto _ : state) {
        int messages = 0;
        const QEVSQLiteResult topics = store().queryAllTopic();
        for (int i = 0; i < topics.size(); ++i) {
            const qint64 id = topics.int64(i, QStringLiteral("topic_id"));
            // 0 asks for the newest page; an older page is asked for with the id of the message
            // just before it, as BM_MessagePageAtDepth does.
            const auto page = store().queryMessagePageWithTopicIdAndStates(id, 0);
            messages += int(page.size());
            // Only conversations with a type of 200 or more have their receivers read, the same
            // test plain::Loader::load() makes, so both loads run the same queries per
            // conversation.
            if (topics.int64(i, QStringLiteral("topic_receiver_type")) >= 200)
                benchmark::DoNotOptimize(store().queryReceiverWithTopicId(id));
        }
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_LoadConversationsWithNewestMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor for the load above: the same statements on the same file through SQLite's C API
// alone, the rows copied into plain structs. The client's load is measured against it.
namespace plain {

// The fields stand in the column order of the state statement, which loadMessages() relies on when
// it fills them by position.
struct Receiver {
    std::int64_t messageId = 0;
    std::int64_t terminateId = 0;
    std::int64_t userId = 0;
    std::int64_t state = 0;
};

// The first ten fields match columns 0 to 9 of message_table, read by position from a "select *".
// A change to the table's column order must be followed in loadMessages().
struct Message {
    std::int64_t id = 0;
    std::int64_t originateId = 0;
    std::int64_t senderId = 0;
    std::int64_t topicId = 0;
    std::string content;
    std::int64_t contentType = 0;
    double receiveTime = 0;
    int audioLength = 0;
    std::int64_t replyState = 0;
    std::string replyContent;
    std::vector<Receiver> receivers;
};

struct Topic {
    std::int64_t id = 0;
    std::string name;
    std::int64_t receiverId = 0;
    int receiverType = 0;
    double createTime = 0;
    bool isTop = false;
    int unreadCount = 0;
    std::vector<Message> messages;
    std::vector<std::int64_t> receivers;
};

// A NULL column becomes an empty string. The byte count is asked for after the text, so it is the
// length of the UTF-8 form just fetched, and the copy does not stop at an embedded null character.
std::string text(sqlite3_stmt* s, int column)
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return data ? std::string(data, size_t(sqlite3_column_bytes(s, column))) : std::string();
}

//! The four statements of the load, prepared once as the store keeps them prepared, on the file
//! opened as the store opens it (same flags, same settings: memory map, page cache).
class Loader {
public:
    // Errors are not reported here: a failed prepare leaves its statement null and a failed
    // settings call leaves the flag false, and isValid() tells the caller of both. The file must
    // exist already, since the open flags do not include creation. Without SQLite's mutex the
    // connection must not be used by two threads at once.
    explicit Loader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        m_settingsApplied =
            sqlite3_exec(m_db, QEVSQLiteDatabase::openPragmas(), nullptr, nullptr, nullptr)
            == SQLITE_OK;
        // The index in this array is the index in m_statements that the load functions use. The
        // state statement repeats the order and limit of the message statement in its subquery, so
        // with equal parameters it returns the states of exactly the messages on that page.
        const char* sql[] = {
            "select * from topic_table",
            "select * from message_table where message_topic_id = ? order by "
            "message_recive_time desc, message_originate_id desc, message_id desc limit ? , 10",
            "select message_id, message_terminate_id, message_receiver_user_id, "
            "message_state from message_state_table where message_id in "
            "(select message_id from message_table where message_topic_id = ? order by "
            "message_recive_time desc, message_originate_id desc, message_id desc limit ? , 10)",
            "select topic_receiver_uid from topic_receiver_table where topic_id = ?"};
        for (int i = 0; i < 4; ++i)
            sqlite3_prepare_v2(m_db, sql[i], -1, &m_statements[i], nullptr);
    }
    ~Loader()
    {
        // Statements go before the connection, because sqlite3_close refuses to close while any is
        // left unfinalized. Finalizing a null statement does nothing, so a partly failed
        // constructor needs no special case.
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    bool isValid() const
    {
        return m_settingsApplied && std::all_of(std::begin(m_statements), std::end(m_statements),
                           [](sqlite3_stmt* s) { return s != nullptr; });
    }

    // Reads all conversations first and only then their messages and receivers, so the references
    // taken in the second loop stay valid: the vector no longer grows. Requires isValid().
    std::vector<Topic> load()
    {
        std::vector<Topic> topics;
        sqlite3_stmt* s = m_statements[0];
        while (sqlite3_step(s) == SQLITE_ROW) {
            Topic t;
            t.id = sqlite3_column_int64(s, 0);
            t.name = text(s, 1);
            t.receiverId = sqlite3_column_int64(s, 2);
            t.receiverType = sqlite3_column_int(s, 3);
            t.createTime = sqlite3_column_double(s, 4);
            t.isTop = sqlite3_column_int(s, 5) != 0;
            t.unreadCount = sqlite3_column_int(s, 6);
            topics.push_back(std::move(t));
        }
        // A reset ends the statement's read and lets the next load() run it from the start.
        sqlite3_reset(s);
        for (Topic& t : topics) {
            loadMessages(t);
            if (t.receiverType >= 200)
                loadReceivers(t);
        }
        return topics;
    }

private:
    // Fills the conversation with its newest ten messages, then attaches the delivery states from
    // a second query by message id.
    void loadMessages(Topic& t)
    {
        sqlite3_stmt* s = m_statements[1];
        sqlite3_bind_int64(s, 1, t.id);
        // The second parameter is the offset in "limit ?, 10": 0 starts at the newest message.
        sqlite3_bind_int(s, 2, 0);
        // Maps a message id to its position in t.messages. The state query promises no order, so
        // each row has to look up its message. A position stays right when the vector reallocates,
        // where a pointer would not.
        std::unordered_map<std::int64_t, size_t> byId;
        while (sqlite3_step(s) == SQLITE_ROW) {
            Message m;
            m.id = sqlite3_column_int64(s, 0);
            m.originateId = sqlite3_column_int64(s, 1);
            m.senderId = sqlite3_column_int64(s, 2);
            m.topicId = sqlite3_column_int64(s, 3);
            m.content = text(s, 4);
            m.contentType = sqlite3_column_int64(s, 5);
            m.receiveTime = sqlite3_column_double(s, 6);
            m.audioLength = sqlite3_column_int(s, 7);
            m.replyState = sqlite3_column_int64(s, 8);
            m.replyContent = text(s, 9);
            // Taken before the push, the size is the index the message is about to get: 0 for the
            // first, 9 for the tenth.
            byId.emplace(m.id, t.messages.size());
            t.messages.push_back(std::move(m));
        }
        sqlite3_reset(s);
        // Without messages there can be no states, so the second query is spared. The reset above
        // comes first, so this exit leaves no statement open.
        if (t.messages.empty())
            return;
        s = m_statements[2];
        sqlite3_bind_int64(s, 1, t.id);
        sqlite3_bind_int(s, 2, 0);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const Receiver r{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1),
                             sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3)};
            if (const auto found = byId.find(r.messageId); found != byId.end())
                t.messages[found->second].receivers.push_back(r);
        }
        sqlite3_reset(s);
    }

    void loadReceivers(Topic& t)
    {
        sqlite3_stmt* s = m_statements[3];
        sqlite3_bind_int64(s, 1, t.id);
        while (sqlite3_step(s) == SQLITE_ROW)
            t.receivers.push_back(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
    }

    sqlite3* m_db = nullptr;
    bool m_settingsApplied = false;
    // Starts as nulls, so a statement that was never prepared can be told apart in isValid() and
    // finalized harmlessly.
    sqlite3_stmt* m_statements[4] = {};
};

} // namespace plain

// Opens a second connection to the store's own file, once and outside the timing. Each pass then
// times load() together with the freeing of its result, since the temporary vector dies with the
// inner loop.
void BM_LoadConversationsPlainSQLite(benchmark::State& state)
{
    school();
    plain::Loader loader(store().db()->path());
    if (!loader.isValid()) {
        state.SkipWithError("file not opened as the store opens it");
        return;
    }
    for (auto _ : state) {
        size_t messages = 0;
        for (const plain::Topic& topic : loader.load())
            messages += topic.messages.size();
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_LoadConversationsPlainSQLite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void clearContacts()
{
    store().db()->execute("delete from contact_table; delete from teacher_info_table; "
                          "delete from parent_info_table; delete from pubaccount_info_table");
}

// The contact tables are emptied untimed before each pass, so every download inserts into empty
// tables. The last pass leaves the download stored.
void BM_StoreFullContactDownloadFirstTime(benchmark::State& state)
{
    school();
    const auto contacts = falen::test::largeSchoolDownload(school().size.contacts);
    for (auto _ : state) {
        state.PauseTiming();
        clearContacts();
        state.ResumeTiming();
        if (!falen::test::storeContactDownload(store(), contacts))
            state.SkipWithError("contact download not stored");
    }
}
BENCHMARK(BM_StoreFullContactDownloadFirstTime)->Unit(benchmark::kMillisecond)->Iterations(20);

// The untimed store before the loop makes sure that even the first pass meets rows already there,
// whatever ran before.
void BM_StoreFullContactDownloadAgain(benchmark::State& state)
{
    school();
    const auto contacts = falen::test::largeSchoolDownload(school().size.contacts);
    falen::test::storeContactDownload(store(), contacts);
    for (auto _ : state) {
        if (!falen::test::storeContactDownload(store(), contacts))
            state.SkipWithError("contact download not stored");
    }
}
BENCHMARK(BM_StoreFullContactDownloadAgain)->Unit(benchmark::kMillisecond)->Iterations(20);

// 1,000 received messages, stored a page of 10 at a time as they arrive: one commit per page.
// Argument 1 runs with synchronous=FULL, as the store opens its files (each commit on disk before
// the page is acknowledged); argument 0 with the NORMAL the store used before, for comparison.
void BM_Store1000ReceivedMessagesInPagesOf10(benchmark::State& state)
{
    school();
    const bool full = state.range(0) != 0;
    // This setting belongs to the connection, not to the run of this benchmark. It is put back to
    // FULL after the loop; otherwise the benchmarks that follow would commit under NORMAL.
    store().db()->execute(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    state.SetLabel(full ? "synchronous=FULL" : "synchronous=NORMAL");
    const qint64 topicId = school().topicIds.value(1);
    QList<QList<QEVMessagePtr>> pages;
    for (int p = 0; p < 100; ++p) {
        QList<QEVMessagePtr> page;
        for (int m = 0; m < 10; ++m) {
            auto message = std::make_shared<QEVMessage>();
            message->mTopicId = topicId;
            message->mSenderId = LargeSchoolFixture::kFirstContactId + 1;
            // Gives every message its own id and a receive time one millisecond after the last:
            // page 3, message 4 gets 700000034. The 1,000 ids run from 700000000 to 700000999.
            message->setMOriginateMessageID(700000000 + p * 10 + m);
            message->mType = 1;
            message->mContent = QStringLiteral("收到的第%1条消息").arg(p * 10 + m);
            message->mRecvTime = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000LL + p * 10 + m);
            page << message;
        }
        pages << page;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Marks where this pass's rows begin. The delete below removes everything above it, which
        // relies on new rows getting ids greater than the present maximum. Each pass thus inserts
        // the same messages into a table of the same size.
        const qint64 before = maxRowId("select max(message_id) from message_table");
        state.ResumeTiming();
        for (const auto& page : pages) {
            if (!store().insertMessagesWithMessages(page))
                state.SkipWithError("page not stored");
        }
        state.PauseTiming();
        store().db()->run("delete from message_table where message_id > ?", before);
        state.ResumeTiming();
    }
    store().db()->execute("PRAGMA synchronous=FULL");
}
BENCHMARK(BM_Store1000ReceivedMessagesInPagesOf10)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The server's acknowledgement of a class message: 50 receivers get their terminate ids.
void BM_AcknowledgeClassMessageTo50Receivers(benchmark::State& state)
{
    school();
    for (auto _ : state) {
        state.PauseTiming();
        auto message = std::make_shared<QEVMessage>();
        message->mTopicId = school().bigTopicId;
        message->mSenderId = LargeSchoolFixture::kOwnUserId;
        message->mContent = QStringLiteral("明天交作业");
        message->mRecvTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
        // Receivers are first stored with a zero session id and state. The untimed loop after the
        // insert fills in both, so the timed call has 50 changed receivers to write.
        for (int r = 0; r < 50; ++r)
            message->mReceivers.append({0, 0, LargeSchoolFixture::kFirstContactId + r, 0});
        store().insertMessagesWithMessages({message});
        for (int r = 0; r < 50; ++r) {
            message->mReceivers[r].sessionID = 950000000 + r;
            message->mReceivers[r].msgState = 1;
        }
        state.ResumeTiming();
        if (!store().updateMessageStatesWithMessage(*message))
            state.SkipWithError("states not stored");
        state.PauseTiming();
        // Both deletes go by the message's local id and bring the tables back to their former
        // size, so the 200 passes do not slow each other down.
        store().deleteMessageStateWithMsgId(message->msgId);
        store().deleteMessageWithMsgId(message->msgId);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AcknowledgeClassMessageTo50Receivers)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Clearing a class conversation of 5,000 messages with its delivery states.
void BM_Clear5000MessageConversation(benchmark::State& state)
{
    school();
    // The helper works on a copy, so whatever it records there about the added conversation stays
    // out of the fixture that the other benchmarks share.
    LargeSchoolFixture scratch = school();
    qint64 clock = 1'650'000'000'000LL;
    for (auto _ : state) {
        state.PauseTiming();
        // One transaction around the whole build spares a commit per insert. It is committed
        // before the timing resumes, so the timed delete does not run inside it.
        QEVSQLiteHandler::Transaction t(store());
        const qint64 topicId = falen::test::addLargeSchoolConversation(
            store(), scratch, 1, 700000, true, 5000, 5, clock);
        t.commit();
        state.ResumeTiming();
        if (topicId == 0 || !store().deleteMessagesWithTopicId(topicId))
            state.SkipWithError("conversation not cleared");
        state.PauseTiming();
        // Takes the conversation itself away, so that the next pass does not find one more than
        // this one did.
        store().deleteTopicWithTopicId(topicId);
        state.ResumeTiming();
    }
}
// The count is fixed because the library otherwise adds passes until the timed part is long
// enough, and each pass also builds 5,000 messages that the timing does not show.
BENCHMARK(BM_Clear5000MessageConversation)->Unit(benchmark::kMillisecond)->Iterations(10);

//! A conversation of 80,000 messages and the local ids of its messages, newest first (made once,
//! after the benchmarks above have read the school as it is).
struct LongConversation {
    qint64 topicId = 0;
    QList<qint64> newestFirst;
};

// If the conversation cannot be made or committed, an empty value is kept for the rest of the run
// and not tried again. The page benchmarks then find no messages and skip with an error.
const LongConversation& longConversation()
{
    static const LongConversation made = [] {
        LongConversation c;
        LargeSchoolFixture scratch = school();
        qint64 clock = 1'660'000'000'000LL;
        QEVSQLiteHandler::Transaction t(store());
        c.topicId = falen::test::addLargeSchoolConversation(
            store(), scratch, 2, LargeSchoolFixture::kFirstContactId + 3, false, 80000, 4, clock);
        if (c.topicId == 0 || !t.commit())
            return LongConversation();
        // The sort must be the one the pages are read in, down to the tie-breakers. Only then is
        // the entry at depth - 1 the message directly before the page at that depth.
        store().db()->select("select message_id from message_table where message_topic_id = ? "
                             "order by message_recive_time desc, message_originate_id desc, "
                             "message_id desc",
                             [&](const QEVSQLiteDatabase::Row& r) { c.newestFirst << r.int64(0); },
                             c.topicId);
        return c;
    }();
    return made;
}

// A page of ten with its delivery states, `depth` messages back from the newest of an 80,000-
// message conversation, as the chat reads an older page: depth 0 is the newest page, the
// reference of the others.
void BM_MessagePageAtDepth(benchmark::State& state)
{
    const LongConversation& c = longConversation();
    const qsizetype depth = state.range(0);
    // Also guards the at() below, which must not be given an index past the end.
    if (c.newestFirst.size() <= depth) {
        state.SkipWithError("conversation not made");
        return;
    }
    // The page is located by the message just newer than it. For depth 5000 that is entry 4999,
    // the 5,000th newest, and the page holds entries 5000 to 5009. Depth 0 has no such message,
    // and 0 stands for the newest page.
    const qint64 olderThan = depth == 0 ? 0 : c.newestFirst.at(depth - 1);
    for (auto _ : state) {
        const auto page = store().queryMessagePageWithTopicIdAndStates(c.topicId, olderThan);
        if (page.isEmpty())
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(page.size());
    }
}
// The deepest argument, 79990, reaches the last full page: entries 79990 to 79999 of 80,000.
BENCHMARK(BM_MessagePageAtDepth)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(40000)
    ->Arg(79990)
    ->Unit(benchmark::kMicrosecond);

// The same pages counted from the newest ("limit depth, 10"), as they were read before: every
// newer row is walked past. For comparison only.
void BM_MessagePageAtDepthByCount(benchmark::State& state)
{
    // Needs no size check of its own, since an empty or too short conversation yields no rows and
    // is caught in the loop. Unlike the benchmark above it reads no delivery states, so at depth 0
    // the two differ by that work as well.
    const LongConversation& c = longConversation();
    const qint64 depth = state.range(0);
    for (auto _ : state) {
        int rows = 0;
        store().db()->select("select * from message_table where message_topic_id = ? "
                             "order by message_recive_time desc, message_originate_id desc, "
                             "message_id desc limit ?, 10",
                             [&](const QEVSQLiteDatabase::Row&) { ++rows; }, c.topicId, depth);
        if (rows == 0)
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_MessagePageAtDepthByCount)
    ->Arg(0)
    ->Arg(5000)
    ->Arg(40000)
    ->Arg(79990)
    ->Unit(benchmark::kMicrosecond);

} // namespace
