#include "screens/settings/QEVMeViewController.h"

#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTabBarController.h"

QEVMeViewController::QEVMeViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("我"));
}

QString QEVMeViewController::usageEventOfTab(int index)
{
    static const char* const kEvents[] = {"event_tab_school", "event_tab_forum",
                                          "event_tab_learning", "event_tab_found",
                                          "event_tab_myself"};
    if (index < 0 || index >= int(std::size(kEvents)))
        return {};
    return QString::fromLatin1(kEvents[index]);
}

void QEVMeViewController::tabBarControllerDidSelectViewController(
    QEVTabBarController* tabBarController, QEVViewController* viewController)
{
    QEVViewController* first = viewController;
    if (auto* nav = qobject_cast<QEVNavigationViewController*>(viewController))
        first = nav->viewControllers().value(0);
    if (auto* selectable = dynamic_cast<QEVTabBarSelectable*>(first))
        selectable->didSelectTabBar();
    const QString event = usageEventOfTab(tabBarController ? tabBarController->selectedIndex() : -1);
    if (!event.isEmpty())
        QEVPlatform::analytics()->event(event);
}
