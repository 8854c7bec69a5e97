// Favourites at the size of a heavy user (5,000 stored): one offline page read from the store,
// and "我的收藏" paged from the store to its end, counting the row widgets it keeps.
#include "entity/QEVFavorite.h"
#include "foundation/QEVManualTimeline.h"
#include "model/models/QEVFavoriteModel.h"
#include "model/QEVSetting.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kUserId = 71001;
constexpr int kStored = 5000;

QEVSQLiteHandler& store()
{
    return QEVSQLiteHandler::handler();
}

//! 5,000 favourites of every kind, stored once per run; ids 1 to 5,000.
void storeFavorites()
{
    static const bool stored = [] {
        store().setUserDBWithUserId(kUserId);
        QEVSetting::sharedSetting()->setUserId(kUserId);
        QList<std::shared_ptr<QEVFavorite>> all;
        for (int id = 1; id <= kStored; ++id) {
            auto f = std::make_shared<QEVFavorite>();
            f->favoriteID = id;
            f->authorId = 2000 + id % 40;
            f->authorName = QStringLiteral("老师%1").arg(id % 40);
            const auto type = FavoriteType(1 + id % 4);
            f->type = qint8(type);
            f->content = FavoriteContent::make(
                type, QStringLiteral("明天上午九点在学校三楼会议室召开家长会，请准时参加。第%1条").arg(id),
                QStringLiteral("http://img.example.cn/f/%1.jpg").arg(id), id % 60);
            f->time = QDateTime::fromSecsSinceEpoch(1700000000 + id * 60);
            f->avatarURL = QStringLiteral("http://img.example.cn/a/%1_b.jpg#http://img.example.cn/a/%1_s.jpg")
                               .arg(f->authorId);
            all << f;
        }
        return store().insertFavoriteWithFavorites(all);
    }();
    if (!stored)
        std::abort();
}

// One page of 20 as the offline model reads it, at the newest, the middle and the oldest end.
void BM_OfflineFavoritePage(benchmark::State& state)
{
    storeFavorites();
    const qint64 cursor = state.range(0);
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto page = store().queryFavoriteWithFavoriteID(cursor, QEVFavoriteModel::kPageSize);
        rows = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OfflineFavoritePage)->Arg(0)->Arg(2500)->Arg(21)->Unit(benchmark::kMicrosecond);

// "我的收藏" paged from the store to the end (250 pages) while scrolled to each page's end; the
// row widgets kept against the rows on screen.
void BM_FavoriteListPagedToTheEnd(benchmark::State& state)
{
    storeFavorites();
    int cells = 0;
    int visible = 0;
    int rows = 0;
    for (auto _ : state) {
        QEVManualTimeline timeline;
        QEVWindow window;
        auto* list = new QEVFavoriteViewController();
        auto* nav = new QEVNavigationViewController(list);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
        QEVTableView* table = list->table();
        while (list->canLoadMore()) {
            table->setContentOffset(QPointF(0, table->maxOffsetY()));
            list->loadMore();
            timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
        }
        table->setContentOffset(QPointF(0, table->maxOffsetY()));
        QApplication::processEvents();
        rows = table->numberOfRowsInSection(0);
        cells = int(table->findChildren<QEVTopicCell*>().size());
        visible = int(table->visibleCells().size());
    }
    state.counters["rows"] = rows;
    state.counters["rowWidgets"] = cells;
    state.counters["visibleRows"] = visible;
}
BENCHMARK(BM_FavoriteListPagedToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
