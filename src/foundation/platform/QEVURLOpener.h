#pragma once

#include <QUrl>

#include <memory>

//! Opens an address in the app that handles it (the browser, a partner app, the dialler).
class QEVURLOpener {
public:
    virtual ~QEVURLOpener() = default;
    virtual bool canOpenURL(const QUrl& url) const = 0;
    virtual bool openURL(const QUrl& url) = 0;

    //! The desktop's URL handlers; web, mail and phone addresses count as openable.
    static std::shared_ptr<QEVURLOpener> createDefault();
};
