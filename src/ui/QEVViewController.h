#pragma once

#include "ui/QEVBarButtonItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QEVNavigationViewController;
class QEVTabBarController;

//! Base of every screen: a title, bar items, a back or cancel action, the grey background, the
//! appearance hooks and the short progress overlays bound to the screen.
class QEVViewController : public QWidget {
    Q_OBJECT
public:
    explicit QEVViewController(QWidget* parent = nullptr);
    ~QEVViewController() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    //! Items shown in the navigation bar while this screen is on top (set by viewDidLoad).
    QEVBarButtonItem* navigationLeftItem() const { return m_leftItem; }
    QEVBarButtonItem* navigationRightItem() const { return m_rightItem; }
    void setNavigationLeftItem(QEVBarButtonItem* item);
    void setNavigationRightItem(QEVBarButtonItem* item);

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    bool isViewLoaded() const { return m_viewLoaded; }
    //! Runs viewDidLoad once, the first time the screen is needed.
    void loadViewIfNeeded();
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }
    //! Between viewWillAppear and viewDidAppear (a presented stack still sliding in).
    bool isAppearing() const { return m_appearance == Appearance::Appearing; }

    //! The nearest stack and tab controller holding this screen, or null.
    QEVNavigationViewController* navigationController() const;
    QEVTabBarController* tabBarController() const;
    QEVViewController* parentViewController() const { return m_parentController; }
    void setParentViewController(QEVViewController* parent);

    //! Shows vc over the whole window of this screen, sliding up; dismissViewController closes it.
    void presentViewController(QEVViewController* vc, bool animated,
        std::function<void()> completion = {});
    //! Closes what this screen presented, or else the presented screen (or stack) holding it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    QEVViewController* presentedViewController() const { return m_presented; }
    QEVViewController* presentingViewController() const;

    //! Appearance transitions, sent by containers to the screens they show and hide.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Overlays on this screen's view.
    void showWaitMessage(const QString& message);
    void showWait();
    void hideWait();
    void showSucessMessage(const QString& message);
    void showErrorMessage(const QString& message);
    void showInfoMessage(const QString& message);

    //! Pushes the screen onto this screen's stack, animated, with the tab bar hidden. Only the
    //! stack's top screen opens one: a second press while the first one's page is being pushed
    //! (or shows) opens nothing more. Without a stack, or not on top, the screen is dropped.
    void pushWithBottomBarHidden(QEVViewController* screen);
    //! Back or cancel: closes a presented stack from its first screen, else pops this screen.
    virtual void goBack();
    //! The first screen of a stack gets "取消", any other the back arrow; both call goBack().
    virtual QEVBarButtonItem* leftBarButtonItem();
    virtual QEVBarButtonItem* rightBarButtonItem();

Q_SIGNALS:
    void titleChanged(const QString& title);
    void navigationItemsChanged();

protected:
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void didReceiveMemoryWarning();
    //! The child screens that appear and disappear with this one (containers list theirs).
    virtual QList<QEVViewController*> childrenForAppearance() const;
    //! The layout pass: runs whenever the screen's size changes (the window was resized, or its
    //! container gives it another space), a hidden screen's when it shows again. Whatever a
    //! screen computes from the width is computed here, so nothing of an earlier size stays.
    virtual void viewWillLayoutSubviews();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    QString m_title;
    QPointer<QEVBarButtonItem> m_leftItem;
    QPointer<QEVBarButtonItem> m_rightItem;
    QPointer<QEVViewController> m_parentController;
    QPointer<QEVViewController> m_presented;
    QPointer<QEVViewController> m_presenting;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
    bool m_viewLoaded = false;
    bool m_hidesBottomBarWhenPushed = false;
};
