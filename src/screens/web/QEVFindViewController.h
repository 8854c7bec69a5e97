#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVViewController.h"

class QEVWebView;
struct QEVWebNavigation;

//! "发现", root of the discovery tab: the service's activity portal, with the signed-in user's
//! token (a guest sees it bare), loaded afresh every time the tab shows. A link tapped in it opens
//! on a payment-capable browser page of its own.
class QEVFindViewController : public QEVViewController, public QEVTabBarSelectable {
    Q_OBJECT
public:
    //! The portal on the web portal host when the service named none.
    static constexpr char kDefaultPortalPath[] = "/apps/actlist/Index/activity2015";

    explicit QEVFindViewController(QWidget* parent = nullptr);
    ~QEVFindViewController() override;

    //! The portal address for this appearance: the service's appURL, else the default portal;
    //! with "/sid/" and the token for a signed-in user.
    static QString portalAddress();

    QEVWebView* webView();
    //! None for a signed-in user; a guest gets the back arrow to the sign-in screen.
    QEVBarButtonItem* leftBarButtonItem() override;
    //! Refresh: stops a running load, else reloads the page.
    QEVBarButtonItem* rightBarButtonItem() override;
    void reloadWebView();
    void backToLoginView();
    //! Choosing the tab marks its app messages read.
    void didSelectTabBar() override;

    //! Tapped links go to a payment page; every other navigation loads here.
    bool shouldStartLoad(const QEVWebNavigation& navigation);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QEVWebView* m_webView = nullptr;
};
