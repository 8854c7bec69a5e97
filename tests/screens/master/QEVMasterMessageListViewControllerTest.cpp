// The received-notice list fed by its model through a recording connection: load-more follows the
// size of the page received last, an empty or unreadable page ends paging, and what is stored
// shows while the newest page is awaited.
#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "entity/QEVMasterMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "model/models/QEVMasterTipsModel.h"
#include "protocol/common/QEVClaimedReply.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTableView.h"

using falen::test::FakeChatConnection;
using falen::test::KeyWindowTest;

namespace {

class MasterMessageListTest : public KeyWindowTest {
protected:
    void SetUp() override {
        KeyWindowTest::SetUp();
        QEVNotificationCenter::resetForTesting();
    }
    void TearDown() override {
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        falen::test::flushDeletes();
        QEVNotificationCenter::resetForTesting();
    }
    //! The answer to the page asked for last.
    void page(std::optional<QList<std::shared_ptr<QEVMasterMessage>>> records) {
        auto reply = std::make_shared<QEVNoticeMessageListProtocol>();
        reply->messages = std::move(records);
        QEVClaimedReply claimed;
        claimed.ticket = quint64(connection.receivedNoticePages.size());
        claimed.reply = reply;
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVMasterNoticeListNotify), claimed);
    }
    static QList<std::shared_ptr<QEVMasterMessage>> records(int count, qint64 newest) {
        QList<std::shared_ptr<QEVMasterMessage>> list;
        for (int i = 0; i < count; ++i) {
            auto m = std::make_shared<QEVMasterMessage>();
            m->messageId = newest - i;
            m->authorName = QStringLiteral("王芳");
            m->content = QStringLiteral("王芳发了管理员通知:第%1条").arg(m->messageId);
            list << m;
        }
        return list;
    }
    QEVMasterMessageListViewController* open() {
        auto* screen = new QEVMasterMessageListViewController();
        window->setRootViewController(new QEVNavigationViewController(screen));
        QCoreApplication::processEvents();
        return screen;
    }
    FakeChatConnection connection;
};

} // namespace

TEST_F(MasterMessageListTest, LoadMoreFollowsTheLastPage) {
    QEVMasterMessageListViewController* screen = open();
    ASSERT_EQ(connection.receivedNoticePages.size(), 1);
    EXPECT_EQ(connection.receivedNoticePages.at(0).mode, 1);
    EXPECT_EQ(connection.receivedNoticePages.at(0).msgId, 0);
    EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("加载中..."));

    page(records(10, 50));
    EXPECT_EQ(falen::test::shownNote(screen), QString());
    EXPECT_TRUE(screen->canLoadMore());
    EXPECT_EQ(screen->lastMsgId(), 41);
    screen->loadMore();
    ASSERT_EQ(connection.receivedNoticePages.size(), 2);
    EXPECT_EQ(connection.receivedNoticePages.at(1).mode, 2);
    EXPECT_EQ(connection.receivedNoticePages.at(1).msgId, 41);

    // A refused page keeps what is shown (the store holds nothing older), says so in the
    // list's own words, and lets the end of the list ask again.
    QEVClaimedReply refusal;
    refusal.ticket = 2;
    refusal.result = 1;
    refusal.text = QStringLiteral("服务器忙");
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVMasterNoticeListErrorNotify), refusal);
    EXPECT_EQ(falen::test::shownNote(window.get()), QStringLiteral("加载失败，请稍后重试"));
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(screen->canLoadMore());
    EXPECT_FALSE(screen->isLoadingMore());
    EXPECT_EQ(screen->lastMsgId(), 41);

    // Nine end paging; so does an empty page or one that could not be read, both resetting
    // where the next page would start.
    screen->loadMore();
    page(records(9, 40));
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 19);
    for (const auto& last : {std::optional(records(0, 0)),
                             std::optional<QList<std::shared_ptr<QEVMasterMessage>>>()}) {
        screen->useLoadMore();
        screen->loadMore();
        page(last);
        EXPECT_FALSE(screen->canLoadMore());
        EXPECT_EQ(screen->lastMsgId(), 0);
        EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 19);
    }
}

// A service that is slow to answer leaves no empty list under the wait: the stored notices show
// at once, and the page that comes takes their place (the server's, or when none comes in time
// the stored page again with the reason), so each notice shows once.
TEST_F(MasterMessageListTest, StoredNoticesShowUnderTheWaitForTheNewestPage) {
    QEVManualTimeline timeline;
    static qint64 user = 89000;
    QEVSQLiteHandler::resetForTesting();
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
    QList<std::shared_ptr<QEVMasterMessage>> stored = records(25, 25);
    for (int i = 0; i < stored.size(); ++i)
        stored[i]->time = QEVClock::now().addSecs(-60 * i);
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoReceivedMasterMessageWithMessages(stored));
    const auto shownIds = [](QEVMasterMessageListViewController* screen) {
        QList<qint64> ids;
        for (const auto& notice : screen->masterModel()->messages())
            ids << notice->messageId;
        return ids;
    };
    const QList<qint64> storedPage = {25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15};

    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "timed out");
        QEVMasterMessageListViewController* screen = open();
        EXPECT_EQ(falen::test::shownNote(screen), QStringLiteral("加载中..."));
        EXPECT_EQ(screen->table()->numberOfRowsInSection(0),
                  QEVMasterTipsModel::kStorePageLength);
        EXPECT_EQ(shownIds(screen), storedPage);
        EXPECT_FALSE(screen->canLoadMore());
        if (answered) {
            page(records(10, 26));
            EXPECT_EQ(shownIds(screen).size(), 10);
            EXPECT_EQ(shownIds(screen).first(), 26);
            EXPECT_EQ(screen->lastMsgId(), 17);
            EXPECT_EQ(falen::test::shownNote(screen), QString());
        } else {
            timeline.advance(QEVMasterTipsModel::kPageTimeoutMs + 100);
            EXPECT_EQ(falen::test::shownNote(window.get()), QStringLiteral("网络请求超时"));
            EXPECT_EQ(shownIds(screen), storedPage);
            EXPECT_EQ(screen->lastMsgId(), 15);
        }
        EXPECT_EQ(screen->table()->numberOfRowsInSection(0), shownIds(screen).size());
        EXPECT_TRUE(screen->canLoadMore());
    }
    QEVSQLiteHandler::resetForTesting();
}
