/*
 * Tests the favorites model against a fake connection and a real store. A request goes to the
 * server when connected; the page comes back as a notification, which the model adds to its list,
 * writes to the store and uses to move its cursor, favoriteID. When the server can't be reached or
 * doesn't answer, the page is read from the store after a short delay and pageFailed says why.
 * Deletions change list and store at once and are taken back by a reload if the server refuses.
 * Waiting is driven by a manual timeline, so no test sleeps.
 */
#include "model/models/QEVFavoriteModel.h"

#include "entity/QEVFavorite.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/CoreDataFixture.h"
#include "model/FakeFavoriteConnection.h"
#include "model/QEVReplyWait.h"
#include "protocol/common/QEVClaimedReply.h"
#include "model/QEVSetting.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using FavoriteList = QEVFavoriteModel::FavoriteList;

using falen::test::FakeFavoriteConnection;

// The time grows with the id, so ordering by time and ordering by id, newest first, give the same
// list.
std::shared_ptr<QEVFavorite> favorite(qint64 id)
{
    auto f = std::make_shared<QEVFavorite>();
    f->favoriteID = id;
    f->authorId = 2001;
    f->authorName = QStringLiteral("王老师");
    f->type = qint8(FavoriteType::Text);
    f->content = FavoriteContent::make(FavoriteType::Text, QStringLiteral("第%1条").arg(id));
    f->time = QDateTime::fromSecsSinceEpoch(1700000000 + id);
    return f;
}

//! Ids from `newest` down, `count` of them.
FavoriteList page(qint64 newest, int count)
{
    FavoriteList out;
    for (int i = 0; i < count; ++i)
        out << favorite(newest - i);
    return out;
}

QList<qint64> ids(const FavoriteList& favorites)
{
    QList<qint64> out;
    for (const auto& f : favorites)
        out << f->favoriteID;
    return out;
}

// Stands in for the server's answer. The tests look at the model right after this call, so they
// depend on the notification being delivered before it returns.
void answerPage(const FavoriteList& favorites)
{
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVGetFavoriteListNotification), favorites);
}

// Reads past the model, straight from the database, so a test can tell the stored rows from the
// list in memory. The second argument, 1000, is far above the rows these tests store.
QList<qint64> storedIds()
{
    return ids(QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, 1000));
}

class QEVFavoriteModelTest : public falen::test::CoreDataFixture {
protected:
    FakeFavoriteConnection server;
};

// The cursor is the last id of the newest page: twenty ids from 100 down end at 81, and the next
// request carries 81. Zero means from the start.
TEST_F(QEVFavoriteModelTest, PagesMoveTheCursorAndAnEmptyPageResetsIt)
{
    QEVFavoriteModel model;
    QSignalSpy pages(&model, &QEVFavoriteModel::responseFavorites);
    model.requestFavorites();
    EXPECT_EQ(server.pageRequests, QList<qint64>{0});

    answerPage(page(100, 20));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(model.favorites().size(), 20);
    EXPECT_EQ(model.favoriteID(), 81);
    EXPECT_EQ(storedIds().size(), 20);

    model.requestFavorites();
    EXPECT_EQ(server.pageRequests.last(), 81);
    answerPage(page(80, 3));
    // Skipping 18 leaves the last two of the first page and the three new ones, which shows that
    // the second page was appended without a gap.
    EXPECT_EQ(ids(model.favorites()).mid(18), (QList<qint64>{82, 81, 80, 79, 78}));

    // An empty page keeps the list, is still handed over, and sends the cursor back to the start.
    answerPage({});
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages.last().at(1).value<FavoriteList>().isEmpty());
    EXPECT_EQ(model.favorites().size(), 23);
    EXPECT_EQ(model.favoriteID(), 0);

    // From the start again, the page replaces the list; the store keeps its rows by id.
    answerPage(page(101, 2));
    EXPECT_EQ(ids(model.favorites()), (QList<qint64>{101, 100}));
    // The store held 100 down to 78, which is 23 rows. Id 101 is new and 100 replaces its own row,
    // giving 24, although the list now shows only two.
    EXPECT_EQ(storedIds().size(), 24);
}

TEST_F(QEVFavoriteModelTest, OfflinePagesComeFromTheStoreAfterTheCallReturned)
{
    // 25 rows, more than one offline page of 20, so the second request has to continue from the
    // cursor and finds only 5 to 1.
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertFavoriteWithFavorites(page(25, 25)));
    server.connected = false;
    QEVManualTimeline timeline;
    QEVFavoriteModel model;
    QSignalSpy pages(&model, &QEVFavoriteModel::responseFavorites);
    QSignalSpy failed(&model, &QEVFavoriteModel::pageFailed);

    model.requestFavorites();
    model.requestFavorites(); // the page on its way is not read twice
    EXPECT_TRUE(pages.isEmpty());
    // Stopping one millisecond short and then adding it pins the delay exactly, and shows that
    // nothing is emitted from inside requestFavorites.
    timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs - 1);
    EXPECT_TRUE(pages.isEmpty());
    timeline.advance(1);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ids(model.favorites()), ids(page(25, 20)));
    // The stored page is handed over with the word that it is not the server's.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.first().at(1).toString(), QString::fromUtf8(QEVReplyWait::kNotConnectedText));

    model.requestFavorites();
    timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
    EXPECT_EQ(ids(model.favorites()).mid(20), (QList<qint64>{5, 4, 3, 2, 1}));
    EXPECT_TRUE(server.pageRequests.isEmpty());

    // A model gone before its page arrives hears nothing and breaks nothing.
    auto* early = new QEVFavoriteModel;
    early->requestFavorites();
    // The delayed read is still pending here; advancing past its time shows that it doesn't reach
    // the deleted model.
    delete early;
    timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
}

// A page asked of the server that does not come (no answer in time, or the connection ended
// first) comes from the store, with the word why; an answered one ends the wait quietly.
TEST_F(QEVFavoriteModelTest, APageThatDoesNotComeIsTheStoresWithTheWordWhy)
{
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertFavoriteWithFavorites(page(3, 3)));
    QEVManualTimeline timeline;
    QEVFavoriteModel model;
    QSignalSpy pages(&model, &QEVFavoriteModel::responseFavorites);
    QSignalSpy failed(&model, &QEVFavoriteModel::pageFailed);

    model.requestFavorites();
    // Two waits follow each other: the reply times out first, and only then does the delay of the
    // store's page begin.
    timeline.advance(QEVReplyWait::kDefaultTimeoutMs);
    timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(ids(model.favorites()), (QList<qint64>{3, 2, 1}));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(1).toString(), QString::fromUtf8(QEVReplyWait::kTimeoutText));
    // After a timeout the ticket is retired on the connection, once, for the request that was
    // given up.
    EXPECT_EQ(connection->retired, QList<quint64>{server.lastTicket});

    // The connection ends under the next page.
    model.requestFavorites();
    // The failure names the request by its ticket, so only the wait holding that ticket ends.
    QEVClaimedReply ended;
    ended.ticket = server.lastTicket;
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVNotifyRequestFailed), ended);
    timeline.advance(QEVFavoriteModel::kOfflinePageDelayMs);
    // The earlier entry was removed with takeFirst, so one entry here means exactly one report for
    // this request.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(1).toString(),
              QString::fromUtf8(QEVReplyWait::kNotConnectedText));

    // Answered: nothing more, also when its time runs out.
    model.requestFavorites();
    answerPage(page(9, 2));
    timeline.advance(QEVReplyWait::kDefaultTimeoutMs + QEVFavoriteModel::kOfflinePageDelayMs);
    EXPECT_TRUE(failed.isEmpty());
    // Still the single ticket from the timeout: neither the ended connection nor the answered
    // request retires one.
    EXPECT_EQ(connection->retired.size(), 1);
}

// With three favorites the valid indexes are 0 to 2. An index on either side, or an empty
// selection, returns false before the server, the list or the store is touched.
TEST_F(QEVFavoriteModelTest, RemovingOutsideTheListDoesNothing)
{
    QEVFavoriteModel model;
    answerPage(page(3, 3));
    for (const QList<int>& indexes : {QList<int>{-1}, QList<int>{3}, QList<int>{}}) {
        EXPECT_FALSE(model.removeFavoritesAtIndexes(indexes));
    }
    EXPECT_FALSE(model.removeFavoriteAtIndex(-1));
    EXPECT_FALSE(model.removeFavoriteAtIndex(3));
    EXPECT_TRUE(server.deletions.isEmpty());
    EXPECT_EQ(model.favorites().size(), 3);
    EXPECT_EQ(storedIds().size(), 3);
}

// Indexes refer to the list as it was before the call. In [3, 2, 1], positions 2 and 0 are ids 1
// and 3; removing them one after the other without care would shift the later position.
TEST_F(QEVFavoriteModelTest, SeveralRemovedInOneRequestFromListAndStore)
{
    QEVFavoriteModel model;
    answerPage(page(3, 3)); // [3, 2, 1]
    // Picked as 2 then 0: sent in list order, one request.
    EXPECT_TRUE(model.removeFavoritesAtIndexes({2, 0}));
    ASSERT_EQ(server.deletions.size(), 1);
    EXPECT_EQ(server.deletions.first(), (QList<qint64>{3, 1}));
    EXPECT_EQ(ids(model.favorites()), QList<qint64>{2});
    EXPECT_EQ(storedIds(), QList<qint64>{2});

    // The only one left, alone.
    EXPECT_TRUE(model.removeFavoriteAtIndex(0));
    EXPECT_EQ(server.deletions.last(), QList<qint64>{2});
    EXPECT_TRUE(model.favorites().isEmpty());
    EXPECT_TRUE(storedIds().isEmpty());
}

// Without a connection the deletion is turned down before anything changes, so list and store
// can't drift from the server.
TEST_F(QEVFavoriteModelTest, RemovingWithoutAConnectionKeepsEverything)
{
    QEVFavoriteModel model;
    answerPage(page(3, 3));
    server.connected = false;
    EXPECT_FALSE(model.removeFavoritesAtIndexes({0, 2}));
    EXPECT_FALSE(model.removeFavoriteAtIndex(1));
    EXPECT_TRUE(server.deletions.isEmpty());
    EXPECT_EQ(model.favorites().size(), 3);
    EXPECT_EQ(storedIds().size(), 3);
}

TEST_F(QEVFavoriteModelTest, ARefusedDeletionIsReportedAndTheFirstPageLoadsAgain)
{
    QEVFavoriteModel model;
    QEVFavoriteModel bystander;
    QSignalSpy refused(&model, &QEVFavoriteModel::deleteRefused);
    QSignalSpy bystanderRefused(&bystander, &QEVFavoriteModel::deleteRefused);
    answerPage(page(30, 20));
    model.requestFavorites();
    answerPage(page(10, 10));
    // The two pages hold ids 30 down to 1, so index 25 is id 5, well inside the second page.
    ASSERT_TRUE(model.removeFavoriteAtIndex(25));
    // Cleared so that the check below sees only the request the refusal causes.
    server.pageRequests.clear();

    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVDelFavoriteFaildNotification), QStringLiteral("删除失败，请稍后再试"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().at(1).toString(), QStringLiteral("删除失败，请稍后再试"));
    EXPECT_TRUE(bystanderRefused.isEmpty());
    // The removed row is already gone locally, so the model asks from 0 again; that answer
    // replaces the list, which shrinks to the first 20 ids.
    EXPECT_EQ(server.pageRequests, QList<qint64>{0});
    answerPage(page(30, 20));
    EXPECT_EQ(ids(model.favorites()), ids(page(30, 20)));

    // An accepted deletion is quiet; a refusal after it with nothing pending is not this model's.
    ASSERT_TRUE(model.removeFavoriteAtIndex(0));
    // Acceptance clears the pending deletion, so the refusal that follows finds nothing to report
    // and the count stays at 1.
    QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(QEVDelFavoriteNotification));
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVDelFavoriteFaildNotification), QStringLiteral("x"));
    EXPECT_EQ(refused.size(), 1);
}

TEST_F(QEVFavoriteModelTest, PagesReachEveryLiveModelAndFailuresChangeNothing)
{
    QEVFavoriteModel first;
    QEVFavoriteModel second;
    QSignalSpy failed(&first, &QEVModel::modelFailed);
    answerPage(page(5, 5));
    EXPECT_EQ(first.favorites().size(), 5);
    EXPECT_EQ(second.favorites().size(), 5);

    // A value set beforehand shows that a failed page leaves the error code as it was, along with
    // the list and the cursor; only modelFailed is emitted.
    first.setErrorCode(7);
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVGetFavoriteListFaildNotification), QStringLiteral("服务器忙"));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(first.errorCode(), 7);
    EXPECT_EQ(first.favorites().size(), 5);
    EXPECT_EQ(first.favoriteID(), 1);
}

} // namespace

namespace {

// The name is chosen in order: the user's own id gives the name built from the settings, a known
// contact gives the address book's name, and an unknown id such as 2999 falls back to the name
// passed in. For the answer to saving, a positive id means saved, while zero or less means it was
// already there.
TEST_F(QEVFavoriteModelTest, ASavedItemNamesItsAuthorAndItsAnswer)
{
    // The parent's own item carries her name as others see it.
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setUserName(QStringLiteral("李明"));
    setting->setRole(2);
    setting->setRelation(1);
    storeContact(2001, QStringLiteral("王芳老师"));
    reloadContacts();
    EXPECT_EQ(QEVFavoriteModel::authorNameForFavorite(m_userId, QStringLiteral("话题作者")),
              QStringLiteral("李明爸爸"));
    EXPECT_EQ(QEVFavoriteModel::authorNameForFavorite(2001, QStringLiteral("话题作者")),
              QStringLiteral("王芳老师"));
    EXPECT_EQ(QEVFavoriteModel::authorNameForFavorite(2999, QStringLiteral("话题作者")),
              QStringLiteral("话题作者"));
    EXPECT_EQ(QEVFavoriteModel::addFavoriteAnswerText(41), QStringLiteral("已收藏"));
    EXPECT_EQ(QEVFavoriteModel::addFavoriteAnswerText(1), QStringLiteral("已收藏"));
    for (const qint64 id : {0, -1})
        EXPECT_EQ(QEVFavoriteModel::addFavoriteAnswerText(id),
                  QStringLiteral("该消息您已收藏过，请勿重复操作"));
}

} // namespace
