// Administrator notices in the running client against the local service: a school master's
// notice reaches the conversation list's notice row and tops the list it opens; the list pages
// ten at a time while connected and reads the store when the service is gone; a long press
// copies a notice's text after its first ASCII colon.
#include "EndToEndTest.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVMasterMessage.h"
#include "model/models/QEVMasterTipsModel.h"
#include "screens/app/QEVLoginViewController.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/master/QEVMasterNoticeCell.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/message/QEVMessageViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "support/TestSupport.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVTableView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using falen::devserver::test::RawClient;
using falen::devserver::test::loginRequest;
using falen::test::EndToEndTest;
using falen::test::WindowPointer;
using falen::test::flushDeletes;

namespace {

constexpr qint64 kSchool = 10;
// The fixture's notices to the demo school.
constexpr int kFixtureNotices = 4;

class AdministratorNoticesEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        // No start-up advert over the conversation list.
        ASSERT_NO_FATAL_FAILURE(startServer(
            falen::test::fixtureWithoutAdvert(m_root.path(), QStringLiteral("notices.json")),
            serverArgs()));
        signIn();
        m_master = std::make_unique<RawClient>(m_server->tcpPort());
        m_master->send(loginRequest(2001, QStringLiteral("teacher2001"), QStringLiteral("M")));
        ASSERT_TRUE(answer(0x1102));
    }
    void TearDown() override {
        m_master.reset();
        EndToEndTest::TearDown();
    }
    //! Faults the service starts with.
    virtual QStringList serverArgs() const { return {}; }

    //! The demo parent signs in on the sign-in screen.
    void signIn() {
        launch();
        ASSERT_NE(signInScreen(), nullptr);
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    }

    //! The school master's own client sends a notice to the school (0x6103).
    void sendNotice(const QString& text) {
        QEVMessagePacket packet = RawClient::request(0x6103);
        packet.appendUTF8String(QStringLiteral("{\n    \"classIds\": [101]\n}"));
        packet.appendLong(kSchool);
        packet.appendUTF8String(text);
        packet.appendInt(0);
        packet.appendInt(0);
        m_master->send(packet);
        ASSERT_TRUE(answer(0x6104));
    }
    bool answer(qint16 command) {
        for (int i = 0; i < 30; ++i) {
            std::optional<QEVMessagePacket> packet = m_master->next();
            if (!packet)
                return false;
            if (packet->readShort() == command)
                return packet->readShort() == 0;
        }
        return false;
    }

    QEVNavigationViewController* firstTab() const {
        auto* shell = qobject_cast<QEVMainViewController*>(m_delegate->rootViewController());
        return shell ? qobject_cast<QEVNavigationViewController*>(shell->viewControllers().value(0))
                     : nullptr;
    }
    QEVMessageViewController* conversations() const {
        return qobject_cast<QEVMessageViewController*>(firstTab()->viewControllers().value(0));
    }
    QEVMasterReceivedMsgCell* noticeRow() const {
        QCoreApplication::processEvents();
        for (QEVTableViewCell* cell : conversations()->table()->visibleCells()) {
            if (auto* row = qobject_cast<QEVMasterReceivedMsgCell*>(cell))
                return row;
        }
        return nullptr;
    }
    //! The service goes away and the client sees it.
    void goOffline() {
        m_master.reset();
        m_server.reset();
        ASSERT_TRUE(
            QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 10000));
    }
    //! Taps the notice row and waits for the list's first page.
    QEVMasterMessageListViewController* openList() {
        QEVMasterReceivedMsgCell* row = noticeRow();
        if (!row)
            return nullptr;
        tap(row, QPoint(100, 30));
        flushDeletes();
        auto* list = qobject_cast<QEVMasterMessageListViewController*>(
            firstTab()->topViewController());
        // Stored notices show under the wait: the page has come once the wait is over.
        if (list) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return rows(list) > 0
                        && falen::test::shownNote(list) != QStringLiteral("加载中...");
                },
                5000));
        }
        return list;
    }
    static int rows(QEVMasterMessageListViewController* list) {
        return list->table()->numberOfRowsInSection(0);
    }
    static QList<qint64> ids(QEVMasterMessageListViewController* list) {
        QList<qint64> out;
        for (const auto& record : list->masterModel()->messages())
            out << record->messageId;
        return out;
    }
    //! Long-presses the row's text and takes the menu's one item.
    QString copied(QEVMasterMessageListViewController* list, int row) {
        auto* cell = qobject_cast<QEVMasterNoticeCell*>(list->table()->cellForRowAtIndexPath({0, row}));
        if (!cell)
            return QStringLiteral("no row");
        QGuiApplication::clipboard()->clear();
        QWidget* canvas = cell->longPressRecognizer()->view();
        const QPoint onText = cell->frames().text.center().toPoint();
        WindowPointer(window()).longPress(canvas, onText);
        QEVMenuController* menu = QEVMenuController::sharedMenuController();
        if (!menu->isMenuVisible() || menu->menuItems().size() != 1
            || menu->menuItems().at(0).title != QStringLiteral("复制"))
            return QStringLiteral("no menu");
        menu->menuItems().at(0).action();
        menu->setMenuVisible(false, false);
        return QGuiApplication::clipboard()->text();
    }

    std::unique_ptr<RawClient> m_master;
};

//! Every reply and push of the service comes 0.8 s late.
class AdministratorNoticesOnASlowLinkTest : public AdministratorNoticesEndToEndTest {
protected:
    QStringList serverArgs() const override {
        return {QStringLiteral("--delay-ms"), QStringLiteral("800")};
    }
};

} // namespace

TEST_F(AdministratorNoticesEndToEndTest, APushedNoticeShowsOnTheRowAndTopsTheList) {
    const QString colon = QStringLiteral("王芳发了管理员通知:周五下午提前放学，时间:15:00");
    const QString none = QStringLiteral("明天校车停运一天");
    const QString fullWidth = QStringLiteral("王芳发了管理员通知：请带好雨具");
    sendNotice(none);
    sendNotice(fullWidth);
    sendNotice(colon);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return noticeRow() && noticeRow()->messageLabel()->text() == colon; }, 5000));
    EXPECT_FALSE(noticeRow()->redPointView()->isHidden());
    QEVMasterMessageListViewController* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), QStringLiteral("管理员通知列表"));
    auto* top = qobject_cast<QEVMasterNoticeCell*>(list->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->contentText(), colon);
    EXPECT_EQ(top->titleText(), QStringLiteral("王芳"));
    EXPECT_FALSE(top->timeText().isEmpty());
    list->grab().save(falen::test::screenshotDirectory() + "/master-notice-list.png");

    // Copy takes what follows the first ASCII colon; without one, or with a full-width one,
    // the whole text.
    EXPECT_EQ(copied(list, 0), QStringLiteral("周五下午提前放学，时间:15:00"));
    EXPECT_EQ(copied(list, 1), fullWidth);
    EXPECT_EQ(copied(list, 2), none);

    // Back on the list, the row's point is gone with the answer to the list's page request.
    firstTab()->popViewController(false);
    flushDeletes();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return noticeRow() && noticeRow()->redPointView()->isHidden(); }, 5000));
}

TEST_F(AdministratorNoticesEndToEndTest, PagesOfTenThenNineAndTheStoreWhenTheServiceIsGone) {
    for (int i = 1; i <= 15; ++i)
        sendNotice(QStringLiteral("王芳发了管理员通知:第%1条").arg(i));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return noticeRow()
                && noticeRow()->messageLabel()->text() == QStringLiteral("王芳发了管理员通知:第15条");
        },
        5000));
    QEVMasterMessageListViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(rows(list), 10);
    EXPECT_TRUE(list->canLoadMore());
    EXPECT_EQ(list->lastMsgId(), ids(list).last());

    // Scrolled to the end: the ones older than the last shown, nine of them, and no more.
    QEVTableView* table = list->table();
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(list) == 10 + 5 + kFixtureNotices; }, 5000));
    const QList<qint64> shown = ids(list);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown.at(i), shown.at(i - 1));
    EXPECT_FALSE(list->canLoadMore());
    table->setContentOffset(QPointF(0, table->maxOffsetY()));
    QTest::qWait(200);
    EXPECT_EQ(rows(list), 19);

    // The service goes away with the list open. Back on 校园, whose own page cannot come now, the
    // row still shows the newest notice although the list's older page came last.
    ASSERT_NO_FATAL_FAILURE(goOffline());
    tapBarButton(list, false);
    m_timeline->advance(400);
    QCoreApplication::processEvents();
    flushDeletes();
    ASSERT_NE(noticeRow(), nullptr);
    EXPECT_EQ(noticeRow()->messageLabel()->text(), QStringLiteral("王芳发了管理员通知:第15条"));

    // Without the service, the list reads the eleven newest it stored.
    QEVMasterMessageListViewController* offline = openList();
    ASSERT_NE(offline, nullptr);
    EXPECT_EQ(ids(offline), shown.mid(0, 11));
    EXPECT_TRUE(offline->canLoadMore());
}

// Offline the list's page comes from the store at once, before the table has its width: the rows
// are measured again at the width they are shown at, so a long notice read earlier shows its
// last line.
TEST_F(AdministratorNoticesEndToEndTest, AnOfflineListShowsALongNoticeWhole) {
    const QString text = QStringLiteral("王芳发了管理员通知:") +
        QStringLiteral("本周五下午全校举行秋季运动会，请家长为孩子准备运动服和水杯，"
                       "上午照常上课，午饭后在操场集合，比赛结束后由班主任带队离校，"
                       "需要提前接孩子的家长请在群里告知班主任并在校门口签字。最后一行");
    sendNotice(text);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return noticeRow() && noticeRow()->messageLabel()->text() == text; }, 5000));
    // Read once online, so the store holds it.
    ASSERT_NE(openList(), nullptr);
    firstTab()->popViewController(false);
    flushDeletes();
    ASSERT_NO_FATAL_FAILURE(goOffline());

    QEVMasterMessageListViewController* list = openList();
    ASSERT_NE(list, nullptr);
    const auto& records = list->masterModel()->messages();
    const auto found = std::find_if(records.cbegin(), records.cend(),
                                    [&](const auto& record) { return record->content == text; });
    ASSERT_NE(found, records.cend());
    const int row = int(found - records.cbegin());
    QEVTableView* table = list->table();
    table->scrollToRowAtIndexPath({0, row}, QEVTableViewScrollPosition::Top, false);
    QCoreApplication::processEvents();
    auto* cell = qobject_cast<QEVMasterNoticeCell*>(table->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->contentText(), text);
    const qreal whole = QEVMasterNoticeCell::heightForCellWithObj(**found, table->width());
    EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), whole);
    // The row laid out its text at the width it was measured at.
    EXPECT_EQ(cell->frames().height, whole);
    EXPECT_EQ(cell->height(), qRound(whole));
    list->grab().save(falen::test::screenshotDirectory() + "/master-notice-offline-long.png");
}

// Back on 校园 the conversation list asks for the newest notices, and the list opened at once asks
// for them too; on a slow link both answers come after the list opened. Each goes to whoever asked:
// the list shows every notice once.
TEST_F(AdministratorNoticesOnASlowLinkTest, AListOpenedAsTheRowAsksShowsEachNoticeOnce) {
    QEVMasterMessageListViewController* first = openList();
    ASSERT_NE(first, nullptr);
    QList<qint16> handled;
    QObject context;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, &context,
                     [&](qint16 command) { handled << command; });
    tapBarButton(first, false);
    m_timeline->advance(400);
    QCoreApplication::processEvents();
    flushDeletes();
    ASSERT_EQ(firstTab()->topViewController(), conversations());
    ASSERT_EQ(handled.count(0x6106), 0) << "the row's page came before the list could ask";

    QEVMasterMessageListViewController* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.count(0x6106) == 2; }, 10000));
    QCoreApplication::processEvents();
    const QList<qint64> shown = ids(list);
    EXPECT_EQ(shown.size(), kFixtureNotices);
    EXPECT_EQ(QSet<qint64>(shown.cbegin(), shown.cend()).size(), shown.size());
    EXPECT_EQ(rows(list), kFixtureNotices);
    EXPECT_EQ(falen::test::shownNote(list), QString());
}

// The service stops answering notice pages after the client stored the four of the school: the
// list shows the four under its wait, then, the wait over, the four once with the reason.
TEST_F(AdministratorNoticesEndToEndTest, AListWhosePageNeverComesShowsTheStoredNotices) {
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return QEVSQLiteHandler::handler()
                       .queryReceivedMasterMessagesWithLimit(QEVMasterTipsModel::kStorePageLength)
                       .size()
                == kFixtureNotices;
        },
        5000));
    m_master.reset();
    ASSERT_TRUE(m_server->restart({QStringLiteral("--unanswered"), QStringLiteral("0x6105")}))
        << qPrintable(m_server->log());
    QList<qint16> handled;
    QObject context;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, &context,
                     [&](qint16 command) { handled << command; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_timeline->advance(1000);
            return handled.contains(0x1102);
        },
        20000));

    QEVMasterReceivedMsgCell* row = noticeRow();
    ASSERT_NE(row, nullptr);
    tap(row, QPoint(100, 30));
    flushDeletes();
    auto* list =
        qobject_cast<QEVMasterMessageListViewController*>(firstTab()->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(falen::test::shownNote(list), QStringLiteral("加载中..."));
    EXPECT_EQ(rows(list), kFixtureNotices);

    m_timeline->advance(QEVMasterTipsModel::kPageTimeoutMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(list), kFixtureNotices);
    EXPECT_EQ(falen::test::shownNote(list), QString());
    EXPECT_EQ(falen::test::shownNote(window()), QStringLiteral("网络请求超时"));
}
