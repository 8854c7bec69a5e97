#pragma once

#include "screens/app/QEVAlertLoginView.h"
#include "ui/QEVViewController.h"

#include <QPointer>

class QEVTabBarController;

//! A guest tab's placeholder holding the in-place sign-in panel (conversations, class boards and
//! me tabs of the guest shell).
class QEVVisitorMessageViewController : public QEVViewController,
                                        public QEVAlertLoginViewDelegate {
    Q_OBJECT
public:
    //! type 1 conversations, 2 class boards, 3 me.
    QEVVisitorMessageViewController(const QString& title, qint64 type, QWidget* parent = nullptr);

    qint64 type() const { return m_type; }
    QEVAlertLoginView* alertView();

    //! Empties the guest's entries, forgets the chosen tab and returns to the sign-in screen.
    void backToLoginView();
    void popWebViewWithURL(const QString& url) override;
    //! As the guest shell's tab-bar delegate: remembers the chosen tab.
    void tabBarControllerDidSelectViewController(QEVTabBarController* tabBarController,
                                                 QEVViewController* viewController);

    QEVBarButtonItem* leftBarButtonItem() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qint64 m_type;
    QPointer<QEVAlertLoginView> m_alertView;
};
