/*
 * Tests the shared forum model, which keeps the list of boards in step with the user's store. A
 * board list arrives as a notification, replaces the stored boards, is read back into new records
 * and is announced with didReceiveForumArray. The tests also cover asking while offline, running
 * without a user database, and changing accounts, where a refused list makes an empty model fall
 * back on the store. The model is a single shared object, so it is reset around each test.
 */
#include "model/models/QEVForumModel.h"

#include "entity/QEVForum.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using ForumList = QEVForumModel::ForumList;

// The cover and name follow from the id and the role can be chosen, so a test can tell whether a
// board's own fields survived the trip through the store.
std::shared_ptr<QEVForum> forum(qint64 id, qint32 role = 1)
{
    auto board = std::make_shared<QEVForum>();
    board->forumId = id;
    board->forumName = QStringLiteral("一年级(%1)班").arg(id);
    board->backgroundImage = QStringLiteral("cover%1.webp").arg(id);
    board->role = role;
    return board;
}

QList<qint64> ids(const ForumList& forums)
{
    QList<qint64> out;
    for (const auto& board : forums)
        out << board->forumId;
    return out;
}

class QEVForumModelTest : public falen::test::CoreDataFixture {
protected:
    // The reset comes after the base has set up and, in TearDown, before the base cleans up, so no
    // shared model carries over from one test's database to the next.
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        QEVForumModel::resetForTesting();
    }
    void TearDown() override
    {
        QEVForumModel::resetForTesting();
        CoreDataFixture::TearDown();
    }
    static void postBoardList(const ForumList& forums)
    {
        QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVNotifyForumList),
                                                           forums);
    }
};

} // namespace

// Every board list the server sends replaces the stored boards whole and is read back from the
// store; records a reader held keep their values.
TEST_F(QEVForumModelTest, ABoardListReplacesTheStoredBoards)
{
    // Must come before shareForumModel: the first call after a reset fills the list from the
    // store.
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoForumWithForums({forum(1), forum(2)}));
    QEVForumModel* model = QEVForumModel::shareForumModel();
    ASSERT_EQ(ids(model->forumArray()), (QList<qint64>{1, 2}));
    // Copies the list but shares its records, so any later change the model made to those records
    // would show up here.
    const ForumList held = model->forumArray();
    held.first()->isChecked = true;

    QSignalSpy told(model, &QEVForumModel::didReceiveForumArray);
    const auto sent = forum(3, 2);
    sent->isChecked = true;
    postBoardList({sent, forum(1)});
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(ids(model->forumArray()), (QList<qint64>{3, 1}));
    EXPECT_EQ(ids(QEVSQLiteHandler::handler().queryForums()), (QList<qint64>{3, 1}));
    const auto& first = model->forumArray().first();
    // Not the object that was posted but one rebuilt from the store. Role and cover image come
    // back, while isChecked, set on the sent board, is false again.
    EXPECT_NE(first, sent);
    EXPECT_EQ(first->role, 2);
    EXPECT_EQ(first->backgroundImage, QStringLiteral("cover3.webp"));
    EXPECT_FALSE(first->isChecked);
    EXPECT_EQ(held.first()->forumId, 1);
    EXPECT_TRUE(held.first()->isChecked);

    // No boards at all: the store's table and the list are emptied, and the screen is told.
    postBoardList({});
    ASSERT_EQ(told.count(), 2);
    // The signal's second argument carries the list, and it must be the empty one.
    EXPECT_TRUE(told.at(1).at(1).value<ForumList>().isEmpty());
    EXPECT_TRUE(model->forumArray().isEmpty());
    EXPECT_TRUE(QEVSQLiteHandler::handler().queryForums().isEmpty());
}

// Offline, the model answers at once with the boards it holds and sends nothing. Connected, it
// sends one request per call without merging them, and announces nothing until a list arrives.
TEST_F(QEVForumModelTest, RequestForumsAsksTheServerOnlyWhenConnected)
{
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoForumWithForums({forum(5)}));
    QEVForumModel* model = QEVForumModel::shareForumModel();
    QSignalSpy told(model, &QEVForumModel::didReceiveForumArray);

    connection->connected = false;
    model->requestForums();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(ids(told.at(0).at(1).value<ForumList>()), QList<qint64>{5});
    EXPECT_EQ(connection->forumListRequests, 0);

    connection->connected = true;
    model->requestForums();
    model->requestForums();
    EXPECT_EQ(connection->forumListRequests, 2);
    EXPECT_EQ(told.count(), 1);
}

// Signed out (no user database): the list still stands for this run, and nothing is written.
TEST_F(QEVForumModelTest, AListWithoutAStoreIsKeptInMemory)
{
    QEVForumModel* model = QEVForumModel::shareForumModel();
    // Released after the model was created, so the posted list meets a handler with no database to
    // write to or read back from.
    QEVSQLiteHandler::handler().releaseUserDB();
    QSignalSpy told(model, &QEVForumModel::didReceiveForumArray);
    postBoardList({forum(7)});
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(ids(model->forumArray()), QList<qint64>{7});
}

// Sign-out empties the list and tells the screens; a refused board list then reads the next
// account's own stored boards, while a list that stands is kept.
TEST_F(QEVForumModelTest, SignOutEmptiesTheListAndTheNextAccountReadsItsStore)
{
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoForumWithForums({forum(1)}));
    QEVForumModel* model = QEVForumModel::shareForumModel();
    QSignalSpy told(model, &QEVForumModel::didReceiveForumArray);
    // The list holds a board here, so the refusal changes nothing and no signal is sent.
    model->forumListRefused();
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(ids(model->forumArray()), QList<qint64>{1});

    model->logout();
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(model->forumArray().isEmpty());
    // Another user id opens a different database, so boards 8 and 9 are stored for the next
    // account only.
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(m_userId + 1));
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoForumWithForums({forum(8), forum(9)}));
    // Now the list is empty, so the same call reads the store and announces 8 and 9; board 1 of
    // the former account doesn't come back.
    model->forumListRefused();
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(ids(model->forumArray()), (QList<qint64>{8, 9}));
}
