// Opening a chat whose newest page holds one 5-million-character message from the contact,
// beside the same chat with that message a line long and with it as long as a row draws: time
// and the memory the opening takes.
#include "BenchMemory.h"
#include "SmallSchool.h"

#include "entity/QEVTopic.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/message/QEVChatViewController.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

constexpr qsizetype kHugeLength = 5'000'000;

struct Conversation {
    QEVTopicPtr topic;
    qint64 newestReceivedId = 0;
};

//! A small school; its second conversation is with one contact, fifteen messages long.
const Conversation& conversation()
{
    static const Conversation made = [] {
        const LargeSchoolFixture& school = falen::bench::smallSchool();
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        Conversation c;
        c.topic = QEVMessageDataHandler::handler()->getTopicWithTopicId(school.topicIds.value(1));
        store.db()->select(
            "select max(message_id) from message_table where message_topic_id = ? "
            "and message_sender_id != ?",
            [&c](const QEVSQLiteDatabase::Row& row) { c.newestReceivedId = row.int64(0); },
            c.topic ? c.topic->mTopicId : 0, LargeSchoolFixture::kOwnUserId);
        return c;
    }();
    return made;
}

//! The newest message of the contact gets `text`, as the store would give it after a push.
void storeNewestText(const QString& text)
{
    QEVSQLiteHandler::handler().db()->run(
        "update message_table set message_content = ? where message_id = ?", text,
        conversation().newestReceivedId);
}

//! Arg 0: every message a line long; 1: the newest from the contact 5,000,000 characters; 2: that
//! message 3,000 characters, the most a row draws.
void BM_ChatOpensWithOneHugeText(benchmark::State& state)
{
    const Conversation& c = conversation();
    if (!c.topic || c.newestReceivedId == 0) {
        state.SkipWithError("no conversation");
        return;
    }
    const qsizetype lengths[] = {0, kHugeLength, 3000};
    const qsizetype length = lengths[state.range(0)];
    storeNewestText(length > 0 ? QString(length, QChar(0x5B57))
                               : QStringLiteral("明天上午九点开家长会，请准时参加。"));
    auto window = std::make_unique<QEVWindow>();
    auto* stack = new QEVNavigationViewController(new QEVViewController());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    QCoreApplication::processEvents();
    double grownMiB = 0;
    qsizetype longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QEVMessageDataHandler::handler()->loadTopicMsgs(c.topic);
        QEVMessageDataHandler::handler()->setTopic(c.topic);
        QCoreApplication::processEvents();
        falen::bench::resetPeakResident();
        const double before = falen::bench::residentMiB();
        state.ResumeTiming();
        auto* chat = new QEVChatViewController();
        stack->pushViewController(chat, false);
        QCoreApplication::processEvents();
        state.PauseTiming();
        grownMiB = std::max(grownMiB, falen::bench::peakResidentMiB() - before);
        for (const QEVMessagePtr& message : QEVMessageDataHandler::handler()->messageArray())
            longest = std::max(longest, message->mContent.size());
        stack->popToRootViewController(false);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["longest_text"] = double(longest);
    state.counters["grown_MiB"] = grownMiB;
    storeNewestText(QStringLiteral("明天上午九点开家长会，请准时参加。"));
}
BENCHMARK(BM_ChatOpensWithOneHugeText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
