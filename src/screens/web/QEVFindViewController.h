#pragma once

#include "screens/web/QEVPortalViewController.h"

//! "发现", root of the discovery tab: the service's activity portal. A link tapped in it opens on
//! a payment-capable browser page of its own.
class QEVFindViewController : public QEVPortalViewController {
    Q_OBJECT
public:
    //! The portal on the web portal host when the service named none.
    static constexpr char kDefaultPortalPath[] = "/apps/actlist/Index/activity2015";

    explicit QEVFindViewController(QWidget* parent = nullptr);

    //! The portal address for this appearance: the service's appURL, else the default portal;
    //! with "/sid/" and the token for a signed-in user.
    static QString portalAddress();

    //! Choosing the tab marks its app messages read.
    void didSelectTabBar() override;

    //! Tapped links go to a payment page; every other navigation loads here.
    bool shouldStartLoad(const QEVWebNavigation& navigation) override;

protected:
    QString currentPortalAddress() const override { return portalAddress(); }
};
