#pragma once

#include "screens/web/QEVWebViewController.h"

//! The browser for pages that hand something back to the client: the portal's password change,
//! which ends on an address telling the client to sign in again, and shared app pages whose links
//! may lead to an app offered only for Android.
class QEVHandOffWebViewController : public QEVWebViewController {
    Q_OBJECT
public:
    //! The portal's password-change page ends on an address ending with this.
    static constexpr char kPasswordChangedMarker[] = "modpwd_success_to_login";
    //! Links to apps offered only for Android carry this.
    static constexpr char kAndroidOnlyMarker[] = "kvq";

    using QEVWebViewController::QEVWebViewController;

    //! Replaces the browser's decision: the password-change end signs the user out; an
    //! Android-only link is refused with a note; anything else loads.
    bool shouldStartLoad(const QEVWebNavigation& navigation) override;

private:
    void passwordChanged();
};
