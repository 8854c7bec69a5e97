// The board feed over a store of 5,000 topics: opening the board and painting its first page,
// paging offline through every topic (the offline delay run at once), and the GUI thread while
// nine camera-size pictures of a post are encoded on a worker.
#include "entity/QEVComment.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "foundation/QEVManualTimeline.h"
#include "model/QEVSetting.h"
#include "model/models/QEVForumModel.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "network/QEVMessagePacket.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

constexpr qint64 kBoard = 101;
constexpr int kTopics = 5000;
constexpr int kViewHeight = 603;

std::shared_ptr<QEVForum> board()
{
    auto forum = std::make_shared<QEVForum>();
    forum->forumId = kBoard;
    forum->forumName = QStringLiteral("一年级(1)班");
    forum->role = 1;
    return forum;
}

// A signed-in parent whose store holds 5,000 topics of the board: texts of several lengths,
// every third with pictures, every second with a few comments.
void prepareStore()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QEVSetting::sharedSetting()->setUserId(3001);
    QEVSetting::sharedSetting()->setUserName(QStringLiteral("李明妈妈"));
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    store.setUserDBWithUserId(3001);
    const QString sentence = QStringLiteral("今天的班级活动很精彩，孩子们都很开心。");
    for (int i = 1; i <= kTopics; ++i) {
        QEVForumTopic topic;
        topic.aId = i;
        topic.type = 1;
        topic.forumId = kBoard;
        topic.author = 2000 + i % 40;
        topic.authorName = QStringLiteral("家长%1").arg(i % 40);
        topic.time = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(i) * 600);
        topic.setContent(sentence.repeated(1 + i % 6));
        if (i % 3 == 0) {
            for (int p = 0; p < 1 + i % 9; ++p) {
                topic.thumbUrl << QStringLiteral("http://127.0.0.1:9/t/%1-%2.webp").arg(i).arg(p);
                topic.imgUrl << QStringLiteral("http://127.0.0.1:9/p/%1-%2.webp").arg(i).arg(p);
            }
            topic.imgCount = qint8(topic.imgUrl.size());
        }
        QList<std::shared_ptr<QEVComment>> comments;
        for (int c = 0; i % 2 == 0 && c < 3; ++c) {
            auto comment = std::make_shared<QEVComment>();
            comment->aId = qint64(i) * 10 + c;
            comment->topicId = i;
            comment->forumId = kBoard;
            comment->author = 3002;
            comment->authorName = QStringLiteral("张华爸爸");
            comment->content = QStringLiteral("说得好%1").arg(c);
            comments << comment;
        }
        topic.setComments(comments);
        store.insertIntoTopicWithTopic(topic);
    }
    QEVForumModel::shareForumModel()->responesForums({board()});
}

struct Screen {
    QEVWindow window;
    QEVTopicListViewController* feed = nullptr;
    Screen()
    {
        feed = new QEVTopicListViewController(QEVForumModel::shareForumModel()->forumArray().value(0));
        window.setRootViewController(feed);
        feed->resize(QEVWindow::kWidth, kViewHeight);
    }
    //! Loads the view (its first page comes from the store at once) and paints it.
    void openAndPaint()
    {
        feed->loadViewIfNeeded();
        feed->table()->setGeometry(feed->rect());
        QImage frame(feed->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        feed->render(&painter);
    }
    int rowWidgets() const { return int(feed->table()->findChildren<QEVTopicListCell*>().size()); }
};

void BM_OpenBoardAndPaintFirstPage(benchmark::State& state)
{
    prepareStore();
    int rows = 0;
    int widgets = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<Screen>();
        screen->openAndPaint();
        rows = int(screen->feed->topicModel()->topicArray().size());
        widgets = screen->rowWidgets();
        state.PauseTiming();
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rowWidgets"] = widgets;
}

void BM_PageOfflineThroughEveryTopic(benchmark::State& state)
{
    prepareStore();
    QEVManualTimeline timeline;
    Screen screen;
    screen.openAndPaint();
    double worstMs = 0;
    int maxWidgets = 0;
    int pages = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        screen.feed->loadMore();
        // The offline page waits half a second, run at once here.
        timeline.advance(QEVTopicModel::kOfflineLoadMoreMs);
        // The user scrolled to the bottom for the next page: the new rows come into view.
        QEVTableView* table = screen.feed->table();
        table->setContentOffset(QPointF(0, std::max<qreal>(0, table->contentSize().height()
                                                                   - table->height())));
        QCoreApplication::processEvents();
        // Rows that scrolled away go as the event loop would let them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        worstMs = std::max(worstMs, ms);
        maxWidgets = std::max(maxWidgets, screen.rowWidgets());
        ++pages;
    }
    state.counters["pages"] = pages;
    state.counters["shown"] = double(screen.feed->topicModel()->topicArray().size());
    state.counters["worstPageMs"] = worstMs;
    state.counters["maxRowWidgets"] = maxWidgets;
}

// Camera-size pictures with detail, so that the encoder has real work.
QList<QImage> cameraPictures()
{
    QList<QImage> pictures;
    for (int i = 0; i < 9; ++i) {
        QImage picture(3264, 2448, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb((x * 7 + i * 40) & 255, (y * 3 + x / 5) & 255, (x ^ y) & 255);
        }
        pictures << picture;
    }
    return pictures;
}

// The posting screen's path: the pictures encoded on a worker, the finished record handed
// back and packed for the connection on the GUI thread. A 1 ms timer on the GUI thread measures
// its longest stall meanwhile.
void BM_EncodeNinePicturesOffTheGuiThread(benchmark::State& state)
{
    const QList<QImage> pictures = cameraPictures();
    double worstStallMs = 0;
    qint64 packedBytes = 0;
    for (auto _ : state) {
        std::atomic<bool> finished = false;
        QElapsedTimer sinceTick;
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
        QObject context;
        QThreadPool::globalInstance()->start([&] {
            auto record = std::make_shared<QEVForumPublishTopicProtocol>();
            const bool built = QEVPostTopicViewController::buildPublishRecord(
                kBoard, QStringLiteral("运动会的照片"), pictures, record.get());
            QMetaObject::invokeMethod(
                &context,
                [&, record, built] {
                    if (built) {
                        QEVMessagePacket packet;
                        record->clientPackImpl(packet);
                        packedBytes = packet.data().size();
                    }
                    finished = true;
                },
                Qt::QueuedConnection);
        });
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        tick.stop();
        worstStallMs = std::max(worstStallMs, stall);
    }
    state.counters["worstGuiStallMs"] = worstStallMs;
    state.counters["recordKB"] = double(packedBytes) / 1024;
}

} // namespace

BENCHMARK(BM_OpenBoardAndPaintFirstPage)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PageOfflineThroughEveryTopic)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kTopics / QEVTopicModel::kPageSize - 1);
BENCHMARK(BM_EncodeNinePicturesOffTheGuiThread)->Unit(benchmark::kMillisecond)->Iterations(3);
