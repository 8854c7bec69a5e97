// The store's hot paths at the size of a large school (2,000 conversations, 50,000 messages with
// about 300,000 delivery states, 5,000 contacts, 5,000 board topics).
#include "support/LargeSchoolFixture.h"

#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using falen::test::LargeSchoolFixture;

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

//! The fixture, made once per run in the temporary documents root.
const LargeSchoolFixture& school()
{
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
            const auto page = store().queryMessageWithTopicIdAndStates(id, 0);
            messages += int(page.size());
            if (topics.int64(i, QStringLiteral("topic_receiver_type")) >= 200)
                benchmark::DoNotOptimize(store().queryReceiverWithTopicId(id));
        }
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_LoadConversationsWithNewestMessages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void clearContacts()
{
    store().db()->execute("delete from contact_table; delete from teacher_info_table; "
                          "delete from parent_info_table; delete from pubaccount_info_table");
}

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

// 1,000 received messages, stored a page of 10 at a time as they arrive.
void BM_Store1000ReceivedMessagesInPagesOf10(benchmark::State& state)
{
    school();
    const qint64 topicId = school().topicIds.value(1);
    QList<QList<QEVMessagePtr>> pages;
    for (int p = 0; p < 100; ++p) {
        QList<QEVMessagePtr> page;
        for (int m = 0; m < 10; ++m) {
            auto message = std::make_shared<QEVMessage>();
            message->mTopicId = topicId;
            message->mSenderId = LargeSchoolFixture::kFirstContactId + 1;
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
}
BENCHMARK(BM_Store1000ReceivedMessagesInPagesOf10)->Unit(benchmark::kMillisecond)->Iterations(20);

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
    LargeSchoolFixture scratch = school();
    qint64 clock = 1'650'000'000'000LL;
    for (auto _ : state) {
        state.PauseTiming();
        QEVSQLiteHandler::Transaction t(store());
        const qint64 topicId = falen::test::addLargeSchoolConversation(
            store(), scratch, 1, 700000, true, 5000, 5, clock);
        t.commit();
        state.ResumeTiming();
        if (topicId == 0 || !store().deleteMessagesWithTopicId(topicId))
            state.SkipWithError("conversation not cleared");
        state.PauseTiming();
        store().deleteTopicWithTopicId(topicId);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Clear5000MessageConversation)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
