#include "screens/app/QEVMainViewController.h"

#include "entity/QEVForum.h"
#include "foundation/platform/QEVAppBadge.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "screens/forum/QEVBlankClassCirleViewController.h"
#include "screens/forum/QEVClassViewController.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/settings/QEVMeViewController.h"
#include "screens/web/QEVFindViewController.h"
#include "screens/web/QEVStudyViewController.h"
#include "ui/QEVNavigationViewController.h"

#include <algorithm>

const QEVShellTab kQEVShellTabs[QEVMainViewController::kTabCount] = {
    {"校园", "TabMessage", "TabMessageParentHL"},
    {"班级圈", "TabClass", "TabClassParentHL"},
    {"学习", "TabStudy", "TabStudyParentHL"},
    {"发现", "TabFind", "TabFindParentHL"},
    {"我", "TabMe", "TabMeParentHL"},
};

namespace {

// The class-board tab follows the boards known when the shell is built: none, exactly one (its
// topics), or several (the list).
QEVViewController* classBoardRoot()
{
    const auto& forums = QEVForumModel::shareForumModel()->forumArray();
    if (forums.isEmpty())
        return new QEVBlankClassCirleViewController();
    if (forums.size() == 1)
        return new QEVTopicListViewController(forums.last());
    return new QEVClassViewController();
}

int clampedBadgeCount(qint64 count)
{
    return int(std::clamp<qint64>(count, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

} // namespace

QEVMainViewController::QEVMainViewController(QWidget* parent)
    : QEVTabBarController(parent)
{
    addKVO();
}

QEVMainViewController::~QEVMainViewController() = default;

void QEVMainViewController::addKVO()
{
    // The connections end with this shell (context `this`).
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    connect(notices, &QEVNoticeDataHandler::unReadCommentNoticeCountChanged, this,
            &QEVMainViewController::updateUnReadNoticeCount);
    connect(notices, &QEVNoticeDataHandler::unReadNoticeCountChanged, this,
            &QEVMainViewController::updateUnReadNoticeCount);
    QEVAppMsgDataHandler* apps = QEVAppMsgDataHandler::handler();
    connect(apps, &QEVAppMsgDataHandler::unreadStudyAppMsgCountChanged, this,
            &QEVMainViewController::updateUnReadNoticeCount);
    connect(apps, &QEVAppMsgDataHandler::unreadFindAppMsgCountChanged, this,
            &QEVMainViewController::updateUnReadNoticeCount);
}

void QEVMainViewController::viewDidLoad()
{
    QEVTabBarController::viewDidLoad();
    auto* me = new QEVMeViewController();
    m_me = me;
    QEVViewController* roots[kTabCount] = {new QEVMessageViewController(), classBoardRoot(),
                                           new QEVStudyViewController(),
                                           new QEVFindViewController(), me};
    QList<QEVViewController*> stacks;
    for (QEVViewController* root : roots)
        stacks << new QEVNavigationViewController(root);
    setViewControllers(stacks);
    // The conversation list loads with the shell whichever tab opens first: the conversations
    // it loads are the ones received messages are filed into.
    roots[0]->loadViewIfNeeded();
    // The conversation list, loaded with its tab, has counted its unread on the tab already.
    for (int i = 0; i < kTabCount; ++i) {
        const QEVShellTab& tab = kQEVShellTabs[i];
        setTabBarItem(i, QEVTabBarItem{QString::fromUtf8(tab.title),
                                       QString::fromLatin1(tab.image),
                                       QString::fromLatin1(tab.selectedImage),
                                       tabBar()->badgeValue(i)});
    }
    connect(this, &QEVTabBarController::didSelectViewController, this,
            [this](QEVViewController* vc) {
                if (m_me)
                    m_me->tabBarControllerDidSelectViewController(this, vc);
            });
    // A guest who signed in from a tab's panel lands on that tab.
    setSelectedIndex(int(QEVSetting::sharedSetting()->visitorSelectIndex()));
    layoutRedPointViews();
    updateUnReadNoticeCount();
}

void QEVMainViewController::resizeEvent(QResizeEvent* event)
{
    QEVTabBarController::resizeEvent(event);
    if (redPointView(0))
        layoutRedPointViews();
}

void QEVMainViewController::setBadgeValue(int count, bool showRedPoint, int index)
{
    if (index < 0 || index >= viewControllers().size())
        return;
    QEVTabBarController::setBadgeValue(count, showRedPoint, index);
    updateAppBadgeValue(count, index);
}

void QEVMainViewController::updateAppBadgeValue(int count, int index)
{
    m_appBadgeInfo.insert(index, count);
    qint64 sum = 0;
    for (int value : std::as_const(m_appBadgeInfo))
        sum += value;
    QEVPlatform::appBadge()->setBadgeNumber(clampedBadgeCount(sum));
}

void QEVMainViewController::updateUnReadNoticeCount()
{
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    QEVAppMsgDataHandler* apps = QEVAppMsgDataHandler::handler();
    setBadgeValue(clampedBadgeCount(notices->unReadCommentNoticeCount()),
                  notices->unReadNoticeCount() > 0, 1);
    setBadgeValue(clampedBadgeCount(apps->unreadStudyAppMsgCount()), false, 2);
    setBadgeValue(clampedBadgeCount(apps->unreadFindAppMsgCount()), false, 3);
}
