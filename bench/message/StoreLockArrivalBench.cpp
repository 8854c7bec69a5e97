// Messages arriving while another program holds the store's write lock (a plain sqlite3 in a
// transaction, as a backup tool or a curious parent runs it) for 20 s: 30 texts from a contact,
// pushed over that time, over the conversation list, and a text the parent sends meanwhile. What
// counts is the longest time the main thread does not come back to its event loop (the window
// stands still that long) while the lock is held. Once it ends, the texts come again, as the
// service hands out what it did not hear acknowledged, and each is kept once.
#include "OnlineClient.h"
#include "SmallSchool.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "support/OutsideStoreLock.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

using falen::bench::ListOnline;
using falen::bench::pushedText;
using falen::bench::runFor;
using falen::bench::StallMeter;

constexpr int kLockMs = 20'000;
constexpr int kTexts = 30;

//! A conversation with one contact the program's other benchmarks leave alone.
QEVTopicPtr quietConversation()
{
    const QList<qint64>& ids = falen::bench::smallSchool().topicIds;
    for (qsizetype i = ids.size() - 1; i >= 0; --i) {
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->getTopicWithTopicId(ids.at(i));
        if (topic && topic->mReceiverType == TopicReceiverType::Contact)
            return topic;
    }
    return nullptr;
}

qint64 storedFrom(qint64 sender, qint64 firstId, qint64 lastId)
{
    qint64 count = 0;
    QEVSQLiteHandler::handler().db()->select(
        "select count(*) from message_table where message_sender_id = ? and "
        "message_originate_id between ? and ?",
        [&](const QEVSQLiteDatabase::Row& row) { count = row.int64(0); }, sender, firstId,
        lastId);
    return count;
}

void BM_MessagesArriveWhileAnotherProgramHoldsTheStore(benchmark::State& state)
{
    ListOnline client;
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = quietConversation();
    if (!topic || !client.server.isConnected()) {
        state.SkipWithError("no conversation with a contact, or no connection");
        return;
    }
    static qint64 serverId = 970'000'000; // new ids across runs
    double longest = 0;
    qint64 kept = 0;
    bool sentKept = true;
    for (auto _ : state) {
        const qint64 first = serverId + 1;
        QList<QByteArray> frames;
        for (int i = 0; i < kTexts; ++i) {
            frames << pushedText(++serverId, topic->mReceiverId,
                                 QStringLiteral("锁住时收到的第%1条消息").arg(i).toUtf8());
        }
        falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
        if (!lock.isHolding()) {
            state.SkipWithError("sqlite3 could not hold the store");
            return;
        }
        StallMeter meter;
        meter.start();
        QElapsedTimer held;
        held.start();
        auto sent = std::make_shared<QEVMessage>();
        for (int i = 0; i < kTexts; ++i) {
            client.server.write(frames.at(i));
            if (i == kTexts / 2) {
                messages->setTopic(topic);
                sent->mSenderId = QEVSetting::sharedSetting()->userId();
                sent->mType = MessageContentType::Text;
                sent->mContent = QStringLiteral("锁住时发的消息");
                sent->mRecvTime = QEVClock::now();
                sent->msgtype = 2;
                messages->sendMessage(sent);
            }
            runFor(int(std::max<qint64>(0, kLockMs * (i + 1) / kTexts - held.elapsed())));
        }
        longest = std::max(longest, meter.stop());
        lock.release();
        // The service hands out again what it did not hear acknowledged.
        for (const QByteArray& frame : std::as_const(frames))
            client.server.write(frame);
        QElapsedTimer waited;
        waited.start();
        while (storedFrom(topic->mReceiverId, first, serverId) < kTexts
               && waited.elapsed() < 30'000)
            runFor(100);
        runFor(1000);
        kept = storedFrom(topic->mReceiverId, first, serverId);
        sentKept = sentKept && sent->msgId > 0 && messages->heldCount() == 0;
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["texts_kept"] = double(kept);
    state.counters["sent_text_kept"] = sentKept ? 1 : 0;
}
BENCHMARK(BM_MessagesArriveWhileAnotherProgramHoldsTheStore)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
