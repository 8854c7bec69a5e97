#pragma once

#include "ui/UiTestSupport.h"

#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBarController.h"

#include <QCoreApplication>

#include <memory>

namespace falen::test {

//! The parent signed in on the class-circle screens.
constexpr qint64 kOwnId = 3001;

//! The class-circle screens offline: parent 3001 (李明妈妈) signed in over a store of her own,
//! a window holding a navigation stack over an empty root screen, the board model, notices and
//! address book fresh, the desktop recorded, animations and timers under the test's control.
class BoardScreensFixture : public ::testing::Test {
protected:
    //! `inTab`: the stack sits in a tab of a tab bar, as the shell holds the class circle (the
    //! notices follow the top screen of the tab).
    explicit BoardScreensFixture(bool inTab = false)
        : m_inTab(inTab)
    {
    }

    void SetUp() override
    {
        static qint64 user = 84000;
        resetShared();
        ASSERT_TRUE(store().setUserDBWithUserId(++user));
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserId(kOwnId);
        setting->setUserName(QStringLiteral("李明妈妈"));
        window = std::make_unique<QEVWindow>();
        root = new QEVViewController();
        root->setTitle(QStringLiteral("根"));
        nav = new QEVNavigationViewController(root);
        if (m_inTab) {
            auto* tabs = new QEVTabBarController();
            tabs->setViewControllers({nav});
            window->setRootViewController(tabs);
        } else {
            window->setRootViewController(nav);
        }
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        expectScreensAtRestUnlessExempt();
        for (QEVActionSheet* sheet : QEVActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
        window.reset();
        flushDeletes();
        resetShared();
        QEVSetting::resetForTesting();
        QEVNotificationCenter::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
    }

    static QEVSQLiteHandler& store() { return QEVSQLiteHandler::handler(); }
    //! `screen` pushed on the stack without animation, once it has been laid out.
    template <typename Screen>
    Screen* push(Screen* screen)
    {
        nav->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return screen;
    }
    static QEVActionSheet* shownSheet()
    {
        const auto sheets = QEVActionSheet::visibleSheets();
        return sheets.isEmpty() ? nullptr : sheets.last();
    }
    static QEVAlertView* shownAlert()
    {
        const auto alerts = QEVAlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.last();
    }

    ManualAnimations manual;
    QEVManualTimeline timeline;
    QEVRecordingPlatform platform;
    std::unique_ptr<QEVWindow> window;
    QEVViewController* root = nullptr;
    QEVNavigationViewController* nav = nullptr;

private:
    static void resetShared()
    {
        QEVSQLiteHandler::resetForTesting();
        QEVForumModel::resetForTesting();
        QEVNoticeDataHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVMenuController::resetForTesting();
    }

    bool m_inTab = false;
};

} // namespace falen::test
