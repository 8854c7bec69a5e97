/*
 * Gives screens their shared life cycle: loading once, appearing and disappearing in two steps,
 * and being presented over a window or dismissed from it. Containers link screens through the
 * parent controller, and the lookups for the stack, the tabs and the presenter walk up that chain.
 * Presenting and dismissing drive the same begin and end transitions around a slide. Links to
 * other screens are QPointers, so a destroyed screen reads as null instead of dangling. The parent
 * controller must be set before the first load, because the choice of the left bar item depends on
 * it.
 */
#include "ui/QEVViewController.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTapRule.h"
#include "ui/UtilsUI.h"

#include <QPainter>

QEVViewController::QEVViewController(QWidget* parent)
    : QWidget(parent)
{
}

QEVViewController::~QEVViewController() = default;

void QEVViewController::setTitle(const QString& title)
{
    // Setting the same title again emits no signal.
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

void QEVViewController::setNavigationLeftItem(QEVBarButtonItem* item)
{
    m_leftItem = item;
    Q_EMIT navigationItemsChanged();
}

void QEVViewController::setNavigationRightItem(QEVBarButtonItem* item)
{
    m_rightItem = item;
    Q_EMIT navigationItemsChanged();
}

void QEVViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the hook runs, so a call back into this method from viewDidLoad() does not load
    // the screen twice.
    m_viewLoaded = true;
    viewDidLoad();
}

void QEVViewController::viewDidLoad()
{
    // The items come from virtual methods, which a base constructor could not dispatch to a
    // subclass. An override of viewDidLoad() that does not call this one gets no default bar
    // items.
    setNavigationRightItem(rightBarButtonItem());
    setNavigationLeftItem(leftBarButtonItem());
    update(); // the background colour is painted (paintEvent)
}

void QEVViewController::viewWillAppear(bool) { }
void QEVViewController::viewDidAppear(bool) { }
void QEVViewController::viewWillDisappear(bool) { }
void QEVViewController::viewDidDisappear(bool) { }
void QEVViewController::didReceiveMemoryWarning() { }

QList<QEVViewController*> QEVViewController::childrenForAppearance() const
{
    return {};
}

void QEVViewController::viewWillLayoutSubviews() { }

void QEVViewController::resizeEvent(QResizeEvent*)
{
    // A resize before loading is skipped, since subclasses may not have built their views yet.
    if (m_viewLoaded)
        viewWillLayoutSubviews();
}

void QEVViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QEVAppStyle::backgroundColor());
}

void QEVViewController::setParentViewController(QEVViewController* parent)
{
    m_parentController = parent;
}

QEVNavigationViewController* QEVViewController::navigationController() const
{
    // The walk starts at the parent, so a stack asking for its navigation controller gets an outer
    // one or null, not itself.
    for (QEVViewController* p = m_parentController; p; p = p->m_parentController) {
        if (auto* nav = qobject_cast<QEVNavigationViewController*>(p))
            return nav;
    }
    return nullptr;
}

QEVTabBarController* QEVViewController::tabBarController() const
{
    for (QEVViewController* p = m_parentController; p; p = p->m_parentController) {
        if (auto* tabs = qobject_cast<QEVTabBarController*>(p))
            return tabs;
    }
    return nullptr;
}

QEVViewController* QEVViewController::presentingViewController() const
{
    // Unlike the two lookups above, this starts at the screen itself. A screen inside a presented
    // stack has no presenter of its own and finds the one set on the stack.
    for (const QEVViewController* p = this; p; p = p->m_parentController) {
        if (p->m_presenting)
            return p->m_presenting;
    }
    return nullptr;
}

void QEVViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // A call that would repeat the current state or direction does nothing, so the hooks are not
    // doubled. A change of direction halfway is let through: a screen that is Appearing can go
    // straight to Disappearing, and then gets viewWillDisappear() without a viewDidAppear() in
    // between.
    const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
    if ((appearing && m_appearance == Appearance::Appeared)
        || (!appearing && m_appearance == Appearance::Disappeared) || m_appearance == target)
        return;
    m_appearance = target;
    m_transitionAnimated = animated;
    // Loading comes before viewWillAppear(), so that hook can rely on what viewDidLoad() built.
    loadViewIfNeeded();
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    for (QEVViewController* child : childrenForAppearance())
        child->beginAppearanceTransition(appearing, animated);
}

void QEVViewController::endAppearanceTransition()
{
    const bool animated = m_transitionAnimated;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        // With no transition under way the call stops here, and the children are not told either.
        return;
    }
    for (QEVViewController* child : childrenForAppearance())
        child->endAppearanceTransition();
}

void QEVViewController::presentViewController(QEVViewController* vc, bool animated,
    std::function<void()> completion)
{
    // While one screen is presented, another request is ignored: its completion does not run and
    // vc keeps the parent it had.
    if (!vc || m_presented)
        return;
    QWidget* host = window();
    QEVTapRule::screenChanged();
    m_presented = vc;
    vc->m_presenting = this;
    // As a child of the window, vc covers the bars around this screen too and is destroyed with
    // the window. setParent() hides a widget, so show() has to follow.
    vc->setParent(host);
    vc->loadViewIfNeeded();
    const QRect frame = host->rect();
    // An animated screen starts one full height below the window. At height 800 it is at y 600
    // when t is 0.25 and at 0 when t is 1.
    vc->setGeometry(frame.translated(0, animated ? frame.height() : 0));
    vc->show();
    vc->raise();
    vc->beginAppearanceTransition(true, animated);
    QPointer<QEVViewController> presented = vc;
    QEVAnimator::animate(vc, animated ? 300 : 0,
        [presented, frame](qreal t) {
            if (presented)
                presented->move(0, int(frame.height() * (1 - t)));
        },
        [presented, completion]() {
            // The completion runs even if the presented screen was destroyed during the slide.
            if (presented)
                presented->endAppearanceTransition();
            if (completion)
                completion();
        });
}

void QEVViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    QEVViewController* presenter = nullptr;
    QEVViewController* presented = nullptr;
    if (m_presented) {
        presenter = this;
        presented = m_presented;
    } else {
        // This screen presented nothing, so the nearest presented screen is closed, counting from
        // this one upwards. Called from a page deep in a presented stack, this closes the whole
        // stack.
        for (QEVViewController* p = this; p; p = p->m_parentController) {
            if (p->m_presenting) {
                presenter = p->m_presenting;
                presented = p;
                break;
            }
        }
    }
    if (!presenter || !presented) {
        // Nothing to close still counts as done, so a caller that continues in its completion is
        // not left waiting.
        if (completion)
            completion();
        return;
    }
    QEVTapRule::screenChanged();
    // Both links are cut before the slide starts, so the presenter can present another screen
    // while this one still moves out.
    presenter->m_presented = nullptr;
    presented->m_presenting = nullptr;
    presented->beginAppearanceTransition(false, animated);
    QPointer<QEVViewController> target = presented;
    const int height = presented->height();
    QEVAnimator::animate(presented, animated ? 300 : 0,
        [target, height](qreal t) {
            if (target)
                target->move(0, int(height * t));
        },
        [target, completion]() {
            if (target) {
                target->hide();
                target->endAppearanceTransition();
                // A dismissed screen is destroyed, so it cannot be presented again. deleteLater()
                // leaves the deletion to the event loop, after this callback has returned.
                target->deleteLater();
            }
            if (completion)
                completion();
        });
}

void QEVViewController::pushWithBottomBarHidden(QEVViewController* screen)
{
    QEVNavigationViewController* nav = navigationController();
    // The caller hands the screen over in either case and must not use it after a refused push.
    if (!nav || nav->topViewController() != this) {
        screen->deleteLater();
        return;
    }
    screen->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(screen, true);
}

void QEVViewController::goBack()
{
    QEVNavigationViewController* nav = navigationController();
    if (!nav)
        return;
    // value(0) gives null for an empty list, where at(0) would be out of range.
    if (nav->viewControllers().value(0) == this)
        dismissViewController(true);
    else
        nav->popViewController(true);
}

QEVBarButtonItem* QEVViewController::leftBarButtonItem()
{
    QEVNavigationViewController* nav = navigationController();
    // The item may outlive the screen, so its action holds a guarded pointer and does nothing once
    // the screen is gone.
    QPointer<QEVViewController> self = this;
    auto back = [self]() {
        if (self)
            self->goBack();
    };
    if (nav && nav->viewControllers().value(0) == this)
        return UtilsUI::cancelItemWith(this, back);
    return UtilsUI::backItemWith(this, back);
}

QEVBarButtonItem* QEVViewController::rightBarButtonItem()
{
    return nullptr;
}

void QEVViewController::showWaitMessage(const QString& message)
{
    // Unlike the toolbox's overlays, a screen's wait keeps its whole view even when the screen
    // is a window of its own.
    if (QEVProgressHUD* last = QEVProgressHUD::lastIn(this))
        last->hide(false);
    QEVProgressHUD::showWait(this, message, false);
}

void QEVViewController::showWait()
{
    showWaitMessage(UtilsUI::defaultWaitText());
}

void QEVViewController::hideWait()
{
    UtilsUI::hideWaitInView(this);
}

void QEVViewController::showSucessMessage(const QString& message)
{
    // A result ends the wait, so the wait overlay is removed before the note shows.
    // showInfoMessage() leaves a running wait in place.
    hideWait();
    QEVProgressHUD::showNote(this, QStringLiteral("HUD_success"), message, false);
}

void QEVViewController::showErrorMessage(const QString& message)
{
    hideWait();
    QEVProgressHUD::showNote(this, QStringLiteral("HUD_error"), message, false);
}

void QEVViewController::showInfoMessage(const QString& message)
{
    QEVProgressHUD::showNote(this, QStringLiteral("HUD_info"), message, isWindow());
}
