// The tips rows (notice and homework, received and sent performance notes), their data sources,
// and the three tips lists fed by the model through a recording connection.
#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/FakeChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVHomeWorkCell.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "screens/tips/QEVParentPerformanceCell.h"
#include "screens/tips/QEVPerformanceListDataSource.h"
#include "screens/tips/QEVPerformanceViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "screens/tips/QEVTeacherPerformanceCell.h"
#include "screens/tips/QEVTipsRowLayout.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTableView.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>

using falen::test::FakeChatConnection;
using falen::test::KeyWindowTest;

namespace {

constexpr qint64 kTeacher = 2001;
// The same comment is the "content" value inside kPerformance, while "contentSpelled" there wraps
// it in a full sentence that ends with it. Tests tell the two fields apart by whether a row shows
// kComment alone or the whole sentence.
const QString kComment = QStringLiteral("字写得越来越漂亮啦，加油！");
const QString kPerformance = QStringLiteral(
    R"({"content":"字写得越来越漂亮啦，加油！","contentSpelled":"王芳给了李明好评,评语:字写得越来越漂亮啦，加油！"})");

// Builds a tip whose age follows from its server id: the receive time is now minus 600 seconds
// minus one hour per id. Id 0 is ten minutes old and id 3 is three hours and ten minutes old, so a
// list built with rising ids runs from newest to oldest.
QEVMessagePtr tip(qint8 type, const QString& content, qint64 serverId = 0,
                  qint64 sender = kTeacher) {
    auto m = std::make_shared<QEVMessage>();
    m->sessionType = type;
    m->mContent = content;
    m->mSenderId = sender;
    m->setMOriginateMessageID(serverId);
    m->mRecvTime = QEVClock::now().addSecs(-600 - serverId * 3600);
    return m;
}

// Gives a test a fresh user store, a one-teacher address book and a recording analytics sink.
// Tests either fill a single row through row(), or create a FakeChatConnection, open a screen and
// answer its request through page(). The connection has to exist before open(), because opening a
// list already asks for its first page.
class TipsListsTest : public KeyWindowTest {
protected:
    void SetUp() override {
        KeyWindowTest::SetUp();
        // Static, so the count goes on from test to test: the first store opened belongs to user
        // 71001, the next to 71002, and contacts or tips stored by one test are not found by
        // another.
        static qint64 user = 71000;
        QEVNotificationCenter::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
        QEVImageLoader::resetForTesting();
        QEVMenuController::resetForTesting();
        QEVPlatform::setAnalytics(analytics);
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
        QEVContactUser teacher;
        // The contact id is what tip() uses as the default sender, which is how rows come to show
        // this teacher's name. The relation id is 7001, so the two ids cannot be mistaken for one
        // another.
        teacher.contactID = kTeacher;
        teacher.contactRelaID = kTeacher + 5000;
        teacher.contactName = QStringLiteral("王芳");
        teacher.alias = teacher.contactName;
        teacher.contactType = ContactType::Teacher;
        teacher.contactFriendState = FriendState::Friend;
        EXPECT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(teacher));
        // The contact was written straight to the store, so the handler has to read the address
        // book again before a row can find the name for sender 2001.
        QEVContactDataHandler::handler()->reloadContact();
    }
    void TearDown() override {
        // Checked first, while the window and its screens still exist.
        falen::test::expectScreensAtRestUnlessExempt();
        QEVMenuController::resetForTesting();
        // The window goes before the handlers are reset, and flushDeletes() then clears the
        // deletions still queued. The other way round, screens could be torn down after the shared
        // handlers they work with had been reset.
        window.reset();
        falen::test::flushDeletes();
        QEVContactDataHandler::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVImageLoader::resetForTesting();
        QEVPlatform::resetForTesting();
        QEVNotificationCenter::resetForTesting();
    }
    // Makes a row outside a table. The window is its parent and so deletes it; callers must not.
    // The height of 200 is a fixed value and not the measured height, so a test about heights sets
    // the geometry again.
    template <typename Row> Row* row(const QEVMessagePtr& message) {
        auto* cell = new Row(window.get());
        cell->setGeometry(0, 0, QEVWindow::kWidth, 200);
        cell->updateCellWithObj(message);
        cell->show();
        return cell;
    }
    // Plays the server's answer for one list. The kind names the list and not the tips in it: red
    // flower and green leaf tips are delivered under SessionType::Performance.
    static void page(qint8 kind, const QList<QEVMessagePtr>& tips)
    {
        FakeChatConnection::answerTipsPage(kind, tips);
    }
    // Makes count tips with consecutive ids from firstId, newest first because tip() makes higher
    // ids older. For example, tips(type, 9, 11) gives ids 11 to 19, which continue a first page of
    // 1 to 10. Performance types get the JSON body, others a sentence whose lesson number equals
    // the id.
    static QList<QEVMessagePtr> tips(qint8 type, int count, int firstId = 1) {
        QList<QEVMessagePtr> list;
        for (int i = 0; i < count; ++i) {
            const bool performance = SessionType::isPerformance(type);
            list << tip(type,
                        performance ? kPerformance
                                    : QStringLiteral("王芳发了作业:第%1课的生字抄写三遍，"
                                                     "明天早读时检查。")
                                          .arg(firstId + i),
                        firstId + i);
        }
        return list;
    }
    //! A tips screen as the shortcut bar opens it: on a stack, shown in the window.
    template <typename Screen> Screen* open() {
        // Setting a new root replaces the screen shown before, so one test can open several lists
        // in turn. The events are processed here so that the opening work, such as the first page
        // request, is done when the caller looks.
        auto* screen = new Screen();
        auto* nav = new QEVNavigationViewController(screen);
        window->setRootViewController(nav);
        QCoreApplication::processEvents();
        return screen;
    }

    // Shared with the platform, which gets it in SetUp(); the fixture keeps its own reference to
    // read the recorded events.
    std::shared_ptr<QEVRecordingAnalytics> analytics = std::make_shared<QEVRecordingAnalytics>();
};

} // namespace

TEST_F(TipsListsTest, RowsShowTheirKindsTextAndIcon) {
    const QString spelled = QStringLiteral("王芳给了李明好评,评语:") + kComment;
    // Only RedFlower gets the good icon; the other types listed, even a class notice, get the bad
    // one. Performance types show the "content" field and fall back to an empty text when the body
    // is not JSON or lacks that field. A class notice is not parsed, so its JSON-looking text
    // appears unchanged.
    const struct {
        qint8 type;
        QString content;
        QString receiverText;
        QString icon;
    } cases[] = {
        {SessionType::RedFlower, kPerformance, kComment, "PerformanceIconGood"},
        {SessionType::GreenLeaf, kPerformance, kComment, "PerformanceIconBad"},
        {SessionType::Performance, kPerformance, kComment, "PerformanceIconBad"},
        {SessionType::RedFlower, QStringLiteral("不是JSON"), QString(), "PerformanceIconGood"},
        {SessionType::GreenLeaf, QStringLiteral(R"({"other":"x"})"), QString(),
         "PerformanceIconBad"},
        {SessionType::ClassNotice, QStringLiteral(R"({"content":"x"})"),
         QStringLiteral(R"({"content":"x"})"), "PerformanceIconBad"},
    };
    for (const auto& c : cases) {
        auto* received = row<QEVParentPerformanceCell>(tip(c.type, c.content));
        EXPECT_EQ(received->contentText(), c.receiverText) << int(c.type);
        EXPECT_EQ(received->iconName(), c.icon);
        EXPECT_EQ(received->nameText(), QStringLiteral("王芳"));
        EXPECT_FALSE(received->timeText().isEmpty());
    }
    // The sender's row reads the other field of the same body: it shows the spelled sentence and
    // leaves the name empty. Copying still yields the bare comment, which is the part after the
    // sentence's ASCII colon.
    auto* sender = row<QEVTeacherPerformanceCell>(tip(SessionType::RedFlower, kPerformance));
    EXPECT_EQ(sender->contentText(), spelled);
    EXPECT_TRUE(sender->nameText().isEmpty());
    sender->goCopy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kComment);

    // Homework rows show the text whole, including the part before the colon that copying drops,
    // and have no icon.
    auto* notice =
        row<QEVHomeWorkCell>(tip(SessionType::Homework, QStringLiteral("王芳发了作业:背课文")));
    EXPECT_EQ(notice->contentText(), QStringLiteral("王芳发了作业:背课文"));
    EXPECT_TRUE(notice->iconName().isEmpty());
    // A reused row of a sender the address book does not hold: no stale name, the placeholder.
    notice->prepareForReuse();
    // The server id of 0 is spelled out only to reach the sender argument. Sender 9999 is not in
    // the store, so a name left over from the previous tip would show up here.
    notice->updateCellWithObj(tip(SessionType::Homework, QStringLiteral("x"), 0, 9999));
    EXPECT_TRUE(notice->nameText().isEmpty());
    EXPECT_TRUE(notice->showsPlaceholderAvatar());
}

TEST_F(TipsListsTest, LongPressCopiesTheTextAfterTheFirstAsciiColon) {
    // The cut is made once, at the first ASCII colon. "王芳发了通知:时间:8:00" therefore keeps both later
    // colons and gives "时间:8:00". A full-width colon does not count, so that text comes back
    // whole, as does text without a colon, and an empty string stays empty.
    EXPECT_EQ(tipsCopyText(QStringLiteral("没有冒号的通知")), QStringLiteral("没有冒号的通知"));
    EXPECT_EQ(tipsCopyText(QStringLiteral("王芳发了作业:背课文")), QStringLiteral("背课文"));
    EXPECT_EQ(tipsCopyText(QStringLiteral("王芳发了通知:时间:8:00")), QStringLiteral("时间:8:00"));
    EXPECT_EQ(tipsCopyText(QStringLiteral("王芳发了通知：全角")),
              QStringLiteral("王芳发了通知：全角"));
    EXPECT_EQ(tipsCopyText(QString()), QString());

    // Must exist before the press, so that the recognizer's wait runs on this timeline. Advancing
    // it by 600 completes the long press without real waiting.
    QEVManualTimeline timeline;
    auto* notice = row<QEVHomeWorkCell>(
        tip(SessionType::ClassNotice, QStringLiteral("王芳发了通知:时间:8:00")));
    // The press is aimed at the middle of the text frame and sent to the view the recognizer is
    // attached to, not to the row itself.
    const QPoint onText = notice->frames().text.center().toPoint();
    QWidget* canvas = notice->longPressRecognizer()->view();
    QTest::mousePress(canvas, Qt::LeftButton, {}, onText);
    timeline.advance(600);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, onText);
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    // These two have to be assertions: the lines below index the first menu item, which would be
    // out of range in an empty menu.
    ASSERT_TRUE(menu->isMenuVisible());
    ASSERT_EQ(menu->menuItems().size(), 1);
    EXPECT_EQ(menu->menuItems().at(0).title, QStringLiteral("复制"));
    menu->menuItems().at(0).action();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("时间:8:00"));
}

TEST_F(TipsListsTest, HeightsFollowTheTextAndAreKeptPerTip) {
    const int width = QEVWindow::kWidth;
    const QEVMessagePtr shortTip = tip(SessionType::Homework, QStringLiteral("短"));
    // Three hundred identical Chinese characters, enough to wrap over many lines at window width
    // and exceed the one-character tip by more than 100.
    const QEVMessagePtr longTip = tip(SessionType::Homework, QString(300, QChar(0x5B57)));
    const qreal shortHeight = QEVHomeWorkCell::heightForCellWithObj(*shortTip, width);
    const qreal longHeight = QEVHomeWorkCell::heightForCellWithObj(*longTip, width);
    EXPECT_GE(shortHeight, 71); // avatar, gaps and the separator
    EXPECT_GT(longHeight, shortHeight + 100);
    // The row's own frames end where the measured height says.
    auto* cell = row<QEVHomeWorkCell>(longTip);
    cell->setGeometry(0, 0, width, int(longHeight));
    // The static measurement and the laid-out row must agree exactly, since a table reserves the
    // space before the row exists. The next check keeps at least 20 free below the text.
    EXPECT_EQ(cell->frames().height, longHeight);
    EXPECT_LE(cell->frames().text.bottom() + 20, longHeight);
    // A performance comment shorter than the icon still holds the icon on its panel.
    const QEVTipsRowFrames performance = tipsRowFrames(
        QEVTipsRowKind::ParentPerformance, width, QStringLiteral("王芳"), QStringLiteral("好"));
    EXPECT_GE(performance.icon.top(), performance.panel.top());
    EXPECT_LE(performance.icon.bottom(), performance.panel.bottom());

    FakeChatConnection connection;
    QEVTipsModel model(SessionType::Performance);
    // The source holds no tips of its own: it reads the model it was given, so its row count goes
    // from 0 to 3 once the page arrives, with no call on the source. With 2 as its first argument
    // it measures rows as ParentPerformance.
    QEVPerformanceListDataSource source(2, model);
    EXPECT_EQ(source.kind(), QEVTipsRowKind::ParentPerformance);
    EXPECT_EQ(source.numberOfRowsInSection(nullptr, 0), 0);
    page(SessionType::Performance, tips(SessionType::RedFlower, 3));
    EXPECT_EQ(source.numberOfRowsInSection(nullptr, 0), 3);
    const qreal first = source.heightForRowAtIndexPath({0, 0}, width);
    EXPECT_EQ(first,
              QEVParentPerformanceCell::heightForCellWithObj(*model.messages().at(0), width));
    // Asking twice must give the same height, whether it is measured or remembered. Row 3 is one
    // past the last of three rows and yields 0 instead of reading beyond the list.
    EXPECT_EQ(source.heightForRowAtIndexPath({0, 0}, width), first);
    EXPECT_EQ(source.heightForRowAtIndexPath({0, 3}, width), 0);
}

TEST_F(TipsListsTest, ListsLoadPageByPageAndTakeNewTipsOnTop) {
    FakeChatConnection connection;
    // Set before opening, since it is the opening of the list that brings the count back to 0.
    QEVTipsUnReadHandler::handler()->setUnReadHomeWorkCount(3);
    auto* screen = open<QEVHomeWorkViewController>();
    EXPECT_EQ(screen->title(), QStringLiteral("家庭作业"));
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
    ASSERT_EQ(connection.historyRequests.size(), 1);
    EXPECT_NE(QEVProgressHUD::lastIn(screen), nullptr);
    EXPECT_EQ(screen->table()->tableHeaderView(), nullptr);

    // A full page turns load-more on; the end of the table asks for the next.
    page(SessionType::Homework, tips(SessionType::Homework, 10));
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(screen->canLoadMore());
    EXPECT_EQ(screen->table()->tableFooterView(), screen->loadFooterView());
    screen->loadMore();
    EXPECT_EQ(analytics->events.last(), QStringLiteral("event_homework_page_more"));
    ASSERT_EQ(connection.historyRequests.size(), 2);
    // The next page is requested by time, not by page number: the date sent is the receive time of
    // the last row, here id 10, ten hours and ten minutes old.
    EXPECT_EQ(connection.historyRequests.at(1).date, screen->model()->messages().last()->mRecvTime);

    // A failed page ends the loading state, so the next scroll asks again.
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySynHistoryMessageFaild), QStringLiteral("失败"));
    EXPECT_FALSE(screen->isLoadingMore());
    screen->loadMore();
    EXPECT_EQ(connection.historyRequests.size(), 3);
    // Nine tips are one short of the full page of ten, which is what marks the end: load-more goes
    // off and the footer is removed.
    page(SessionType::Homework, tips(SessionType::Homework, 9, 11));
    EXPECT_FALSE(screen->canLoadMore());
    EXPECT_EQ(screen->table()->tableFooterView(), nullptr);

    // A homework tip pushed now goes on top; a notice only reloads.
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVTipsReciveNotification),
        QList<QEVMessagePtr>{tip(SessionType::Homework, QStringLiteral("王芳发了作业:新的"), 99),
                             tip(SessionType::ClassNotice, QStringLiteral("通知"), 98)});
    // Ten and nine loaded tips plus the pushed homework tip make 20; the class notice in the same
    // batch is not added to this list.
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 20);
    // Position comes from arrival, not from time: id 99 makes the pushed tip over 99 hours old,
    // older than the rest of the list, and it still sits in row 0.
    auto* top = qobject_cast<QEVHomeWorkCell*>(screen->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->contentText(), QStringLiteral("王芳发了作业:新的"));
}

TEST_F(TipsListsTest, OfflineOpeningHidesTheWaitWithAnEmptyList) {
    FakeChatConnection connection;
    // Has to be set before the screen opens, because the decision whether to request a page is
    // made then.
    connection.connected = false;
    QEVTipsUnReadHandler::handler()->setUnReadNoticeCount(2);
    auto* screen = open<QEVTeacherNoticeViewController>();
    EXPECT_EQ(screen->title(), QStringLiteral("班级通知"));
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadNoticeCount(), 0);
    const QEVProgressHUD* hud = QEVProgressHUD::lastIn(screen);
    // Either no wait indicator was put up or it is already on its way out; both mean the user is
    // not left waiting for an answer that cannot come. The unread count is cleared even though
    // nothing was loaded.
    EXPECT_TRUE(!hud || hud->isRemoving());
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(connection.historyRequests.isEmpty());
}

TEST_F(TipsListsTest, Screenshots) {
    FakeChatConnection connection;
    const QString dir = falen::test::screenshotDirectory();
    // Pending events run first so that the grab shows the rows just delivered. The assertions
    // leave only this lambda, so a picture that fails to save marks the test failed while the
    // later ones are still taken.
    const auto shoot = [&](const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name));
    };
    open<QEVTeacherNoticeViewController>();
    // Ids 0, 30 and 60 spread the times over ten minutes, about 30 hours and about 60 hours ago,
    // giving the time labels different ages to show. The last notice comes from unknown sender
    // 9999 and so shows the placeholder avatar.
    QList<QEVMessagePtr> notices = {
        tip(SessionType::ClassNotice,
            QStringLiteral(
                "王芳发了通知:明天下午三点开家长会，地点在一年级(1)班教室，请准时参加。"),
            0),
        tip(SessionType::ClassNotice,
            QStringLiteral(
                "王芳发了通知:"
                "本周五下午举行春季运动会，请家长为孩子准备运动服和运动鞋，并提醒孩子带好水杯。"),
            30),
        tip(SessionType::ClassNotice, QStringLiteral("没有冒号的通知"), 60, 9999)};
    page(SessionType::ClassNotice, notices);
    shoot(QStringLiteral("tips_notices.png"));
    open<QEVHomeWorkViewController>();
    page(SessionType::Homework, tips(SessionType::Homework, 10));
    shoot(QStringLiteral("tips_homework.png"));
    open<QEVPerformanceViewController>();
    QList<QEVMessagePtr> notes = tips(SessionType::RedFlower, 2);
    // Both body forms appear in the picture: a readable one with an empty spelled sentence, and
    // one that is not JSON, whose row has an icon but no text.
    notes
        << tip(SessionType::GreenLeaf,
               QStringLiteral(
                   R"({"content":"最近上课状态不佳，要认真听讲哦！写字再认真一点会更棒。","contentSpelled":""})"),
               50)
        << tip(SessionType::GreenLeaf, QStringLiteral("坏的内容"), 80);
    page(SessionType::Performance, notes);
    shoot(QStringLiteral("tips_performance.png"));
}
