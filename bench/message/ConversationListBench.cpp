// The conversation list at the size of a large school (2,000 conversations, 5,000 contacts, a
// fifth of the conversations custom groups with long titles, three pinned): the snapshot taken on
// the main thread, one build of the sections, installing a build in the shown list, and a burst
// of 200 changes in one second.
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVConversationListBuilder.h"
#include "screens/message/QEVMessageViewController.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using falen::test::LargeSchoolFixture;

//! The large school with its class conversations turned into custom groups with long titles,
//! and three conversations pinned; loaded into the handlers once.
void loadLargeSchool()
{
    static const bool loaded = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(LargeSchoolFixture::kOwnUserId);
        const LargeSchoolFixture made = falen::test::generateLargeSchool(store);
        QEVSQLiteDatabase* db = store.db();
        for (int c = 0; c < made.size.boards; ++c) {
            const qint64 groupId = 700000 + c;
            store.insertGroupWithGroupId(groupId, QStringLiteral("兴趣小组%1").arg(c));
            QList<qint64> members;
            for (qint64 m = c; m < made.size.contacts; m += made.size.boards * 4)
                members << LargeSchoolFixture::kFirstContactId + m;
            store.insertGroupMemberWithGroupId(groupId, members);
        }
        db->run("update topic_table set topic_receiver_type = 1, topic_name = "
                "'家长委员会第' || topic_id || '小组周末活动安排与志愿者报名讨论' "
                "where topic_receiver_type = 0");
        db->run("update topic_table set topic_is_top = 1 where topic_id in "
                "(select topic_id from topic_table where topic_receiver_type = 100 "
                "order by topic_id limit 3)");
        QEVSetting::sharedSetting()->setAvatarURL(QStringLiteral("http://img.example/me.jpg"));
        QEVContactDataHandler::handler()->loadContact();
        QEVMessageDataHandler::handler()->loadTopics();
        return made.bigTopicId != 0;
    }();
    Q_UNUSED(loaded);
}

QEVConversationSnapshot::TitleWidth rowTitleWidth()
{
    const QFont font = QEVAppStyle::boldSystemFont(15);
    return QEVConversationSnapshot::fontTitleWidth(font.family(), font.pixelSize(), true);
}

//! The list shown in a window, as the first tab shows it.
struct ShownList {
    ShownList()
    {
        window = std::make_unique<QEVWindow>();
        list = new QEVMessageViewController();
        window->setRootViewController(new QEVNavigationViewController(list));
        window->makeKeyAndVisible();
        settle();
    }
    void settle() const
    {
        while (list->builder()->hasWork())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QEVWindow> window;
    QEVMessageViewController* list;
};

void BM_ConversationListSnapshot(benchmark::State& state)
{
    loadLargeSchool();
    size_t conversations = 0;
    for (auto _ : state) {
        QEVConversationListBuilder::Input input =
            QEVConversationListBuilder::inputFromModel(std::nullopt, rowTitleWidth());
        conversations = input.snapshot.conversations.size();
        benchmark::DoNotOptimize(input);
    }
    state.counters["conversations"] = double(conversations);
}
BENCHMARK(BM_ConversationListSnapshot)->Unit(benchmark::kMillisecond);

void BM_ConversationListBuild(benchmark::State& state)
{
    loadLargeSchool();
    const QEVConversationListBuilder::Input input =
        QEVConversationListBuilder::inputFromModel(std::nullopt, rowTitleWidth());
    int cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each build measures with metrics of its own, as every real build does.
        QEVConversationSnapshot snapshot = input.snapshot;
        snapshot.titleWidth = rowTitleWidth();
        state.ResumeTiming();
        const QEVConversationSections built = buildConversationSections(snapshot);
        cut = 0;
        for (const QEVConversationSection& section : built.sections) {
            for (const QEVConversationRow& row : section.rows)
                cut += row.titleIncomplete ? 1 : 0;
        }
    }
    state.counters["cut_titles"] = cut;
}
BENCHMARK(BM_ConversationListBuild)->Unit(benchmark::kMillisecond);

void BM_ConversationListInstall(benchmark::State& state)
{
    loadLargeSchool();
    ShownList shown;
    const QEVConversationListBuilder::Input input =
        QEVConversationListBuilder::inputFromModel(std::nullopt, rowTitleWidth());
    const QEVConversationSections built = buildConversationSections(input.snapshot);
    for (auto _ : state) {
        state.PauseTiming();
        QEVConversationSections copy = built;
        state.ResumeTiming();
        QEVConversationListBuilder::attachTopics(copy, input.topics);
        shown.list->installSections(copy.sections);
    }
    state.counters["rows"] = double(input.topics.size() + 1);
}
BENCHMARK(BM_ConversationListInstall)->Unit(benchmark::kMillisecond);

//! 200 changes of the conversation model spread over one second, as pushes would bring them;
//! counts the builds they cause and checks that the list ends as one build of the final data.
void BM_TwoHundredUpdatesInOneSecond(benchmark::State& state)
{
    loadLargeSchool();
    ShownList shown;
    const QString update = QString::fromLatin1(QEVNotifyMessageUpdate);
    quint64 builds = 0;
    bool sameAsOneBuild = false;
    for (auto _ : state) {
        const quint64 before = shown.list->builder()->buildCount();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 200; ++i) {
            QEVNotificationCenter::defaultCenter()->post(update);
            // Spread the posts over a second, running the event loop in between.
            while (clock.elapsed() < (i + 1) * 5)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        shown.settle();
        builds = shown.list->builder()->buildCount() - before;

        QEVConversationSections direct = buildConversationSections(
            QEVConversationListBuilder::inputFromModel(std::nullopt, rowTitleWidth()).snapshot);
        const QList<QEVConversationSection>& last = shown.list->sections();
        sameAsOneBuild = last.size() == direct.sections.size();
        for (int s = 0; sameAsOneBuild && s < last.size(); ++s) {
            sameAsOneBuild = last.at(s).rows.size() == direct.sections.at(s).rows.size();
            for (int r = 0; sameAsOneBuild && r < last.at(s).rows.size(); ++r)
                sameAsOneBuild = last.at(s).rows.at(r).index == direct.sections.at(s).rows.at(r).index
                    && last.at(s).rows.at(r).shownTitle == direct.sections.at(s).rows.at(r).shownTitle;
        }
    }
    state.counters["builds"] = double(builds);
    state.counters["same_as_one_build"] = sameAsOneBuild ? 1 : 0;
}
BENCHMARK(BM_TwoHundredUpdatesInOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
