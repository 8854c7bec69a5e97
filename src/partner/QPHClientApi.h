#pragma once

#include "partner/QPHRequest.h"

#include <QUrl>

struct QPHResponse;

//! Receives the partner-app requests found in opened URLs.
class QPHClientApiDelegate {
public:
    virtual ~QPHClientApiDelegate() = default;
    virtual void onRequest(const QPHRequest& request) = 0;
};

//! The companion service's exchange with partner apps through opened URLs.
class QPHClientApi {
public:
    QPHClientApi() = delete;

    static QString apiVersion();

    //! Whether the app id can stand as a partner's URL scheme: a plain scheme name, and none of
    //! the schemes that open pages, files, mail, calls or scripts instead of an app.
    static bool isPartnerScheme(const QString& appId);
    //! Whether the partner's app can be opened ("ID:").
    static bool isAppInstalledWithAppID(const QString& appId);
    //! Opens the partner app with the response ("ID://?sid=…"); false (and a log line) when the
    //! response has no app id, no own id or no type, or the partner is not installed.
    static bool sendResponse(const QPHResponse& response);
    //! A URL whose query holds a non-empty "sid=" becomes a request for the delegate (true);
    //! any other URL is left alone (false).
    static bool handleOpenURL(const QUrl& url, QPHClientApiDelegate* delegate);
    //! Everything after the first "sid=" of the URL's query, later parameters included; empty
    //! when there is none.
    static QString sidWithURL(const QUrl& url);
};
