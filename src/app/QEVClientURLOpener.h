#pragma once

#include "foundation/platform/QEVURLOpener.h"

#include <memory>

//! How the client opens addresses: what the desktop can open goes to the desktop; a web page it
//! cannot open (no browser, or one that fails to start) shows in the client's own browser.
class QEVClientURLOpener final : public QEVURLOpener {
public:
    explicit QEVClientURLOpener(std::shared_ptr<QEVURLOpener> desktop);

    //! Every http(s) address, and whatever the desktop opens.
    bool canOpenURL(const QUrl& url) const override;
    bool openURL(const QUrl& url) override;

    //! Shows the page in a browser screen: pushed on the selected tab's stack, or over whatever
    //! is on top when there is no such stack. False when no window shows.
    static bool showInClientBrowser(const QUrl& url);

private:
    std::shared_ptr<QEVURLOpener> m_desktop;
};
