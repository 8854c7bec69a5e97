#include "screens/app/QEVVisitorMainViewController.h"

#include "screens/app/QEVMainViewController.h"
#include "screens/app/QEVVisitorMessageViewController.h"
#include "screens/web/QEVFindViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "foundation/QEVNotificationCenter.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

#include <QPointer>

QEVVisitorMainViewController::QEVVisitorMainViewController(QWidget* parent)
    : QEVTabBarController(parent)
{
    // A refused activation leaves the guest where it is; without this the panel's waiting
    // overlay would stay up for good. (A refused login returns to the sign-in screen, which
    // shows the text itself.)
    QEVNotificationCenter::defaultCenter()->observe(
        QEVUserActiveFaildNotifaction, this, [](const QVariant& text) {
            UtilsUI::hideWait();
            UtilsUI::showAlert(text.toString());
        });
}

void QEVVisitorMainViewController::viewDidLoad()
{
    QEVTabBarController::viewDidLoad();
    QPointer<QEVVisitorMessageViewController> me =
        new QEVVisitorMessageViewController(QStringLiteral("我"), 3);
    QEVViewController* roots[QEVMainViewController::kTabCount] = {
        new QEVVisitorMessageViewController(QStringLiteral("消息"), 1),
        new QEVVisitorMessageViewController(QStringLiteral("班级圈"), 2),
        new QEVStudyViewController(), new QEVFindViewController(), me.data()};
    QList<QEVViewController*> stacks;
    for (QEVViewController* root : roots)
        stacks << new QEVNavigationViewController(root);
    setViewControllers(stacks);
    for (int i = 0; i < QEVMainViewController::kTabCount; ++i) {
        const QEVShellTab& tab = kQEVShellTabs[i];
        setTabBarItem(i, QEVTabBarItem{QString::fromUtf8(tab.title),
                                       QString::fromLatin1(tab.image),
                                       QString::fromLatin1(tab.selectedImage), QString()});
    }
    connect(this, &QEVTabBarController::didSelectViewController, this,
            [this, me](QEVViewController* vc) {
                if (me)
                    me->tabBarControllerDidSelectViewController(this, vc);
            });
    setSelectedIndex(kStartTab);
}
