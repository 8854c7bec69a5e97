#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QHttpServer;

namespace falen::devserver {

//! The web portal's pages the client's browser opens: "/web/<name>", also with the user token
//! after "/sid/", which the page reads back to greet the user by name. Every page but "plain"
//! may be shared. Unknown names are not found.
class DevWebPages {
public:
    static constexpr char kPathPrefix[] = "/web/";
    //! The name others see of a user id ("" when the service knows none).
    using Names = std::function<QString(qint64 userId)>;

    //! Adds the pages' routes to the server; `names` names the users the pages greet.
    static void addRoutes(QHttpServer& server, const Names& names);
    //! The page's HTML, or empty for an unknown name; `token` may be empty, and a page read
    //! without one greets nobody.
    static QByteArray page(const QString& name, const QString& token, const Names& names = {});

    //! A page of the portal's look: title, extra head elements and body.
    static QByteArray html(const QString& title, const QString& head, const QString& body);
    //! Whom the token names, as the pages greet them: "李明妈妈您好", "家长您好" for a user the
    //! service cannot name, "访客您好" without a token.
    static QString greeting(const QString& token, const Names& names = {});
    //! The head script of a page that may be shared: getShareInfo() and getShareToWeChat() give
    //! the title and the address of `path` on the page's own origin.
    static QString shareScript(const QString& title, const QString& path);
};

} // namespace falen::devserver
