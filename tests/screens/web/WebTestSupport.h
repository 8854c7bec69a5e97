/*
 * Gives the browser tests a signed-in app in miniature, in which page loads and WeChat calls are
 * scripted and recorded. SetUp() builds a window with a root screen in a navigation stack. A test
 * then pushes its screen, takes the scripted view from pageOf(), drives loads on it and calls
 * settle() before looking at anything that depends on a script's answer. Settings, configuration
 * and the notification centre are shared by the whole process, so TearDown() resets them after the
 * window is gone.
 */
#pragma once

#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVScriptedWebView.h"
#include "ui/QEVWebActionSheet.h"

#include <QPointer>

namespace falen::test {

//! A window holding a navigation stack, a signed-in parent, the service's portal on a test host
//! and recording platform services; browser screens get the scripted page view.
class WebScreenTest : public ::testing::Test {
protected:
    static constexpr char kPortal[] = "http://portal.falen.test";

    void SetUp() override
    {
        // Has to come before the portal is set, since it clears what the configuration holds.
        FalenConfig::resetForTesting();
        FalenConfig::instance().set(QStringLiteral("web/portalBase"), QString::fromLatin1(kPortal));
        QEVSetting* setting = QEVSetting::sharedSetting();
        setting->setUserId(3001);
        setting->setPhoneNumber(QStringLiteral("13800000001"));
        window = std::make_unique<QEVWindow>();
        root = new QEVViewController();
        root->setTitle(QStringLiteral("我"));
        nav = new QEVNavigationViewController(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        finishScriptedPageLoads();
        falen::test::expectScreensAtRestUnlessExempt();
        // The screens are destroyed and their pending deletions flushed before the shared objects
        // are reset, so no screen from this test meets the emptied state.
        window.reset();
        flushDeletes();
        QEVSetting::resetForTesting();
        QEVNotificationCenter::resetForTesting();
        FalenConfig::resetForTesting();
    }

    static QUrl portal(const QString& path)
    {
        return QUrl(QString::fromLatin1(kPortal) + path);
    }
    //! Pushes the screen (its view loads and its first page starts).
    template <typename Screen>
    Screen* push(Screen* screen)
    {
        nav->pushViewController(screen, false);
        return screen;
    }
    static QEVScriptedWebView* pageOf(QEVWebViewController* screen)
    {
        // Null if the screen uses some other kind of page view.
        return qobject_cast<QEVScriptedWebView*>(screen->webView());
    }
    //! Lets the page's queued script answers arrive.
    static void settle()
    {
        // Several rounds, because handling one event may queue the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QEVWebActionSheet* shownSheet() const
    {
        const auto sheets = window->findChildren<QEVWebActionSheet*>();
        for (QEVWebActionSheet* sheet : sheets) {
            // A dismissed sheet can remain a child of the window until it is deleted, so hidden
            // ones are passed over.
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    ManualAnimations manual;
    // Declared before the window, so it is destroyed after it.
    QEVRecordingPlatform platform;
    std::unique_ptr<QEVWindow> window;
    // QPointers, because the window's screens can be deleted while the fixture still holds them.
    QPointer<QEVViewController> root;
    QPointer<QEVNavigationViewController> nav;
};

} // namespace falen::test
