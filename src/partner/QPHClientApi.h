#pragma once

#include <QString>
#include <QUrl>

//! A request of a partner app, handed over through an opened URL.
struct QPHRequest {
    //! The partner's session id ("sid=" of the URL's query).
    QString sid;
};

//! Receives the partner-app requests found in opened URLs.
class QPHClientApiDelegate {
public:
    virtual ~QPHClientApiDelegate() = default;
    virtual void onRequest(const QPHRequest& request) = 0;
};

//! The companion-service client's side of opened URLs.
class QPHClientApi {
public:
    QPHClientApi() = delete;
    //! A URL whose query carries a non-empty "sid" becomes a request for the delegate (true);
    //! any other URL is left alone (false).
    static bool handleOpenURL(const QUrl& url, QPHClientApiDelegate* delegate);
};
