// Personal pages and notices over a real store: opening one member's page over 1,000 of their
// topics spread across five boards and painting its first page, and reading a page of notices
// (the newest and an older one) out of 1,000 stored comment notices.
#include "entity/QEVComment.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVNotice.h"
#include "model/QEVSetting.h"
#include "model/models/QEVNoticeModel.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVUserPageDataSource.h"
#include "screens/forum/QEVUserPageListCell.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kMember = 3901;
constexpr int kTopics = 1000;
constexpr int kNotices = 1000;
constexpr int kViewHeight = 603;
// Boards of their own, so that the board feed's benchmarks over the same store are untouched.
constexpr qint64 kFirstBoard = 901;
// Topic i gets this id plus i, and the comments and notices below build their own references from
// the same sum, so a change here moves them together.
constexpr qint64 kFirstTopic = 2000000;

// Fills the store once per process. Both benchmarks call it before their timing loop, so either
// can run alone under a filter, and the one that runs first pays for the fill outside its measured
// time.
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
    // One transaction spans all 2,000 inserts of topics and notices, so they are committed
    // together at the end rather than one by one.
    QEVSQLiteHandler::Transaction transaction(store);
    for (int i = 0; i < kTopics; ++i) {
        QEVForumTopic topic;
        topic.aId = kFirstTopic + i;
        topic.type = 1;
        topic.forumId = kFirstBoard + i % 5;
        topic.author = kMember;
        topic.authorName = QStringLiteral("王芳妈妈");
        // Ten minutes apart, so a higher i is a newer topic and topic 999 is the newest.
        topic.time = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(i) * 600);
        topic.setContent(sentence.repeated(1 + i % 6));
        if (i % 3 == 0) {
            // Only multiples of 3 get here, so i % 9 is 0, 3 or 6 and a topic has 1, 4 or 7
            // pictures: i = 6 gives 7, i = 9 gives 1 again.
            for (int p = 0; p < 1 + i % 9; ++p) {
                topic.thumbUrl << QStringLiteral("http://127.0.0.1:9/t/%1-%2.webp").arg(i).arg(p);
                topic.imgUrl << QStringLiteral("http://127.0.0.1:9/p/%1-%2.webp").arg(i).arg(p);
            }
            topic.imgCount = qint8(topic.imgUrl.size());
        }
        QList<std::shared_ptr<QEVComment>> comments;
        // The parity test sits in the loop condition: even topics get three comments, odd ones an
        // empty list.
        for (int c = 0; i % 2 == 0 && c < 3; ++c) {
            auto comment = std::make_shared<QEVComment>();
            // Ten ids are set aside for each topic, so they stay unique while c is below 10: topic
            // 2000004 with c = 2 gives 20000042.
            comment->aId = (kFirstTopic + i) * 10 + c;
            comment->topicId = topic.aId;
            comment->forumId = topic.forumId;
            comment->author = 3002;
            comment->authorName = QStringLiteral("张华爸爸");
            comment->content = QStringLiteral("说得好%1").arg(c);
            comments << comment;
        }
        topic.setComments(comments);
        store.insertIntoTopicWithTopic(topic);
    }
    for (int i = 0; i < kNotices; ++i) {
        QEVNotice notice;
        notice.replyID = 5000000 + i;
        // The same i % 5 as for the topics, so a notice names the board its topic is on. This also
        // needs kNotices to be no larger than kTopics, or the last notices would point at topics
        // that were not inserted.
        notice.forumID = kFirstBoard + i % 5;
        notice.topicID = kFirstTopic + i;
        notice.followerID = 3002;
        notice.followerName = QStringLiteral("张华爸爸");
        notice.content = QStringLiteral("说得好，我们也去%1").arg(i);
        notice.topicContent = sentence;
        notice.date = QDateTime::fromSecsSinceEpoch(1700000000 + qint64(i) * 60);
        store.insertCommentNoticeWithNotice(notice);
    }
    transaction.commit();
}

// Times building the window and page, reading the rows and painting them into an image. The
// window, image and painter are destroyed at the end of the loop body, after timing has resumed,
// so their teardown counts too.
void BM_OpenPersonalPageOverAThousandTopics(benchmark::State& state)
{
    prepareStore();
    int rows = 0;
    int widgets = 0;
    for (auto _ : state) {
        QEVWindow window;
        auto* page = new QEVUserPageViewController(kMember);
        window.setRootViewController(page);
        page->resize(QEVWindow::kWidth, kViewHeight);
        // Offline the first page comes from the store at once.
        page->loadViewIfNeeded();
        page->table()->setGeometry(page->rect());
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        page->render(&painter);
        // Rows held by the data source beside the cell widgets that exist in the table: the two
        // counters show whether widgets grow with the rows loaded.
        rows = page->dataSource()->count();
        widgets = int(page->table()->findChildren<QEVUserPageListCell*>().size());
        state.PauseTiming();
        painter.end();
        // No event loop runs here, so objects released with deleteLater would pile up from round
        // to round. They are deleted now, with the clock stopped.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["rowWidgets"] = widgets;
}

void BM_ReadNoticePageOfAThousand(benchmark::State& state)
{
    prepareStore();
    qsizetype shown = 0;
    for (auto _ : state) {
        // A new model each round, so no notices are carried over from the round before.
        QEVNoticeModel model;
        model.fetchLatestNotices();
        // The next older page is read at once; only its hand-over waits.
        model.loadMoreNotices();
        shown = model.noticeArray().size();
    }
    state.counters["shownAfterTwoPages"] = double(shown);
}

} // namespace

BENCHMARK(BM_OpenPersonalPageOverAThousandTopics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNoticePageOfAThousand)->Unit(benchmark::kMicrosecond);
