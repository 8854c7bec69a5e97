/*
 * Shows one of several screens at a time and keeps the tab bar's selection in step with it. A tap
 * goes from the bar to selectFromBar() and on to setSelectedIndex(), which swaps the screens,
 * pairs their appearance calls and ends in layoutChildren(). That method also runs on resize and
 * when a navigation stack changes, since the bar's visibility depends on the selected stack. Red
 * points exist only after layoutRedPointViews(), which needs the screens to be set first.
 */
#include "ui/QEVTabBarController.h"

#include "ui/QEVLayoutMath.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"

QEVTabBarController::QEVTabBarController(QWidget* parent)
    : QEVViewController(parent)
    , m_tabBar(new QEVTabBar(this))
{
    connect(m_tabBar, &QEVTabBar::tabTapped, this, &QEVTabBarController::selectFromBar);
}

void QEVTabBarController::setViewControllers(const QList<QEVViewController*>& controllers)
{
    // Screens missing from the new list are hidden at once but deleted only later from the event
    // loop, so calls still running in them can finish.
    for (const auto& old : m_controllers) {
        if (old && !controllers.contains(old)) {
            old->hide();
            old->deleteLater();
        }
    }
    m_controllers.clear();
    QList<QEVTabBarItem> items;
    for (QEVViewController* vc : controllers) {
        m_controllers.append(vc);
        vc->setParentViewController(this);
        vc->setParent(this);
        // An explicit hide keeps the screen hidden when this controller itself is shown; only the
        // selected one is shown again below.
        vc->hide();
        // Tabs start with a title alone, so images and badges have to be set again after this
        // call.
        items.append(QEVTabBarItem{vc->title(), QString(), QString(), QString()});
        if (auto* nav = qobject_cast<QEVNavigationViewController*>(vc))
            connect(nav, &QEVNavigationViewController::stackChanged, this,
                &QEVTabBarController::layoutChildren);
    }
    m_tabBar->setItems(items);
    // The old selection is kept where it still fits: index 3 with 2 new screens becomes 1.
    m_selected = controllers.isEmpty() ? 0 : std::clamp(m_selected, 0, int(controllers.size()) - 1);
    m_tabBar->setSelectedIndex(m_selected);
    if (QEVViewController* selected = selectedViewController()) {
        selected->loadViewIfNeeded();
        selected->show();
        if (isAppeared()) {
            selected->beginAppearanceTransition(true, false);
            selected->endAppearanceTransition();
        }
    }
    layoutChildren();
}

QList<QEVViewController*> QEVTabBarController::viewControllers() const
{
    QList<QEVViewController*> list;
    for (const auto& vc : m_controllers) {
        if (vc)
            list << vc;
    }
    return list;
}

void QEVTabBarController::setTabBarItem(int index, const QEVTabBarItem& item)
{
    m_tabBar->setItem(index, item);
}

QEVViewController* QEVTabBarController::selectedViewController() const
{
    // value() gives null for an index outside the list, as with index 0 before any screen is set.
    return m_controllers.value(m_selected);
}

QList<QEVViewController*> QEVTabBarController::childrenForAppearance() const
{
    if (QEVViewController* selected = selectedViewController())
        return {selected};
    return {};
}

void QEVTabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_controllers.size() || index == m_selected)
        return;
    // A weak pointer, because code run while the incoming screen loads or appears could delete the
    // old one; the checks below then skip it.
    QPointer<QEVViewController> old = selectedViewController();
    m_selected = index;
    m_tabBar->setSelectedIndex(index);
    QEVViewController* incoming = selectedViewController();
    // Read once, so that each begin below gets its matching end even if the state changes in
    // between.
    const bool appeared = isAppeared();
    if (appeared && old)
        old->beginAppearanceTransition(false, false);
    if (incoming) {
        incoming->loadViewIfNeeded();
        if (appeared)
            incoming->beginAppearanceTransition(true, false);
        // The incoming screen is shown before the old one is hidden, so there is no moment with
        // neither visible.
        incoming->show();
    }
    if (old)
        old->hide();
    layoutChildren();
    if (appeared) {
        if (old)
            old->endAppearanceTransition();
        if (incoming)
            incoming->endAppearanceTransition();
    }
}

void QEVTabBarController::selectFromBar(int index)
{
    setSelectedIndex(index);
    // Emitted even when setSelectedIndex() returned early for the current tab. A selection made in
    // code does not pass here and sends no signal.
    if (QEVViewController* vc = selectedViewController())
        Q_EMIT didSelectViewController(vc);
}

void QEVTabBarController::setBadgeValue(int count, bool showRedPoint, int index)
{
    if (index < 0 || index >= m_controllers.size())
        return;
    m_tabBar->setBadgeValue(index, badgeText(count));
    // Without a red point for this tab, as before layoutRedPointViews(), only the badge changes. A
    // positive count hides the point, so the two are not shown together.
    if (QEVRedPointView* point = redPointView(index))
        point->setVisible(count <= 0 && showRedPoint);
}

void QEVTabBarController::layoutRedPointViews()
{
    const int count = int(m_controllers.size());
    if (count == 0)
        return;
    for (int i = 0; i < count; ++i) {
        if (i >= m_redPoints.size())
            m_redPoints.append(nullptr);
        // A repeated call keeps the points that exist and only moves them; one that was deleted
        // reads as null here and is made anew.
        if (!m_redPoints[i]) {
            m_redPoints[i] = QEVRedPointView::initForTabBar(m_tabBar);
            m_redPoints[i]->setProperty("tag", kRedPointTagBase + i);
        }
        m_redPoints[i]->move(tabRedPointOrigin(i, count, width()).toPoint());
    }
}

QEVRedPointView* QEVTabBarController::redPointView(int index) const
{
    return m_redPoints.value(index);
}

void QEVTabBarController::layoutChildren()
{
    QEVViewController* selected = selectedViewController();
    auto* nav = qobject_cast<QEVNavigationViewController*>(selected);
    // Only a navigation stack can hide the bar; for any other selected screen nav is null and the
    // bar stays.
    const bool barHidden = nav && nav->wantsBottomBarHidden();
    m_tabBar->setGeometry(0, height() - QEVTabBar::kHeight, width(), QEVTabBar::kHeight);
    m_tabBar->setVisible(!barHidden);
    for (const auto& vc : m_controllers) {
        if (!vc)
            continue;
        // The bar stays above its own screens only: overlays laid over the controller (the
        // start-up advert) keep their place above it. Restacking paints the whole screen again,
        // so it is done only when the order is wrong.
        if (children().indexOf(vc.data()) > children().indexOf(m_tabBar))
            vc->stackUnder(m_tabBar);
        // Stacks span the whole window (the swipe-back picture covers it) and keep the bar's
        // height free below their screens; other screens end above the bar.
        if (auto* stack = qobject_cast<QEVNavigationViewController*>(vc.data())) {
            // A stack in motion keeps its present geometry, so a layout pass does not disturb the
            // movement.
            if (!stack->isMoving())
                stack->setGeometry(rect());
            stack->setBottomInset(stack->wantsBottomBarHidden() ? 0 : QEVTabBar::kHeight);
        } else {
            // In a window 800 high the bar starts at 751 and this screen gets a height of 751.
            vc->setGeometry(0, 0, width(), height() - QEVTabBar::kHeight);
        }
    }
    for (int i = 0; i < m_redPoints.size(); ++i) {
        if (m_redPoints[i])
            m_redPoints[i]->move(tabRedPointOrigin(i, int(m_redPoints.size()), width()).toPoint());
    }
}

void QEVTabBarController::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}
