// Message rows of a long conversation: 5,000 mixed messages (60 % text, a third of them with
// links; 15 % pictures; 15 % voice; 5 % flowers; 5 % news) laid out from nothing and again from
// the layout cache, and the 5-second tick of the time pills over 500 built rows.
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "model/QEVSetting.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVMessageTimeLabel.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QHash>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

// Generates a repeatable conversation and times three costs of showing it: computing each row's
// layout with an empty cache, asking a filled cache for the same rows, and refreshing the time
// labels of real row widgets. Both layout benchmarks create no widgets and pass the same arguments
// for each row, so their difference shows what the cache saves. The tick benchmark moves a manual
// clock by hand and triggers each refresh itself. Messages and contacts are built on first use and
// shared, and their id ranges have to agree.
constexpr qint64 kOwnId = 1000;
constexpr int kRows = 5000;
constexpr int kBuiltRows = 500;

const QStringList& phrases()
{
    static const QStringList list = {
        QStringLiteral("明天上午九点在学校操场举行升旗仪式"), QStringLiteral("请家长准时送孩子到校"),
        QStringLiteral("今天的数学作业是练习册第十二页"), QStringLiteral("好的，谢谢老师！"),
        QStringLiteral("孩子今天有点发烧，请假一天"), QStringLiteral("收到"),
        QStringLiteral("周五下午家长会，地点在三楼会议室"), QStringLiteral("Please bring the form back"),
        QStringLiteral("运动会报名截止到本周三"), QStringLiteral("辛苦了")};
    return list;
}

QString textOf(QRandomGenerator& random, bool withLink)
{
    QString text;
    // One to five phrases, so the text is never empty and bounded() below gets a positive limit
    // for the link's position.
    const int pieces = 1 + int(random.bounded(5));
    for (int i = 0; i < pieces; ++i)
        text += phrases().at(int(random.bounded(int(phrases().size())))) + QStringLiteral("，");
    if (withLink) {
        const QString link = QStringLiteral(" http://school.example.cn/notice?id=%1 ")
                                 .arg(random.bounded(100000));
        // The position runs from 0 to size - 1, so a link can open the text or split a phrase but
        // never follows the last comma. The spaces around it keep it apart from the characters
        // beside it.
        text.insert(int(random.bounded(int(text.size()))), link);
        if (random.bounded(3) == 0)
            text.prepend(QStringLiteral("13812345678 "));
    }
    return text;
}

//! The mixed conversation, the same on every run.
const QList<QEVMessagePtr>& conversation()
{
    static const QList<QEVMessagePtr> messages = [] {
        // The fixed seed makes the list repeatable. The draws share one sequence, so adding,
        // removing or reordering one changes the messages after it, and results no longer compare
        // with earlier ones.
        QRandomGenerator random(19);
        QList<QEVMessagePtr> list;
        const QDateTime start = QEVManualTimeline::defaultStart().addSecs(-4 * 3600);
        for (int i = 0; i < kRows; ++i) {
            auto message = std::make_shared<QEVMessage>();
            // About half the messages are the user's own; the other senders are 2001 to 2020, the
            // teachers that environment() knows.
            message->mSenderId = random.bounded(2) ? kOwnId : 2001 + random.bounded(20);
            // Multiplying before dividing keeps whole seconds: row 2,500 falls at 7,200 s, half
            // way, and the last at 14,397 s, 3 s before the default start. The largest product,
            // about 72 million, fits an int.
            message->mRecvTime = start.addSecs(i * 4 * 3600 / kRows);
            // Thresholds are cumulative over 0 to 99: 60 to 74 is a picture, 75 to 89 a voice
            // message.
            const int kind = int(random.bounded(100));
            if (kind < 60) {
                message->mType = MessageContentType::Text;
                message->mContent = textOf(random, random.bounded(3) == 0);
            } else if (kind < 75) {
                message->mType = MessageContentType::Picture;
                message->mContent = QStringLiteral("%1.webp").arg(i);
            } else if (kind < 90) {
                message->mType = MessageContentType::Voice;
                message->mContent = QStringLiteral("%1.amr").arg(i);
                // 0 to 60, so voice rows of length zero occur too.
                message->length = qint32(random.bounded(61));
            } else if (kind < 95) {
                message->mType = MessageContentType::Flower;
            } else {
                message->mType = MessageContentType::News;
                message->mContent = QStringLiteral(R"({"template":%1,"articles":[]})")
                                        .arg(1 + random.bounded(6));
            }
            // Own messages get a single receiver from 3001 to 3040, the parents known to
            // environment(). Of the others, about one in four asks for a reply.
            if (message->mSenderId == kOwnId) {
                QEVMessageRecevier receiver;
                receiver.receiverId = 3001 + random.bounded(40);
                receiver.msgState = MessageState::Received;
                message->mReceivers << receiver;
            } else if (random.bounded(4) == 0) {
                message->reply = MessageReplyState::Requested;
            }
            list << message;
        }
        return list;
    }();
    return messages;
}

QEVChatMessageLayoutEnvironment environment()
{
    // Built once; the copies of the environment all look contacts up in this one map.
    static const auto contacts = [] {
        QHash<qint64, std::shared_ptr<QEVContactUser>> map;
        for (qint64 id = 2001; id <= 2020; ++id) {
            auto teacher = std::make_shared<QEVContactUser>();
            teacher->contactID = id;
            teacher->alias = QStringLiteral("老师%1").arg(id);
            map.insert(id, teacher);
        }
        for (qint64 id = 3001; id <= 3040; ++id) {
            auto parent = std::make_shared<QEVContactParent>();
            parent->contactID = id;
            parent->childName = QStringLiteral("学生%1").arg(id);
            map.insert(id, parent);
        }
        return map;
    }();
    QEVChatMessageLayoutEnvironment environment;
    environment.screenWidth = QEVWindow::kWidth;
    environment.fontSize = 14;
    environment.ownUserId = kOwnId;
    environment.childName = QStringLiteral("小明");
    // The map is static, so the lambda needs no capture and stays valid after this function
    // returns. An unknown id gives a null pointer.
    environment.contact = [](qint64 id) { return contacts.value(id); };
    return environment;
}

//! Every row laid out from nothing: an empty cache, the real text measurer.
void BM_ChatRowsLayoutCold(benchmark::State& state)
{
    const QEVChatMessageLayoutEnvironment env = environment();
    qreal height = 0;
    for (auto _ : state) {
        // A new cache for each iteration, so no row is found from the pass before; creating and
        // destroying it is part of the time.
        QEVChatMessageLayoutCache cache;
        // Reset for each pass, so the counter gives the height of one conversation, not a sum over
        // iterations.
        height = 0;
        for (int i = 0; i < kRows; ++i)
            height += cache.layout(conversation().at(i), true, i % 5 == 0, env)->height;
    }
    state.counters["rows"] = kRows;
    state.counters["total_height"] = height;
}
BENCHMARK(BM_ChatRowsLayoutCold)->Unit(benchmark::kMillisecond);

//! The same rows again, as a rebuilt list asks for them.
void BM_ChatRowsLayoutFromCache(benchmark::State& state)
{
    const QEVChatMessageLayoutEnvironment env = environment();
    QEVChatMessageLayoutCache cache;
    // Fills the cache outside the timed loop with the same flags and environment, so the timed
    // pass asks for exactly what was stored here.
    for (int i = 0; i < kRows; ++i)
        cache.layout(conversation().at(i), true, i % 5 == 0, env);
    qreal height = 0;
    for (auto _ : state) {
        height = 0;
        for (int i = 0; i < kRows; ++i)
            height += cache.layout(conversation().at(i), true, i % 5 == 0, env)->height;
    }
    state.counters["rows"] = kRows;
    benchmark::DoNotOptimize(height);
}
BENCHMARK(BM_ChatRowsLayoutFromCache)->Unit(benchmark::kMillisecond);

//! One tick of the time pills over 500 built rows that all show a pill, a minute after the last
//! tick, so that the pills of recent messages change their text and are measured again.
void BM_PillTickOverBuiltRows(benchmark::State& state)
{
    QEVManualTimeline timeline;
    // Rows are not told whose messages are the user's own, unlike the layout environment, so the
    // setting must be in place before they are built.
    QEVSetting::sharedSetting()->setUserId(kOwnId);
    QEVWindow window;
    window.makeKeyAndVisible();
    // Declared after the window, so it is destroyed first and leaves its parent before the window
    // goes. The rows are its children and are deleted with it.
    QWidget column(&window);
    QList<QEVChatMessageView*> rows;
    // The last 500 messages, 4,500 to 4,999, cover the 24 minutes before the default start (row
    // 4,500 falls at 12,960 of 14,400 s).
    for (int i = kRows - kBuiltRows; i < kRows; ++i)
        rows << new QEVChatMessageView(conversation().at(i), true, true, i, &column);
    QCoreApplication::processEvents();
    // The benchmark drives the ticks itself.
    QEVAutoRefreshTimeLabel::stopRefreshTime();
    QList<QEVAutoRefreshTimeLabel*> labels;
    // Collected once; the rows live until the end of the benchmark, so these pointers stay valid
    // through every tick.
    for (QEVChatMessageView* row : rows)
        labels << row->timeLabel()->label();
    qint64 changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        timeline.advance(60 * 1000);
        QStringList before;
        for (const QEVAutoRefreshTimeLabel* label : labels)
            before << label->text();
        state.ResumeTiming();
        // The only work between resuming and pausing; moving the clock and reading the texts stay
        // outside the time.
        QEVAutoRefreshTimeLabel::postUpdateNotify();
        state.PauseTiming();
        for (int i = 0; i < labels.size(); ++i)
            changed += labels.at(i)->text() != before.at(i);
        state.ResumeTiming();
    }
    state.counters["rows"] = kBuiltRows;
    // An average per tick: 2,500 changes in 50 ticks give 50. The lower bound of 1 avoids a
    // division by zero.
    state.counters["pills_changed_per_tick"] =
        double(changed) / double(std::max<qint64>(1, state.iterations()));
}
// The count is fixed because each tick ages the messages by a minute: 50 ticks take the oldest
// from about 24 to 74 minutes. Another count would reach other ages, and the average would cover
// different label texts.
BENCHMARK(BM_PillTickOverBuiltRows)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
