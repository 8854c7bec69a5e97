#pragma once

#include "screens/app/QEVTabBarSelectable.h"
#include "ui/QEVViewController.h"

#include <QUrl>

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
    //! Refresh: stops a running load, else reloads the page (the portal afresh after it could
    //! not be opened).
    QEVBarButtonItem* rightBarButtonItem() override;
    void reloadWebView();
    void backToLoginView();

    //! The tab's load decision for its own page.
    virtual bool shouldStartLoad(const QEVWebNavigation& navigation) = 0;
    //! Whether the parent's tap was on a page of the portal the tab loaded (its origin): only
    //! there do the tab's links do more than open. A page of any other site, however it got
    //! into the tab, opens its links in the tab as pages.
    bool isOnPortal(const QEVWebNavigation& navigation) const;

protected:
    explicit QEVPortalViewController(const QString& title, QWidget* parent = nullptr);
    //! The address this appearance loads.
    virtual QString currentPortalAddress() const = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    //! The portal's first page, as this appearance names it.
    void loadPortal();

    QEVWebView* m_webView = nullptr;
    //! The portal address the tab loaded last.
    QUrl m_portal;
};
