#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVViewController.h"

class QEVWebView;
struct QEVWebNavigation;

//! A web tab's root: one of the service's portals in a full-screen page, with the signed-in
//! user's token (a guest sees it bare and gets the way back to sign-in), loaded afresh every time
//! the tab shows. Each tab decides what its tapped links do.
class QEVPortalViewController : public QEVViewController, public QEVTabBarSelectable {
    Q_OBJECT
public:
    ~QEVPortalViewController() override;

    //! The portal for this appearance: `base`, or `defaultPath` on the web portal host when the
    //! service named none; with "/sid/" and the token for a signed-in user. Empty when the token
    //! cannot be made (nothing is loaded then).
    static QString portalAddress(const QString& base, const char* defaultPath);

    QEVWebView* webView();
    //! None for a signed-in user; a guest gets the back arrow to the sign-in screen.
    QEVBarButtonItem* leftBarButtonItem() override;
    //! Refresh: stops a running load, else reloads the page.
    QEVBarButtonItem* rightBarButtonItem() override;
    void reloadWebView();
    void backToLoginView();

    //! The tab's load decision for its own page.
    virtual bool shouldStartLoad(const QEVWebNavigation& navigation) = 0;

protected:
    explicit QEVPortalViewController(const QString& title, QWidget* parent = nullptr);
    //! The address this appearance loads.
    virtual QString currentPortalAddress() const = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVWebView* m_webView = nullptr;
};
