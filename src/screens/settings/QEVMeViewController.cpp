#include "screens/settings/QEVMeViewController.h"

#include "foundation/QEVAppRouter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "screens/favorite/QEVFavoriteViewController.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/settings/QEVScoresViewController.h"
#include "screens/settings/QEVSettingViewController.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingAvatarTitleSelectCell.h"
#include "ui/QEVSettingIconTitleSelectCell.h"
#include "ui/QEVTabBarController.h"
#include "ui/UtilsUI.h"

#include <QLabel>

namespace {

struct EntryRow {
    const char* title;
    const char* image;
};

// Sections 1 and 2, in their order.
constexpr EntryRow kEntryRows[] = {{"我的空间", "MyPage"},
                                   {"我的收藏", "MyFavorite"},
                                   {"我的金币", "MyScores"},
                                   {"设置", "MySetting"}};

int entryIndex(const QEVIndexPath& indexPath)
{
    if (indexPath.section == 1 && indexPath.row >= 0 && indexPath.row < 3)
        return indexPath.row;
    if (indexPath.section == 2 && indexPath.row == 0)
        return 3;
    return -1;
}

} // namespace

QEVMeViewController::QEVMeViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("我"));
    QEVSetting* setting = QEVSetting::sharedSetting();
    connect(setting, &QEVSetting::avatarURLChanged, this, &QEVMeViewController::reloadIfLoaded);
    connect(setting, &QEVSetting::topicCountChanged, this, &QEVMeViewController::reloadIfLoaded);
}

QEVBarButtonItem* QEVMeViewController::leftBarButtonItem()
{
    if (QEVSetting::sharedSetting()->userId() != 0)
        return nullptr;
    return UtilsUI::backItemWith(this, [] { QEVAppRouter::router().loadLoginPage(); });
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

void QEVMeViewController::didSelectTabBar()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->getUserInfo();
    setting->getUserPageTopicCount();
}

void QEVMeViewController::reloadIfLoaded()
{
    if (isViewLoaded())
        table()->reloadData();
}

// ---- Table

int QEVMeViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    static constexpr int kRows[] = {1, 3, 1};
    return section >= 0 && section < 3 ? kRows[section] : 0;
}

QEVTableViewCell* QEVMeViewController::cellForRowAtIndexPath(QEVTableView*,
                                                             const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0) {
        auto* cell = new QEVSettingAvatarTitleSelectCell;
        cell->titleLabel()->setText(QStringLiteral("我的信息"));
        QEVImageLoader::shared()->setImage(
            cell->avatarImageView(),
            Utils::smallAvatarURLFromURLString(QEVSetting::sharedSetting()->avatarURL()),
            QEVImages::named(QStringLiteral("Avatar_default_small")));
        return cell;
    }
    const int entry = entryIndex(indexPath);
    if (entry < 0)
        return nullptr;
    auto* cell = new QEVSettingIconTitleSelectCell;
    cell->titleLabel()->setText(QString::fromUtf8(kEntryRows[entry].title));
    cell->iconImageView()->setImage(QEVImages::named(QString::fromLatin1(kEntryRows[entry].image)));
    return cell;
}

qreal QEVMeViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 0)
        return QEVSettingAvatarTitleSelectCell::heightForCell();
    return 44;
}

void QEVMeViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                  const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 0) {
        goUserChildPage();
    } else {
        switch (entryIndex(indexPath)) {
        case 0:
            goUserHomePage();
            break;
        case 1:
            goFavoritePage();
            break;
        case 2:
            goMyScores();
            break;
        case 3:
            goSettingPage();
            break;
        default:
            break;
        }
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- Pushes

void QEVMeViewController::push(QEVViewController* screen, const char* event)
{
    QEVNavigationViewController* stack = navigationController();
    if (!stack) {
        screen->deleteLater();
        return;
    }
    screen->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(screen, true);
    QEVPlatform::analytics()->event(QString::fromLatin1(event));
}

void QEVMeViewController::goUserChildPage()
{
    push(new QEVUserChildViewController(), "event_myinfo");
}

void QEVMeViewController::goUserHomePage()
{
    push(new QEVUserPageViewController(QEVSetting::sharedSetting()->userId()), "event_homepage");
}

void QEVMeViewController::goFavoritePage()
{
    push(new QEVFavoriteViewController(), "event_favorite");
}

void QEVMeViewController::goMyScores()
{
    push(new QEVScoresViewController(), "event_credits");
}

void QEVMeViewController::goSettingPage()
{
    push(new QEVSettingViewController(), "event_setting");
}
