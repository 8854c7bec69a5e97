#include "screens/app/QEVVisitorMessageViewController.h"

#include "foundation/QEVAppRouter.h"
#include "foundation/QEVCountdownManager.h"
#include "model/QEVSetting.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLineEdit>

QEVVisitorMessageViewController::QEVVisitorMessageViewController(const QString& title,
                                                                 qint64 type, QWidget* parent)
    : QEVViewController(parent)
    , m_type(type)
{
    setTitle(title);
}

QEVAlertLoginView* QEVVisitorMessageViewController::alertView()
{
    if (!m_alertView) {
        m_alertView = new QEVAlertLoginView(m_type, this);
        const QSize screen = QEVWindow::screenSize();
        m_alertView->setGeometry(0, 0, screen.width(),
                                 screen.height() - QEVAlertLoginView::kBarsHeight);
        m_alertView->setDelegate(this);
    }
    return m_alertView;
}

void QEVVisitorMessageViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    alertView()->show();
}

void QEVVisitorMessageViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // The panel keeps its frame; the screen below the navigation bar is its own height.
    if (m_alertView && height() > 0)
        m_alertView->resize(width(), height());
}

void QEVVisitorMessageViewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    QEVAlertLoginView* panel = alertView();
    panel->updateUI();
    const QEVSetting* setting = QEVSetting::sharedSetting();
    panel->mobileTextField()->setText(setting->visitorPhone());
    panel->passwordTextField()->setText(setting->visitorPassword());
}

QEVBarButtonItem* QEVVisitorMessageViewController::leftBarButtonItem()
{
    return UtilsUI::backItemWith(this, [this] { backToLoginView(); });
}

void QEVVisitorMessageViewController::backToLoginView()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setVisitorPhone(QString());
    setting->setVisitorPassword(QString());
    setting->setVisitorVerifycode(QString());
    setting->setIsShowVerifyButton(false);
    setting->setVisitorSelectIndex(0);
    QEVCountdownManager::manager()->stopTaskWithID(1000);
    QEVAppRouter::router().loadLoginPage();
}

void QEVVisitorMessageViewController::popWebViewWithURL(const QString& url)
{
    auto* web = new QEVWebViewController(url);
    web->setHidesBottomBarWhenPushed(true);
    if (QEVNavigationViewController* nav = navigationController())
        nav->pushViewController(web, true);
    else
        web->deleteLater();
}

void QEVVisitorMessageViewController::tabBarControllerDidSelectViewController(
    QEVTabBarController* tabBarController, QEVViewController*)
{
    if (tabBarController)
        QEVSetting::sharedSetting()->setVisitorSelectIndex(tabBarController->selectedIndex());
}
