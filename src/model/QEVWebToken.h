#pragma once

#include <QList>
#include <QString>
#include <QUrl>

struct QEVUserTokenFields;

//! The signed-in user's token on the service's web pages, and which addresses are the service's:
//! only those ever carry the token, so a link to another site never learns who is looking.
class QEVWebToken {
public:
    QEVWebToken() = delete;

    //! The web portal's base (configuration "web/portalBase"): the host of the learning and
    //! discovery portals, the points pages and the password-change page.
    static QString portalBase();
    //! Where the service's own pages live: the configured bases and the portal addresses the
    //! version check gave (appURL, pxURL).
    static QList<QUrl> serviceBases();
    static bool isServiceAddress(const QUrl& url);
    //! The token's fields from the settings record.
    static QEVUserTokenFields signedInUserFields();
    //! "%@/sid/%@" with the signed-in user's token when url is an http(s) address of the
    //! service; any other address unchanged.
    static QUrl urlWithUserToken(const QUrl& url);
};
