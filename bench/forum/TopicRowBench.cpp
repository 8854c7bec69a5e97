// Topic rows with the real text measurer on a realistic feed: one topic's layout, a loaded feed
// laid out again after a like, and scrolling a long feed in a table, with the rows alive and the
// time tick's observers counted before and after rebuilds.
#include "entity/QEVForumTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVTextMeasurer.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using TopicList = QList<std::shared_ptr<QEVForumTopic>>;

// realisticFeed draws an index with bounded(6), so that bound has to change with the number of
// sentences.
const QString kSentences[] = {
    QStringLiteral("今天下午我们班去植物园春游，孩子们认识了很多花草树木。"),
    QStringLiteral("请家长们提醒孩子明天带回作品，周五之前交给班主任。"),
    QStringLiteral("报名表见 http://school.example.cn/form?id=12&k=3 ，"),
    QStringLiteral("本周五下午三点在学校三楼会议室召开家长会，请各位家长准时参加。"),
    QStringLiteral("照片见 https://photo.example.cn/album/2026/class2 。"),
    QStringLiteral("Please bring the reading log back on Monday. "),
};

//! A realistic feed: text of 0 to 20 lines with links, 0, 1, 4 or 9 pictures, 0 to 30 comments
//! (some answers, some with links), 0 to 20 likes, one topic in ten a card.
TopicList realisticFeed(int count, quint32 seed = 34)
{
    // The fixed seed gives the same draws on each run, which keeps results comparable. Adding,
    // removing or reordering a draw changes all the topics after it.
    QRandomGenerator random(seed);
    static const int kPictures[] = {0, 1, 4, 9};
    static const qint8 kCards[] = {2, 7, 8, 9, 31};
    TopicList topics;
    topics.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto topic = std::make_shared<QEVForumTopic>();
        // Ids fall as the times below go back, ten minutes a topic, so the list runs from newest
        // to oldest: topic 0 is 1,000,000 and topic 4,999 is 995,001.
        topic->aId = 1000000 - i;
        topic->forumId = 7;
        topic->author = 2000 + random.bounded(60);
        topic->authorName = QStringLiteral("家长%1").arg(topic->author);
        topic->time = QDateTime::currentDateTime().addSecs(-600 * i);
        // Type 1 is the ordinary topic, and the only one given pictures below. The bound 5 is the
        // size of kCards.
        topic->type = random.bounded(10) == 0 ? kCards[random.bounded(5)] : 1;
        // About two sentences make three lines at the row's width.
        const int lines = random.bounded(21);
        QString text;
        // Integer arithmetic: 20 lines give 13 + 1 = 14 sentences, 1 line gives 0 + 1 = 1, and 0
        // lines leave the text empty.
        for (int s = 0; s < lines * 2 / 3 + (lines > 0 ? 1 : 0); ++s)
            text += kSentences[random.bounded(6)];
        topic->setContent(text);
        topic->title = QStringLiteral("期末复习资料与练习题");
        topic->fileformat = QStringLiteral("pdf");
        topic->url = QStringLiteral("http://share.example.cn/%1").arg(i);
        if (topic->type == 1) {
            for (int p = 0; p < kPictures[random.bounded(4)]; ++p) {
                topic->imgUrl << QStringLiteral("http://127.0.0.1:9/p/%1-%2.jpg").arg(i).arg(p);
                topic->thumbUrl << QStringLiteral("http://127.0.0.1:9/t/%1-%2.jpg").arg(i).arg(p);
            }
        }
        QList<std::shared_ptr<QEVComment>> comments;
        const int commentCount = random.bounded(31);
        for (int c = 0; c < commentCount; ++c) {
            auto comment = std::make_shared<QEVComment>();
            comment->topicId = topic->aId;
            // At most 30 comments a topic, so the factor 100 keeps comment ids unique across the
            // feed.
            comment->aId = topic->aId * 100 + c;
            comment->author = 2000 + random.bounded(60);
            comment->authorName = QStringLiteral("家长%1").arg(comment->author);
            // Comments 2, 5, 8 and so on answer the topic's author; the others have no replier.
            if (c % 3 == 2) {
                comment->replier = topic->author;
                comment->replyName = topic->authorName;
            }
            // Comments 4, 9, 14 and so on carry a phone number and a link, so the layout meets
            // both in short texts too. Comment 14 is also an answer.
            comment->content = c % 5 == 4 ? QStringLiteral("13812345678 有事打电话，表格在 http://a.cn/x")
                                          : kSentences[random.bounded(6)];
            comments << comment;
        }
        topic->setComments(comments);
        const int likeCount = random.bounded(21);
        for (int l = 0; l < likeCount; ++l) {
            auto like = std::make_shared<QEVLike>();
            like->topicId = topic->aId;
            // Likers start at 3000, clear of the authors' 2000 to 2059, so the user 2000 has liked
            // nothing until a benchmark adds that like.
            like->author = 3000 + l;
            like->authorName = QStringLiteral("点赞的家长%1").arg(l);
            topic->likes << like;
        }
        topics << topic;
    }
    return topics;
}

//! What the model hands the screen after a reply: the same topics as new records.
TopicList reread(const TopicList& topics)
{
    TopicList out;
    out.reserve(topics.size());
    for (const auto& topic : topics) {
        // The copied record still points to the old comments, hence the new list below. The like
        // objects stay shared, but the list of them is the copy's own, so appending a like leaves
        // the old topic unchanged.
        auto copy = std::make_shared<QEVForumTopic>(*topic);
        copy->setContent(QString(topic->content()));
        QList<std::shared_ptr<QEVComment>> comments;
        for (const auto& comment : topic->comments())
            comments << std::make_shared<QEVComment>(*comment);
        copy->setComments(comments);
        out << copy;
    }
    return out;
}

QEVTopicCellContext benchContext()
{
    QEVTopicCellContext context;
    context.screenWidth = QEVWindow::kWidth;
    // Lies within the authors' range of 2000 to 2059, so some topics and comments can be the
    // user's own.
    context.ownUserId = 2000;
    // Some of the names are the user's contacts with remark names.
    context.aliasOf = [](qint64 userId) -> std::optional<QString> {
        // Ids divisible by 4 have a remark name: 2000, 2004 and so on to 2056, which is 15 of the
        // 60 authors.
        if (userId % 4 != 0)
            return std::nullopt;
        return QStringLiteral("备注%1").arg(userId);
    };
    context.measurer = &QEVTextMeasurer::instance();
    return context;
}

void BM_OneTopicLayout(benchmark::State& state)
{
    const TopicList topics = realisticFeed(1000);
    const QEVTopicCellContext context = benchContext();
    int i = 0;
    for (auto _ : state) {
        // The index wraps after 1,000, so the time is an average over long and short topics and
        // not the cost of one text.
        const QEVTopicCellLayout layout = QEVTopicListCell::layoutFor(*topics.at(i++ % 1000),
                                                                      context);
        benchmark::DoNotOptimize(layout.height);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneTopicLayout)->Unit(benchmark::kMicrosecond);

//! A thousand loaded topics rebuilt after the user liked one: the model re-read them all.
void BM_ThousandTopicsAfterALike(benchmark::State& state)
{
    TopicList topics = realisticFeed(1000);
    QEVTopicListDataSource source(nullptr, 1, false);
    // This first load is not timed. It gives the source layouts to keep, which the timed reloads
    // then build on.
    source.reloadWithTopics(topics);
    int round = 0;
    int laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every topic is a new object, so a source that compared pointers would find nothing to
        // keep. Copying is the model's work and stays out of the time.
        topics = reread(topics);
        auto like = std::make_shared<QEVLike>();
        like->author = 2000;
        like->authorName = QStringLiteral("我%1").arg(round);
        // Pass 0 likes topic 0, pass 1 likes topic 1, and after topic 999 it starts again. One
        // topic differs from the previous load each time.
        topics[round++ % 1000]->likes << like;
        state.ResumeTiming();
        source.reloadWithTopics(topics);
        // Read from the last pass: 1 means that only the liked topic was laid out again, 1,000
        // that nothing was kept.
        laidOut = source.laidOutByLastReload();
    }
    state.counters["laidOut"] = laidOut;
}
BENCHMARK(BM_ThousandTopicsAfterALike)->Unit(benchmark::kMillisecond);

//! The same rebuild with nothing kept: every topic laid out afresh.
void BM_ThousandTopicsLaidOutAfresh(benchmark::State& state)
{
    const TopicList topics = realisticFeed(1000);
    for (auto _ : state) {
        // Created inside the loop so that no layouts survive from the pass before; its
        // construction and destruction are part of the time.
        QEVTopicListDataSource source(nullptr, 1, false);
        source.reloadWithTopics(topics);
        benchmark::DoNotOptimize(source.count());
    }
}
BENCHMARK(BM_ThousandTopicsLaidOutAfresh)->Unit(benchmark::kMillisecond)->Iterations(3);

// Passes the table's height questions on to the data source, so heights and rows come from the
// same place. The source is not owned and must be set before the table asks for a height.
struct HeightDelegate final : QEVTableViewDelegate {
    QEVTopicListDataSource* source = nullptr;
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& path) override
    {
        return source->heightForRowAtIndexPath(path);
    }
};

// Searches the whole widget tree and counts hidden rows as well as visible ones, so rows kept off
// screen show up in the result.
int liveRows(QWidget* root)
{
    return int(root->findChildren<QEVTopicListCell*>().size());
}

void settle()
{
    // The order matters: handling events can release rows with deleteLater, and processEvents
    // alone does not carry out those deletions when called from outside an event loop. Without the
    // second call, rows already given up would still be counted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int tickObservers()
{
    return QEVNotificationCenter::defaultCenter()->observerCount(
        QString::fromLatin1(QEVTimeLabelAutoRefreshNotification));
}

//! 5,000 topics in a phone-sized table scrolled top to bottom a screen at a time, then rebuilt
//! 100 times: rows alive stay within the rows in view, and rebuilds leave widgets and the time
//! tick's observers where they were.
void BM_ScrollFiveThousandTopics(benchmark::State& state)
{
    TopicList topics = realisticFeed(5000);
    QEVTopicListDataSource source(nullptr, 1, false);
    source.reloadWithTopics(topics);
    HeightDelegate delegate;
    delegate.source = &source;
    QWidget window;
    window.resize(QEVWindow::kWidth, QEVWindow::kHeight);
    // The window owns the table. Both are destroyed before the delegate and the source, which are
    // declared earlier, so the table never outlives what it points to.
    auto* table = new QEVTableView(QEVTableViewStyle::Plain, &window);
    table->setGeometry(0, 0, QEVWindow::kWidth, QEVWindow::kHeight);
    table->setDataSource(&source);
    table->setDelegate(&delegate);
    window.show();
    table->reloadData();
    // The first layout and paint finish here, outside the timed loop.
    settle();

    int maxLive = 0;
    int maxVisible = 0;
    int screens = 0;
    for (auto _ : state) {
        table->setContentOffset(QPointF(0, 0));
        settle();
        // The offset at which the last row's bottom edge meets the bottom of the table. Row 4999
        // is the last of 5,000, so this index has to follow the feed's size.
        const qreal end = table->rectForRowAtIndexPath({0, 4999}).bottom() - QEVWindow::kHeight;
        // Each step moves half a screen, so half of the previous view stays while the other half
        // is new.
        for (qreal y = 0; y <= end; y += QEVWindow::kHeight / 2.0) {
            table->setContentOffset(QPointF(0, y));
            settle();
            // Counted after settle(), when rows that scrolled away are gone. The largest value
            // over all stops is kept, to be compared with the most rows in view.
            maxLive = qMax(maxLive, liveRows(table));
            maxVisible = qMax(maxVisible, int(table->indexPathsForVisibleRows().size()));
            ++screens;
        }
    }
    state.counters["maxLiveRows"] = maxLive;
    state.counters["maxVisibleRows"] = maxVisible;
    state.counters["halfScreens"] = double(screens) / double(state.iterations());

    // Both widget counts are taken at the top of the list, so a different scroll position cannot
    // explain a difference. From here on nothing is timed.
    table->setContentOffset(QPointF(0, 0));
    settle();
    const int widgets = int(QApplication::allWidgets().size());
    const int observers = tickObservers();
    for (int i = 0; i < 100; ++i) {
        topics = reread(topics);
        // The source gets the new topics before the table reloads, because the table asks it for
        // rows and heights.
        source.reloadWithTopics(topics);
        table->reloadData();
        settle();
    }
    // A difference, so widgets that existed before do not matter: 0 means nothing was left behind,
    // while one widget lost per rebuild would show as 100.
    state.counters["widgetsAfter100Rebuilds"] = int(QApplication::allWidgets().size()) - widgets;
    state.counters["tickObserversAfter100Rebuilds"] = tickObservers() - observers;
    state.counters["liveRowsAtTop"] = liveRows(table);
}
BENCHMARK(BM_ScrollFiveThousandTopics)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
