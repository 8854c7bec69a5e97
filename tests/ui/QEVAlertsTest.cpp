/*
 * Shows action sheets, alerts and progress overlays in the fixture's key window, then checks their
 * layout, the index their callbacks get and how they replace one another. The tests click real
 * widgets through QTest and call flushDeletes() before they expect a dismissed object to be gone,
 * since removal is deferred. Notes that end after a delay are ended by
 * ManualAnimations::runPending(). The phone test swaps the process-wide URL opener and puts it
 * back at its end.
 */
#include "UiTestSupport.h"

#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVViewController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using falen::test::flushDeletes;
using falen::test::ManualAnimations;

namespace {
class OverlayTest : public falen::test::KeyWindowTest {
protected:
    // Looks at direct children, so the overlays of a screen inside the window don't count for the
    // window itself. An overlay that was replaced stays a child until its deferred delete runs;
    // isRemoving() filters it out, so the tests can count straight after a change.
    QList<QEVProgressHUD*> huds(QWidget* host) const
    {
        QList<QEVProgressHUD*> list;
        for (auto* hud : host->findChildren<QEVProgressHUD*>(Qt::FindDirectChildrenOnly)) {
            if (!hud->isRemoving())
                list << hud;
        }
        return list;
    }
};
} // namespace

TEST_F(OverlayTest, ActionSheetButtonRunsItsCallbackOnce)
{
    // Collects the taps of both sheets below, which is why the last check expects the first
    // sheet's 1 followed by the second's 0.
    QList<int> taps;
    auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("删除"),
        {QStringLiteral("置顶")});
    // The buttons are ordered destructive, others, cancel, whatever the order of the constructor's
    // arguments. With one of each, cancel gets index 2.
    EXPECT_EQ(sheet->buttonTitles(), QStringList({"删除", "置顶", "取消"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(window.get(), [&taps](int index) { taps << index; });
    ASSERT_EQ(QEVActionSheet::visibleSheets().size(), 1);
    QPushButton* pin = sheet->buttonAt(1);
    // The lower edge of the middle button is expected at y = 617, which leaves 50 points below it
    // for the cancel button.
    EXPECT_EQ(pin->mapTo(window.get(), QPoint(0, pin->height())).y(), 667 - 44 - 6);
    QTest::mouseClick(pin, Qt::LeftButton);
    // The second click arrives before flushDeletes(), while the button still exists. A sheet on
    // its way out must not report again.
    QTest::mouseClick(pin, Qt::LeftButton);
    EXPECT_EQ(taps, QList<int>({1}));
    flushDeletes();
    EXPECT_TRUE(QEVActionSheet::visibleSheets().isEmpty());

    // A tap on the dimmed area counts as the cancel button.
    auto* second = new QEVActionSheet(QStringLiteral("标题"), QStringLiteral("取消"), QString());
    // Without a destructive title or other titles, cancel is the sole button and so has index 0.
    second->showInView(window.get(), [&taps](int index) { taps << index; });
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(taps, QList<int>({1, 0}));
}

TEST_F(OverlayTest, AlertReportsTheTappedIndexOrNothing)
{
    // No button has index -1, so the value shows whether the completion ran.
    int tapped = -1;
    auto* alert = new QEVAlertView(QStringLiteral("提示"),
        QStringLiteral("删除选中对话，并清空对话中的所有消息，确定删除？"), QStringLiteral("取消"),
        {QStringLiteral("确定")});
    alert->showWithCompletion([&tapped](int index) { tapped = index; });
    ASSERT_EQ(QEVAlertView::visibleAlerts(), QList<QEVAlertView*>({alert}));
    // Title, message and buttons lie one under the other from the moment the alert shows.
    const QList<QLabel*> labels = alert->findChildren<QLabel*>();
    // One label for the title and one for the message; the checks below rely on findChildren()
    // returning the title first.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_LT(labels.at(0)->geometry().bottom(), labels.at(1)->geometry().top());
    EXPECT_LT(labels.at(1)->geometry().bottom(), alert->buttonAt(0)->geometry().top());
    // Cancel comes first in an alert, so the button after it reports 1. In the action sheet above
    // cancel is last.
    QTest::mouseClick(alert->buttonAt(1), Qt::LeftButton);
    EXPECT_EQ(tapped, 1);
    flushDeletes();
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // The alert deletes itself once dismissed. The QPointer turns null at that moment and lets the
    // test see it.
    QPointer<QEVAlertView> plain = UtilsUI::showAlert(QStringLiteral("没有连接网络"));
    EXPECT_EQ(plain->title(), QStringLiteral("提示"));
    EXPECT_EQ(plain->buttonTitles(), QStringList({"确定"}));
    QTest::mouseClick(plain->buttonAt(0), Qt::LeftButton);
    flushDeletes();
    EXPECT_TRUE(plain.isNull());
}

TEST_F(OverlayTest, HudShowsAndHides)
{
    QEVProgressHUD* wait = UtilsUI::showWaitInView(window.get());
    // A second wait replaces the first instead of stacking. The old overlay is only marked as
    // removing, and since nothing flushes deletes before isRemoving() is read below, `wait` still
    // points to a live object there.
    UtilsUI::showWaitInView(window.get());
    ASSERT_EQ(huds(window.get()).size(), 1);
    EXPECT_EQ(huds(window.get()).first()->text(), QStringLiteral("加载中..."));
    // On a window the overlay keeps the status and navigation bars free.
    EXPECT_EQ(huds(window.get()).first()->geometry(), QRect(0, 64, 375, 603));
    EXPECT_TRUE(wait->isRemoving());

    // A default note leaves the waiting overlay under it; a success note replaces it.
    UtilsUI::showDeafultWithMessage(QStringLiteral("最多只能置顶三个会话"));
    // The note was given no host, yet it has to turn up on the fixture's window, next to the
    // waiting overlay.
    ASSERT_EQ(huds(window.get()).size(), 2);
    EXPECT_EQ(huds(window.get()).at(0)->mode(), QEVProgressHUD::Mode::Wait);
    ManualAnimations::runPending(); // the note's second passes
    // Only the note has run out; the waiting overlay has no end of its own and stays until it is
    // hidden or replaced.
    ASSERT_EQ(huds(window.get()).size(), 1);
    UtilsUI::showSucessWithMessage(QStringLiteral("删除成功"));
    ASSERT_EQ(huds(window.get()).size(), 1);
    EXPECT_EQ(huds(window.get()).first()->iconName(), QStringLiteral("HUD_success"));
    ManualAnimations::runPending();
    flushDeletes();
    // Searches without the huds() filter, so this also fails for an overlay that was marked as
    // removing but never deleted.
    EXPECT_TRUE(window->findChildren<QEVProgressHUD*>().isEmpty());
    UtilsUI::hideWaitInView(window.get()); // nothing to hide

    // A screen's overlays sit on its own view.
    auto* screen = new QEVViewController(window.get());
    screen->setGeometry(0, 64, 375, 603);
    screen->show();
    screen->showWait();
    ASSERT_EQ(huds(screen).size(), 1);
    // Geometry is relative to the host. The screen already starts at y = 64, so its overlay begins
    // at 0 and fills it.
    EXPECT_EQ(huds(screen).first()->geometry(), QRect(0, 0, 375, 603));
    screen->showErrorMessage(QStringLiteral("发送失败"));
    ASSERT_EQ(huds(screen).size(), 1);
    EXPECT_EQ(huds(screen).first()->iconName(), QStringLiteral("HUD_error"));
    // By now the error note has replaced the waiting overlay, so hideWait() has to take away a
    // note as well.
    screen->hideWait();
    EXPECT_TRUE(huds(screen).isEmpty());

    // A screen that is a window of its own: only its info note leaves the bars' area free.
    auto topLevel = std::make_unique<QEVViewController>();
    topLevel->resize(375, 667);
    topLevel->showWait();
    ASSERT_EQ(huds(topLevel.get()).size(), 1);
    EXPECT_EQ(huds(topLevel.get()).first()->geometry(), QRect(0, 0, 375, 667));
    topLevel->showInfoMessage(QStringLiteral("已保存"));
    // Like the default note, the info note joins the waiting overlay rather than replacing it, so
    // last() is the note.
    ASSERT_EQ(huds(topLevel.get()).size(), 2);
    EXPECT_EQ(huds(topLevel.get()).last()->geometry(), QRect(0, 64, 375, 603));
}

#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"

TEST_F(OverlayTest, CallPhoneDialsOrExplains)
{
    // The recorder starts with no supported scheme, so the first call finds nothing that can dial
    // and has to explain itself with an alert.
    auto opener = std::make_shared<QEVRecordingURLOpener>();
    QEVPlatform::setURLOpener(opener);
    UtilsUI::callPhone(QStringLiteral("13800138000"));
    EXPECT_TRUE(opener->opened.isEmpty());
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(QEVAlertView::visibleAlerts().first()->message(), QStringLiteral("您的设备不支持电话功能"));

    opener->schemes << QStringLiteral("tel");
    UtilsUI::callPhone(QStringLiteral("13800138000"));
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.first().toString(), QStringLiteral("tel://13800138000"));
    // The first alert is never dismissed, so the count carries on through the test: still 1 after
    // a successful call, 2 after the failed one.
    EXPECT_EQ(QEVAlertView::visibleAlerts().size(), 1);

    // A dialler that is named but does not start is no dialler.
    opener->failsToOpen = true;
    UtilsUI::callPhone(QStringLiteral("13800138000"));
    EXPECT_EQ(QEVAlertView::visibleAlerts().size(), 2);
    // The failed attempt is not recorded, so the one entry is still the earlier successful call.
    EXPECT_EQ(opener->opened.size(), 1);
    // The opener is shared by the whole process; left in place, it would also serve the tests that
    // run later.
    QEVPlatform::resetForTesting();
}
