// The chat on the large school's class conversation of 5,000 messages: opening it with its
// newest page, on a bare stack and, as the client does, from the conversation list of the main
// shell with the push animated (its main thread's CPU time is held against the first, timed
// beside it in the same iterations); and, with all 5,000 loaded, one received message and one
// older page each laid out and shown, and the window resized under the open chat.
#include "BenchClock.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/message/QEVChatViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

QEVTopicPtr bigConversation()
{
    static qint64 bigTopicId = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        const LargeSchoolFixture made = falen::test::generateLargeSchool(store);
        QEVSetting::sharedSetting()->setUserId(LargeSchoolFixture::kOwnUserId);
        QEVContactDataHandler::handler()->loadContact();
        QEVMessageDataHandler::handler()->loadTopics();
        return made.bigTopicId;
    }();
    return QEVMessageDataHandler::handler()->getTopicWithTopicId(bigTopicId);
}

//! A window with a stack whose root stays; chats are pushed over it.
struct Stack {
    Stack()
    {
        window = std::make_unique<QEVWindow>();
        stack = new QEVNavigationViewController(new QEVViewController());
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        QCoreApplication::processEvents();
    }
    QEVChatViewController* open(const QEVTopicPtr& topic)
    {
        QEVMessageDataHandler::handler()->setTopic(topic);
        auto* chat = new QEVChatViewController();
        stack->pushViewController(chat, false);
        QCoreApplication::processEvents();
        return chat;
    }
    void close()
    {
        stack->popToRootViewController(false);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<QEVWindow> window;
    QEVNavigationViewController* stack;
};

//! A message as a new read of the store gives it.
QEVMessagePtr readAgain(const QEVMessage& stored)
{
    auto message = std::make_shared<QEVMessage>();
    message->msgId = stored.msgId;
    message->mSenderId = stored.mSenderId;
    message->mTopicId = stored.mTopicId;
    message->mContent = stored.mContent;
    message->mType = stored.mType;
    message->mRecvTime = stored.mRecvTime;
    message->mReceivers = stored.mReceivers;
    message->length = stored.length;
    message->msgtype = stored.msgtype;
    message->sessionType = stored.sessionType;
    message->sessionID = stored.sessionID;
    message->setMOriginateMessageID(stored.mOriginateMessageID());
    return message;
}

//! The conversation with every stored message loaded, and its chat open over them.
QEVChatViewController* openFullyLoaded(Stack& shown)
{
    const QEVTopicPtr topic = bigConversation();
    QEVChatViewController* chat = shown.open(topic);
    // Older pages until the store has given everything.
    for (qsizetype before = -1; before != topic->mMsgs.size();) {
        before = topic->mMsgs.size();
        chat->refresh();
    }
    QCoreApplication::processEvents();
    return chat;
}

void BM_ChatOpensOnItsFirstPage(benchmark::State& state)
{
    const QEVTopicPtr topic = bigConversation();
    Stack shown;
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each opening reads the newest page anew, as a new start does.
        QEVMessageDataHandler::handler()->loadTopicMsgs(topic);
        state.ResumeTiming();
        QEVChatViewController* chat = shown.open(topic);
        rows = chat->messageItems().size();
        state.PauseTiming();
        shown.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ChatOpensOnItsFirstPage)->Unit(benchmark::kMillisecond);

void runEventLoopFor(int msec)
{
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

// The chat pushed, animated, over the conversation list of the main shell, until the push has
// ended: its CPU time (the main thread's) is held against the opening of BM_ChatOpensOnItsFirstPage,
// which each iteration also times on a bare stack beside it ("bareMs", "ratio"), so that both
// figures come from the same moments of a machine whose speed drifts.
void BM_ChatOpensFromTheShell(benchmark::State& state)
{
    const QEVTopicPtr topic = bigConversation();
    Stack bare;
    auto window = std::make_unique<QEVWindow>();
    auto* shell = new QEVMainViewController();
    window->setRootViewController(shell);
    window->makeKeyAndVisible();
    runEventLoopFor(1000); // the list built and painted
    auto* list = qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0));
    if (!list) {
        state.SkipWithError("no conversation list");
        return;
    }
    constexpr int kPushEndsMsec = 450;
    double shellMs = 0;
    double bareMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QEVMessageDataHandler::handler()->loadTopicMsgs(topic);
        const double bareStart = falen::bench::threadCpuMs();
        bare.open(topic);
        bareMs += falen::bench::threadCpuMs() - bareStart;
        bare.close();
        QEVMessageDataHandler::handler()->loadTopicMsgs(topic);
        state.ResumeTiming();
        const double start = falen::bench::threadCpuMs();
        QEVMessageDataHandler::handler()->setTopic(topic);
        list->pushViewController(new QEVChatViewController(), true);
        runEventLoopFor(kPushEndsMsec);
        shellMs += falen::bench::threadCpuMs() - start;
        state.PauseTiming();
        list->popToRootViewController(false);
        runEventLoopFor(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["bareMs"] = bareMs / double(state.iterations());
    state.counters["ratio"] = bareMs > 0 ? shellMs / bareMs : 0;
}
BENCHMARK(BM_ChatOpensFromTheShell)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ChatReceivesOneMessageWithAllLoaded(benchmark::State& state)
{
    Stack shown;
    QEVChatViewController* chat = openFullyLoaded(shown);
    const QEVTopicPtr topic = QEVMessageDataHandler::handler()->topic();
    qint64 serverId = 900000000;
    for (auto _ : state) {
        state.PauseTiming();
        auto message = std::make_shared<QEVMessage>();
        message->mSenderId = LargeSchoolFixture::kFirstContactId;
        message->mType = MessageContentType::Text;
        message->mContent = QStringLiteral("明天上午九点在操场集合，请准时到达。");
        message->msgtype = 2;
        message->mRecvTime = QEVClock::now();
        message->setMOriginateMessageID(++serverId);
        message->sessionType = SessionType::Class;
        message->sessionID = topic->mReceiverId;
        state.ResumeTiming();
        // Filed, announced, laid out and shown at the bottom of the chat.
        QEVMessageDataHandler::handler()->addMessage(message, topic, false);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(chat->messageItems().size());
    shown.close();
}
BENCHMARK(BM_ChatReceivesOneMessageWithAllLoaded)->Unit(benchmark::kMillisecond);

void BM_ChatShowsOneOlderPageWithAllLoaded(benchmark::State& state)
{
    Stack shown;
    QEVChatViewController* chat = openFullyLoaded(shown);
    const QEVTopicPtr topic = QEVMessageDataHandler::handler()->topic();
    QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
    for (auto _ : state) {
        state.PauseTiming();
        // The oldest ten leave the chat, to come back as the page timed.
        const qsizetype rest = topic->mMsgs.size() - 10;
        const QList<QEVMessagePtr> page = topic->mMsgs.mid(rest);
        topic->mMsgs.resize(rest);
        chats->setMessageArray(topic->mMsgs);
        chat->refreshMessageNotify();
        QCoreApplication::processEvents();
        // Read again, as from the store: new messages, no layout in memory.
        for (const QEVMessagePtr& message : page)
            topic->mMsgs.append(readAgain(*message));
        state.ResumeTiming();
        // The screen's part once the model has the page: ten rows put before the 5,026 shown,
        // laid out, and the table at its top.
        chats->setMessageArray(topic->mMsgs);
        QEVMessageDataHandler::OlderMessages older;
        older.added = 10;
        chat->loadMoreMessageNotify(QVariant::fromValue(older));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(chat->messageItems().size());
    shown.close();
}
BENCHMARK(BM_ChatShowsOneOlderPageWithAllLoaded)->Unit(benchmark::kMillisecond);

void BM_ChatResizedWithAllLoaded(benchmark::State& state)
{
    Stack shown;
    QEVChatViewController* chat = openFullyLoaded(shown);
    const int laidOutBefore = chat->layoutsMadeForTesting();
    bool wide = false;
    for (auto _ : state) {
        // Between a phone's width and a desktop's: every resize is to a width the rows were not
        // laid out for, and the chat stays at its newest message.
        wide = !wide;
        shown.window->resize(wide ? QSize(700, 880) : QSize(375, 667));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(chat->messageItems().size());
    state.counters["laidOutPerResize"] = double(chat->layoutsMadeForTesting() - laidOutBefore)
        / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    shown.close();
}
BENCHMARK(BM_ChatResizedWithAllLoaded)->Unit(benchmark::kMillisecond);

} // namespace
