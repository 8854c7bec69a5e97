// Huge texts arriving. From the contact whose chat is open, over the conversation list: the frame
// received on the connection's socket, read, stored, acknowledged and shown in the chat and the
// list. What counts is the longest time the main thread does not come back to its event loop (the
// window stands still that long), from the frame's arrival until everything settled. The texts
// are those that cost the most: 5 million Chinese characters (15 MB), 100,000 runs of
// right-to-left text, 2 million combining marks; beside them a line-long message. Then eight of
// 15 MB into a conversation not open: the memory they leave behind.
#include "BenchMemory.h"
#include "OnlineClient.h"
#include "SmallSchool.h"

#include "connection/QEVMessageHandler.h"
#include "devserver/commands/DevWire.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "network/QEVNetworkMonitor.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using falen::bench::ListOnline;
using falen::bench::pushedText;
using falen::bench::runFor;
using falen::bench::StallMeter;

//! The small school's third conversation, with one contact (the second is the chat opening
//! benchmark's).
qint64 contactConversationId()
{
    return falen::bench::smallSchool().topicIds.value(2);
}

QString textOfKind(int kind)
{
    switch (kind) {
    case 1:
        return QString(5'000'000, QChar(0x5B57));
    case 2:
        // Hebrew and Latin words in turn: every word a run of its own direction.
        return QStringLiteral("שלום abc ").repeated(100'000);
    case 3: {
        // One letter under two million accents.
        QString marks(2'000'001, QChar(0x0301));
        marks[0] = QLatin1Char('a');
        return marks;
    }
    default:
        return QStringLiteral("明天上午九点开家长会，请准时参加。");
    }
}

//! Arg: 0 a line, 1 five million Chinese characters, 2 right-to-left runs, 3 combining marks.
void BM_HugeTextArrivesInTheOpenChat(benchmark::State& state)
{
    const qint64 topicId = contactConversationId();
    const QByteArray content = textOfKind(int(state.range(0))).toUtf8();
    ListOnline client;
    // The list read the conversations again: the chat opens the one it holds now.
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = messages->getTopicWithTopicId(topicId);
    if (!topic || topic->mReceiverType != TopicReceiverType::Contact
        || !client.server.isConnected()) {
        state.SkipWithError("no conversation with a contact, or no connection");
        return;
    }
    messages->loadTopicMsgs(topic);
    messages->setTopic(topic);
    client.stack->pushViewController(new QEVChatViewController(), false);
    runFor(500);
    StallMeter meter;
    double longest = 0;
    bool shown = true;
    static qint64 serverId = 900'000'000; // new ids across runs
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray frame = pushedText(++serverId, topic->mReceiverId, content);
        state.ResumeTiming();
        meter.start();
        client.server.write(frame);
        runFor(1500);
        longest = std::max(longest, meter.stop());
        const QList<QEVMessagePtr> open = messages->messageArray();
        shown = shown && std::any_of(open.cbegin(), open.cend(), [](const QEVMessagePtr& m) {
                    return m->mOriginateMessageID() == serverId;
                });
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["text_bytes"] = double(content.size());
    state.counters["shown"] = shown ? 1 : 0;
}
BENCHMARK(BM_HugeTextArrivesInTheOpenChat)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

//! A conversation with one contact that neither this program's other benchmarks open nor the
//! opening benchmark measures; none when the school has no such conversation.
QEVTopicPtr conversationNotOpen()
{
    const QList<qint64>& ids = falen::bench::smallSchool().topicIds;
    for (qsizetype i = 3; i < ids.size(); ++i) {
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->getTopicWithTopicId(ids.at(i));
        if (topic && topic->mReceiverType == TopicReceiverType::Contact)
            return topic;
    }
    return nullptr;
}

//! The memory eight texts of 15 MB (five million Chinese characters each) leave behind when they
//! arrive in a conversation the parent is not reading, over the conversation list; then once the
//! parent has opened that chat and left it again, with the peak while it was open, and the longest
//! the window stood still while the chat opened. Resident memory as the system counts it (the
//! memory map of the store's file included).
void BM_HugeTextsIntoAConversationNotOpen(benchmark::State& state)
{
    constexpr int kTexts = 8;
    const QByteArray content = textOfKind(1).toUtf8();
    ListOnline client;
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic = conversationNotOpen();
    if (!topic || !client.server.isConnected()) {
        state.SkipWithError("no conversation with a contact, or no connection");
        return;
    }
    messages->setTopic(nullptr);
    static qint64 serverId = 950'000'000; // new ids across runs
    double before = 0;
    double arrived = 0;
    double openPeak = 0;
    double openStall = 0;
    double left = 0;
    bool stored = true;
    for (auto _ : state) {
        runFor(500);
        before = falen::bench::residentMiB();
        for (int i = 0; i < kTexts; ++i)
            client.server.write(pushedText(++serverId, topic->mReceiverId, content));
        const qint64 last = serverId;
        const auto newestId = [&] {
            const QEVTopicPtr now = messages->getTopicWithTopicId(topic->mTopicId);
            return now && !now->mMsgs.isEmpty() ? now->mMsgs.first()->mOriginateMessageID() : 0;
        };
        QElapsedTimer waited;
        waited.start();
        while (newestId() != last && waited.elapsed() < 120'000)
            runFor(100);
        stored = stored && newestId() == last;
        runFor(2000); // the syncs and acknowledgements behind them
        arrived = falen::bench::residentMiB() - before;

        falen::bench::resetPeakResident();
        StallMeter meter;
        meter.start();
        // Opened from the event loop, as a tap on its row does: the meter sees that turn too.
        QTimer::singleShot(0, client.stack, [&] {
            messages->setTopic(messages->getTopicWithTopicId(topic->mTopicId));
            client.stack->pushViewController(new QEVChatViewController(), false);
        });
        runFor(1000);
        openStall = meter.stop();
        openPeak = falen::bench::peakResidentMiB() - before;
        client.stack->popToRootViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        runFor(1000);
        left = falen::bench::residentMiB() - before;
    }
    state.counters["before_MiB"] = before;
    state.counters["arrived_grown_MiB"] = arrived;
    state.counters["open_peak_grown_MiB"] = openPeak;
    state.counters["open_stall_ms"] = openStall;
    state.counters["opened_left_grown_MiB"] = left;
    state.counters["stored"] = stored ? 1 : 0;
}
BENCHMARK(BM_HugeTextsIntoAConversationNotOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
