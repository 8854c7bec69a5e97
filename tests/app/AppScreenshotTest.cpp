// Renders the sign-in screen, the progress screen, the main shell and the guest shell to PNG files
// under the build folder ("<build>/screenshots"), to be looked at by eye.
#include "AppTestSupport.h"

#include "screens/app/QEVMainViewController.h"

#include <QImage>

using falen::test::AppTest;
using falen::test::flushDeletes;
using falen::test::screenshotDirectory;

namespace {

// Runs the queued events before the grab, so layout and painting set off by the last page change
// are in the picture. A failed ASSERT here returns from this helper alone, and the test goes on to
// its next screen.
void saveWindow(QEVWindow* window, const QString& name)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // QWidget::grab() gives device pixels, so this holds at a scale factor of 1; at 2 the image
    // would be twice as wide and high.
    EXPECT_EQ(image.size(), QSize(QEVWindow::kWidth, QEVWindow::kHeight));
    ASSERT_TRUE(image.save(screenshotDirectory() + QLatin1Char('/') + name));
}

} // namespace

TEST_F(AppTest, ScreenshotsOfTheStartScreens)
{
    QEVAppDelegate* delegate = launch();
    QEVSetting::sharedSetting()->setPhoneNumber(QStringLiteral("13900000001"));
    delegate->loadVisitorMainPage();
    delegate->loadLoginPage();
    flushDeletes();
    saveWindow(window(), QStringLiteral("app-sign-in.png"));

    delegate->loadVisitorMainPage();
    flushDeletes();
    saveWindow(window(), QStringLiteral("app-guest-learning.png"));
    qobject_cast<QEVTabBarController*>(delegate->rootViewController())->setSelectedIndex(0);
    saveWindow(window(), QStringLiteral("app-guest-sign-in-panel.png"));

    // The progress screen has to come before loadMainPage(), because the delegate ignores progress
    // once the main shell is the root.
    delegate->loadSycContactPage(0.42f);
    flushDeletes();
    saveWindow(window(), QStringLiteral("app-progress.png"));

    delegate->loadMainPage();
    flushDeletes();
    auto* shell = qobject_cast<QEVMainViewController*>(delegate->rootViewController());
    ASSERT_NE(shell, nullptr);
    shell->setBadgeValue(120, false, 0);
    shell->setBadgeValue(0, true, 1);
    shell->setBadgeValue(5, false, 3);
    saveWindow(window(), QStringLiteral("app-main-shell.png"));
}
