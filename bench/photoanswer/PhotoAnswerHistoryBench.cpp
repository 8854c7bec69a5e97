// The question history at the size of a busy year: 1,000 stored questions listed on "我的提问",
// and what one report of the history model costs the screen (the table's next page read, the rows
// rebuilt and the table reloaded), plus the refresh that starts the list again from the table.
#include "entity/QEVMNLIOAnswerModel.h"
#include "model/QEVSetting.h"
#include "model/models/QEVMENLIOImageSearchModel.h"
#include "network/QEVNetworkMonitor.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kStored = 1000;

void storeHistory() {
    static const bool stored = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        if (!store.setUserDBWithUserId(3001))
            return false;
        QEVSetting::sharedSetting()->setUserId(3001);
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明妈妈"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kStored; ++i) {
            QEVMNLIOAnswerModel record;
            record.image_search_id = 10000 + kStored - i;
            record.is_figured_out = i % 7 ? 1 : 0;
            record.abstract =
                QStringLiteral("第%1题 一个长方形的长是8厘米，宽是5厘米，它的面积是多少平方厘米？")
                    .arg(record.image_search_id);
            if (record.is_figured_out)
                record.answer_html_content = QStringLiteral("<p>8×5=40（平方厘米）</p>");
            record.image_url = QStringLiteral("http://127.0.0.1:9/images/%1.jpg").arg(i);
            record.thumb_image_url =
                QStringLiteral("http://127.0.0.1:9/images/%1_thumb.jpg").arg(i);
            record.timestamp = now.addSecs(-600LL * (i + 1));
            store.insertImageSearchWithMENLIOAnswerModel(record);
        }
        return true;
    }();
    Q_UNUSED(stored);
}

//! "我的提问" offline, with every stored question listed.
struct Screen {
    Screen() {
        QEVNetworkMonitor::setReachableForTesting(false);
        storeHistory();
        window.resize(QEVWindow::kWidth, QEVWindow::kHeight);
        window.show();
        screen = new QEVMENLIOPhotoAnswerListViewController(&window);
        screen->setGeometry(window.rect());
        screen->loadViewIfNeeded();
        screen->show();
        QEVMENLIOImageSearchModel* model = screen->imageSearchModel();
        while (!model->fetchLocalFormerImageSearchHistory().isEmpty()) {
        }
        model->loadMore();
        QCoreApplication::processEvents();
    }
    QWidget window;
    QEVMENLIOPhotoAnswerListViewController* screen = nullptr;
};

// A load-more report over the whole list of 1,000: the (empty) next page read from the table, the
// rows rebuilt and the table reloaded.
void BM_ReportOverThousandListed(benchmark::State& state) {
    Screen screen;
    QEVMENLIOImageSearchModel* model = screen.screen->imageSearchModel();
    if (model->topicArray().size() != kStored)
        state.SkipWithError("the history was not listed whole");
    for (auto _ : state) {
        model->loadMore();
        benchmark::DoNotOptimize(screen.screen->table()->visibleCells().size());
    }
}
BENCHMARK(BM_ReportOverThousandListed)->Unit(benchmark::kMillisecond);

// A refresh offline: the newest ten read from a table of 1,000, the list started again and the
// table reloaded.
void BM_RefreshFromThousandStored(benchmark::State& state) {
    Screen screen;
    QEVMENLIOImageSearchModel* model = screen.screen->imageSearchModel();
    for (auto _ : state) {
        model->fetchRefreshImageSearchHistory();
        benchmark::DoNotOptimize(screen.screen->table()->visibleCells().size());
    }
}
BENCHMARK(BM_RefreshFromThousandStored)->Unit(benchmark::kMillisecond);

} // namespace
