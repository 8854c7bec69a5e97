#pragma once

#include "ui/QEVTabBar.h"
#include "ui/QEVViewController.h"

#include <QList>
#include <QPointer>

class QEVRedPointView;

//! Screens side by side under a tab bar with titles, images, badges and red points; the tab bar
//! hides while the selected stack shows a screen pushed with hidesBottomBarWhenPushed.
class QEVTabBarController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kRedPointTagBase = 1000;

    explicit QEVTabBarController(QWidget* parent = nullptr);

    //! Takes ownership of the screens (usually navigation stacks), one tab each.
    void setViewControllers(const QList<QEVViewController*>& controllers);
    QList<QEVViewController*> viewControllers() const;
    void setTabBarItem(int index, const QEVTabBarItem& item);

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QEVViewController* selectedViewController() const;
    QEVTabBar* tabBar() const { return m_tabBar; }

    //! One tab's badge: the count for 1 to 99, "99+" from 100; at 0 or less no badge and the red
    //! point when showRedPoint. An index outside the tabs is ignored.
    void setBadgeValue(int count, bool showRedPoint, int index);
    //! Creates and places one hidden red point per tab (tag 1000 + index).
    void layoutRedPointViews();
    QEVRedPointView* redPointView(int index) const;

Q_SIGNALS:
    //! A tab was chosen by the user (also when it was already selected).
    void didSelectViewController(QEVViewController* controller);

protected:
    QList<QEVViewController*> childrenForAppearance() const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();
    void selectFromBar(int index);
    QEVTabBar* m_tabBar;
    QList<QPointer<QEVViewController>> m_controllers;
    QList<QPointer<QEVRedPointView>> m_redPoints;
    int m_selected = 0;
};
