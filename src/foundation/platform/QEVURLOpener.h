#pragma once

#include <QUrl>

#include <memory>

//! Opens an address in the app that handles it (the browser, a partner app, the dialler).
class QEVURLOpener {
public:
    virtual ~QEVURLOpener() = default;
    virtual bool canOpenURL(const QUrl& url) const = 0;
    //! False when nothing opened it, also when a handler was said to exist but failed to start.
    virtual bool openURL(const QUrl& url) = 0;

    //! The desktop's URL handlers: a scheme can be opened when the desktop's scheme registry
    //! (QEVSchemeRegistry, read afresh each time) names an installed application for it.
    static std::shared_ptr<QEVURLOpener> createDefault();
};
