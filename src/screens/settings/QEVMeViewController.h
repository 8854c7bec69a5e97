#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVTableViewController.h"

class QEVTabBarController;

//! The "我" tab: the child's profile, the own class-circle page, favourites, points and settings,
//! each a row that pushes its screen. It also follows the main shell's tab choices.
class QEVMeViewController : public QEVTableViewController, public QEVTabBarSelectable {
    Q_OBJECT
public:
    explicit QEVMeViewController(QWidget* parent = nullptr);

    //! No item while someone is signed in; otherwise the back arrow to sign-in.
    QEVBarButtonItem* leftBarButtonItem() override;
    QEVBarButtonItem* rightBarButtonItem() override { return nullptr; }

    //! A tab was chosen: its first screen hears didSelectTabBar (when it listens for it) and the
    //! tab's usage event is logged.
    void tabBarControllerDidSelectViewController(QEVTabBarController* tabBarController,
                                                 QEVViewController* viewController);
    //! The usage event of a tab index, or "" for an index without one.
    static QString usageEventOfTab(int index);
    //! The own profile and class-circle topic count are asked for again.
    void didSelectTabBar() override;

    void goUserChildPage();
    void goUserHomePage();
    void goFavoritePage();
    void goMyScores();
    void goSettingPage();

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 3; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

private:
    void push(QEVViewController* screen, const char* event);
    //! A change of the followed fields shows only once the table exists.
    void reloadIfLoaded();
};
