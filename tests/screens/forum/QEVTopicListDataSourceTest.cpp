// The feed's rows from a topic list or a model: heights from kept layouts, widgets only for the
// rows in view, layouts kept for records that show the same, and nothing left behind by rebuilds.
#include "ui/UiTestSupport.h"

#include "entity/QEVForumTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVTextMeasurer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicShareView.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTableView.h"

#include <QSignalSpy>
#include <QTest>

using falen::test::TenPointMeasurer;

namespace {

constexpr qint64 kOwnId = 1000;
constexpr qint64 kForumId = 77;

//! A feed of every kind: text of 0 to 14 lines, pictures, cards, likes and comments.
QList<std::shared_ptr<QEVForumTopic>> feed(int count)
{
    // The features repeat with different periods (type every 10, author 3, text 15, pictures 4,
    // comments 9, likes 5), so neighbouring rows combine them differently. Topic 10, for example,
    // is of type 1 with 300 characters, one comment, no pictures and no likes. Tests that pick a
    // topic by its index rely on these periods.
    static const qint8 kTypes[] = {1, 1, 1, 2, 7, 8, 9, 31, 1, 1};
    QList<std::shared_ptr<QEVForumTopic>> topics;
    for (int i = 0; i < count; ++i) {
        auto topic = std::make_shared<QEVForumTopic>();
        // Ids fall as the index rises, as the times do, so the list runs from newest to oldest. A
        // test can add a topic with an id above 10000 without a clash.
        topic->aId = 10000 - i;
        topic->forumId = kForumId;
        topic->type = kTypes[i % 10];
        topic->author = i % 3 == 0 ? kOwnId : 2000 + i;
        topic->authorName = QStringLiteral("家长%1").arg(i);
        topic->time = QDateTime::currentDateTime().addSecs(-60 * i);
        topic->setContent(QString(30 * (i % 15), QChar(u'字')));
        // Only indexes 1, 5, 9 and so on get pictures, four at a time. Their addresses point at
        // the local machine, so the rows load nothing from outside.
        for (int p = 0; p < (i % 4 == 1 ? 4 : 0); ++p) {
            topic->imgUrl << QStringLiteral("http://127.0.0.1:9/big%1.jpg").arg(p);
            topic->thumbUrl << QStringLiteral("http://127.0.0.1:9/small%1.jpg").arg(p);
        }
        QList<std::shared_ptr<QEVComment>> comments;
        for (int c = 0; c < i % 9; ++c) {
            auto comment = std::make_shared<QEVComment>();
            comment->topicId = topic->aId;
            // At most eight comments hang on a topic, so a factor of 100 keeps the ids of
            // neighbouring topics apart: topic 9999 gives 999900, 999901 and so on.
            comment->aId = topic->aId * 100 + c;
            comment->author = 3000 + c;
            comment->authorName = QStringLiteral("评论人%1").arg(c);
            comment->content = QStringLiteral("第%1条评论").arg(c);
            comments << comment;
        }
        topic->setComments(comments);
        // The first like is by author 4000 wherever there are likes at all, that is, on four
        // topics in five. The remark-name check counts on this.
        for (int l = 0; l < i % 5; ++l) {
            auto like = std::make_shared<QEVLike>();
            like->topicId = topic->aId;
            like->author = 4000 + l;
            like->authorName = QStringLiteral("点赞%1").arg(l);
            topic->likes << like;
        }
        topic->title = QStringLiteral("分享%1").arg(i);
        topic->url = QStringLiteral("http://share.test/%1").arg(i);
        topics << topic;
    }
    return topics;
}

//! What a re-read of the store gives: new records with the same content.
QList<std::shared_ptr<QEVForumTopic>> reread(const QList<std::shared_ptr<QEVForumTopic>>& topics)
{
    QList<std::shared_ptr<QEVForumTopic>> out;
    for (const auto& topic : topics) {
        // The copy constructor alone would leave both records pointing at the same comments, so
        // these are copied one by one below. The like objects stay shared between the old and the
        // new record.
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

// The table asks its delegate, not its data source, for heights, so this passes the question on.
// The source is borrowed and must be set before the table first loads.
struct HeightDelegate final : QEVTableViewDelegate {
    QEVTopicListDataSource* source = nullptr;
    qreal heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& path) override
    {
        return source->heightForRowAtIndexPath(path);
    }
};

} // namespace

// Each test starts with an empty set of process-wide handlers and a store opened for user 1000. A
// test fills a data source first and then calls showTable, which lays the rows out and clears
// pending deletions, so that liveRows and tickObservers can be compared with what is in view.
class TopicListDataSourceTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
        // A fatal failure here keeps the test body from running, so no test works on a store that
        // did not open.
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(kOwnId));
        QEVSetting::sharedSetting()->setUserId(kOwnId);
        // A measurer with fixed widths makes line counts and heights independent of the fonts
        // installed.
        QEVTextMeasurer::setInstanceForTesting(std::make_shared<TenPointMeasurer>());
    }
    void TearDown() override
    {
        // The table is a child of the window, so the pointer is dropped here and not deleted.
        table = nullptr;
        QEVTextMeasurer::setInstanceForTesting(nullptr);
        KeyWindowTest::TearDown();
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVSetting::resetForTesting();
    }
    void showTable(QEVTopicListDataSource& source)
    {
        // The delegate needs its source before reloadData, because heights are asked for through
        // it.
        delegate.source = &source;
        table = new QEVTableView(QEVTableViewStyle::Plain, window.get());
        table->setGeometry(0, 0, QEVWindow::kWidth, QEVWindow::kHeight);
        table->setDataSource(&source);
        table->setDelegate(&delegate);
        table->show();
        table->reloadData();
        // Rows may be made or dropped by queued events, and dropped widgets go by deferred
        // deletion. Both are run to the end here so that a count taken next sees only rows still
        // in use.
        QCoreApplication::processEvents();
        falen::test::flushDeletes();
    }
    // This finds every cell under the window, also one still waiting for its deletion, so callers
    // flush deletions before they count.
    int liveRows() const { return int(window->findChildren<QEVTopicListCell*>().size()); }
    static int tickObservers()
    {
        return QEVNotificationCenter::defaultCenter()->observerCount(
            QString::fromLatin1(QEVTimeLabelAutoRefreshNotification));
    }

    HeightDelegate delegate;
    QEVTableView* table = nullptr;
};

TEST_F(TopicListDataSourceTest, RowsTakeTheirLayoutsHeightsAndOnlyRowsInViewHaveWidgets)
{
    // Without a model the source shows just the topics handed to reloadWithTopics.
    QEVTopicListDataSource source(nullptr, 1, false);
    const auto topics = feed(300);
    source.reloadWithTopics(topics);
    ASSERT_EQ(source.count(), 300);
    // On the first load there is no earlier layout to keep, so all 300 are worked out, although
    // only a few rows will get widgets.
    EXPECT_EQ(source.laidOutByLastReload(), 300);
    QList<QEVTopicListCell*> made;
    // Connected before the table is shown, since the first cells are created while it loads.
    QObject::connect(&source, &QEVTopicListDataSource::cellCreated,
                     [&](QEVTopicListCell* cell) { made << cell; });
    showTable(source);

    // Both ends and the middle are checked: an error in one height or a shift by one row would
    // show up at row 150 or 299.
    for (int row : {0, 1, 150, 299}) {
        EXPECT_NEAR(table->rectForRowAtIndexPath({0, row}).height(), source.layoutAt(row).height,
                    1e-9);
        EXPECT_EQ(source.topicAt(row), topics.at(row));
    }
    const int inView = int(table->indexPathsForVisibleRows().size());
    ASSERT_GT(inView, 0);
    EXPECT_EQ(liveRows(), inView);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(made.first()->index(), 0);
    EXPECT_EQ(made.first()->topic(), topics.first());

    // Down to the end, a screen at a time.
    const qreal bottom = table->rectForRowAtIndexPath({0, 299}).bottom() - QEVWindow::kHeight;
    // The loop stops short of the end, so the jump after it puts the last row exactly at the lower
    // edge. A row left behind by any step would lift the count above the number of visible rows.
    for (qreal y = 0; y < bottom; y += 300) {
        table->setContentOffset(QPointF(0, y));
        falen::test::flushDeletes();
        EXPECT_LE(liveRows(), int(table->indexPathsForVisibleRows().size()));
    }
    table->setContentOffset(QPointF(0, bottom));
    falen::test::flushDeletes();
    const auto* last = static_cast<QEVTopicListCell*>(table->cellForRowAtIndexPath({0, 299}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->index(), 299);
    EXPECT_EQ(last->height(), source.layoutAt(299).height);
    EXPECT_EQ(liveRows(), int(table->indexPathsForVisibleRows().size()));
}

TEST_F(TopicListDataSourceTest, ARebuildLaysOutOnlyTopicsThatShowDifferently)
{
    QEVTopicListDataSource source(nullptr, 1, false);
    auto topics = feed(40);
    source.reloadWithTopics(topics);

    // The records are new objects with equal content, so a comparison by pointer would lay out all
    // 40 again.
    topics = reread(topics);
    source.reloadWithTopics(topics);
    EXPECT_EQ(source.laidOutByLastReload(), 0);
    // A kept layout must still be paired with the new record, or taps would act on the old one.
    EXPECT_EQ(source.topicAt(5), topics.at(5));

    // A like, an unfolded text and a new topic on top.
    topics = reread(topics);
    auto like = std::make_shared<QEVLike>();
    like->author = kOwnId;
    like->authorName = QStringLiteral("我");
    topics[3]->likes << like;
    // Topic 10 has 300 characters, twelve lines at 25 a line. That is within the range that can
    // fold, so unfolding it changes the height.
    ASSERT_EQ(topics[10]->contentFoldType, 1);
    topics[10]->contentFoldType = 2;
    auto fresh = feed(1).first();
    // feed(1) gives id 10000, which the first topic of the list already has.
    fresh->aId = 20000;
    topics.prepend(fresh);
    // Read before the rebuild: the new topic on top then moves old row 10 to 11 and old row 3 to
    // 4.
    const qreal before = source.layoutAt(10).height;
    source.reloadWithTopics(topics);
    // The new topic, the liked one and the unfolded one are worked out; the other 38 of the 41
    // rows only move down and keep their layouts.
    EXPECT_EQ(source.laidOutByLastReload(), 3);
    EXPECT_GT(source.layoutAt(11).height, before);
    EXPECT_GT(source.layoutAt(4).commentFrame.height(), 0);

    // A contact's new remark name changes the rows that show it.
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact([] {
        QEVContactUser user;
        user.contactID = 4000;
        user.contactRelaID = 9000;
        user.contactName = QStringLiteral("点赞0");
        user.alias = QStringLiteral("很长很长很长很长很长很长很长很长很长很长很长很长的备注名");
        user.contactType = ContactType::Parent;
        user.contactFriendState = FriendState::Friend;
        return user;
    }()));
    // The insert writes to the store; the handler has to read its contacts again before the rows
    // can show the remark name.
    QEVContactDataHandler::handler()->reloadContact();
    source.reloadWithTopics(reread(topics));
    int liked = 0;
    // The expected number is counted from the data: 32 of the 40 feed topics have a like by 4000,
    // and the added topic has none. The unfolded topic has none either, so the total would be one
    // too high if its fold state were lost in the re-read.
    for (const auto& topic : topics) {
        liked += std::any_of(topic->likes.begin(), topic->likes.end(),
                             [](const auto& l) { return l->author == 4000; });
    }
    EXPECT_EQ(source.laidOutByLastReload(), liked);
}

TEST_F(TopicListDataSourceTest, RebuildsLeaveNoRowsOrTickObserversBehind)
{
    QEVTopicListDataSource source(nullptr, 1, false);
    auto topics = feed(60);
    source.reloadWithTopics(topics);
    showTable(source);
    falen::test::flushDeletes();
    const int rows = liveRows();
    const int observers = tickObservers();
    ASSERT_GT(rows, 0);
    // Each turn brings new records and a full table reload, so even one row or observer left over
    // per turn would show as ten at the end.
    for (int i = 0; i < 10; ++i) {
        topics = reread(topics);
        source.reloadWithTopics(topics);
        table->reloadData();
        QCoreApplication::processEvents();
        falen::test::flushDeletes();
    }
    EXPECT_EQ(liveRows(), rows);
    EXPECT_EQ(tickObservers(), observers);
}

TEST_F(TopicListDataSourceTest, AModelGivesItsListOrOnATopicsScreenItsOneTopicUnfolded)
{
    const auto feedModel = QEVTopicModel::withForumId(kForumId);
    // The source gets a plain pointer, so the model is declared first and outlives it. The last
    // argument picks the one-topic form used further down.
    QEVTopicListDataSource empty(feedModel.get(), 2, false);
    empty.reloadDataSource();
    EXPECT_EQ(empty.count(), 0);

    // A topic the store does not hold: the one-topic screen falls back to the empty list.
    const auto missing = QEVTopicModel::withTopicId(5, kForumId);
    QEVTopicListDataSource none(missing.get(), 1, true);
    none.reloadDataSource();
    EXPECT_EQ(none.count(), 0);

    // The ninth topic of the feed is of plain type 1 and has eight comments, enough for the checks
    // on unfolding to mean something.
    auto topic = feed(9).last();
    ASSERT_GT(topic->comments().size(), 6);
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoTopicWithTopic(*topic));
    for (const auto& comment : topic->comments())
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoCommentWithComment(*comment));
    // Made after the inserts, because the model is expected to hold its topic right away.
    const auto one = QEVTopicModel::withTopicId(topic->aId, kForumId);
    ASSERT_TRUE(one->topic());
    QEVTopicListDataSource detail(one.get(), 1, true);
    detail.reloadDataSource();
    ASSERT_EQ(detail.count(), 1);
    EXPECT_EQ(detail.topicAt(0), one->topic());
    showTable(detail);
    auto* cell = static_cast<QEVTopicListCell*>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isUnFoldCmt());
    ASSERT_NE(cell->commentView(), nullptr);
    EXPECT_EQ(cell->commentView()->rows().size(), topic->comments().size());
    // All eight comments are shown, so there is nothing left to unfold and no button for it.
    EXPECT_EQ(cell->commentView()->foldButton(), nullptr);
}

TEST_F(TopicListDataSourceTest, TapsOnRowsInATableReachTheirPicturesAndCards)
{
    auto topics = feed(2);
    // Both topics are stripped to their one block, two pictures or a card, so that both rows are
    // short enough to be in view and have widgets to click.
    topics[0]->type = 1;
    topics[0]->setContent(QString());
    topics[0]->setComments({});
    topics[0]->likes.clear();
    topics[0]->imgUrl = {QStringLiteral("http://127.0.0.1:9/a.jpg"),
                         QStringLiteral("http://127.0.0.1:9/b.jpg")};
    topics[0]->thumbUrl = topics[0]->imgUrl;
    topics[1]->type = 7;
    topics[1]->setContent(QString());
    topics[1]->setComments({});
    topics[1]->likes.clear();
    QEVTopicListDataSource source(nullptr, 1, false);
    source.reloadWithTopics(topics);
    QList<QUrl> opened;
    // The inner connection is made as each cell is created, so it is in place before a tap can
    // reach the card.
    QObject::connect(&source, &QEVTopicListDataSource::cellCreated, [&](QEVTopicListCell* cell) {
        QObject::connect(cell, &QEVTopicListCell::didclickedShareViewWithURL,
                         [&](const QUrl& url) { opened << url; });
    });
    showTable(source);
    auto* pictures = static_cast<QEVTopicListCell*>(table->cellForRowAtIndexPath({0, 0}));
    auto* card = static_cast<QEVTopicListCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(pictures && card && card->shareView());

    QTest::mouseClick(pictures->girdImageView()->pictureViews().at(1), Qt::LeftButton);
    const auto browsers = window->findChildren<QEVPhotoBrowserController*>();
    ASSERT_EQ(browsers.size(), 1);
    // The second picture was clicked, so the browser must open at index 1 and not at the start.
    EXPECT_EQ(browsers.at(0)->currentIndex(), 1);
    // The browser is removed before the next click, so that it cannot lie over the card.
    browsers.at(0)->deleteLater();
    falen::test::flushDeletes();

    QTest::mouseClick(card->shareView(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(opened, QList<QUrl>({QUrl(topics[1]->url)}));
}
