#pragma once

#include "devserver/http/DevWebPages.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

class QHttpServer;

namespace falen::devserver {

//! The web portals the version check names and the paid web application behind them: the
//! discovery portal ("/app", and the default "/apps/actlist/Index/activity2015"), the study portal
//! ("/px", and the default "/apps/resource/ResourceClient/index" a guest opens), each also with
//! "/sid/" and the user token; the order check page, the in-app pay request (which the client
//! never loads) and the return page. Also the signed-in user's pages (points rules and history,
//! the password change) and the operator's password-recovery page.
class DevPortalPages {
public:
    static constexpr char kDiscoveryPath[] = "/app";
    static constexpr char kDefaultDiscoveryPath[] = "/apps/actlist/Index/activity2015";
    static constexpr char kStudyPath[] = "/px";
    static constexpr char kDefaultStudyPath[] = "/apps/resource/ResourceClient/index";
    //! The password change: the page ("/sid/" and the token after it), the address its form
    //! posts "old" and "new" to (the same), and the address it ends on once the change is made.
    static constexpr char kPasswordPagePath[] = "/InfoClient/pwdIndex";
    static constexpr char kPasswordChangePath[] = "/InfoClient/modpwd";
    static constexpr char kPasswordChangedPath[] = "/InfoClient/modpwd_success_to_login";
    //! The operator's page that tells how to get a password: "/UserPwd/index/area/AREA".
    static constexpr char kPasswordRecoveryPath[] = "/UserPwd/index/area/";
    static constexpr char kOrderCheckPath[] = "/apps/reward/Mirvola/ordercheckh";
    static constexpr char kAppPayPath[] = "/apps/openapi/index.php";
    static constexpr char kReturnPath[] = "/apps/openapi/return.php";
    //! The prepay id of the order check page's pay link.
    static constexpr char kPrepayId[] = "wx20261214falen0001";

    //! Changes a user's password when `oldPassword` is the current one; false changes nothing.
    using PasswordChange = std::function<bool(qint64 userId, const QString& oldPassword,
                                              const QString& newPassword)>;

    //! Adds the routes; `names` names the users the pages greet, `changePassword` makes the
    //! password changes.
    static void addRoutes(QHttpServer& server, const DevWebPages::Names& names,
                          const PasswordChange& changePassword);
    //! The discovery portal: two article links and a paid item; `token` may be empty. The portals
    //! and the articles they link to may be shared (DevWebPages::shareScript).
    static QByteArray discoveryPage(const QString& token, const DevWebPages::Names& names = {});
    //! The study portal: two article links, a companion-app link for the fixture's first app and
    //! the photo-question link.
    static QByteArray studyPage(const QString& token, const DevWebPages::Names& names = {});
    //! The password change for the user of `token`: the old and the new password, and "确定",
    //! which posts them and shows the refusal's text on the page or, once the change is made,
    //! goes on to kPasswordChangedPath.
    static QByteArray passwordPage(const QString& token, const DevWebPages::Names& names = {});
    //! The answer to a posted change, {"status": 1} or {"status": 0, "msg": why}.
    static QJsonObject changePassword(const QString& token, const QString& oldPassword,
                                      const QString& newPassword, const PasswordChange& change);
    //! The operator's page on getting a password.
    static QByteArray passwordRecoveryPage();
    //! The order check page; its pay link leads to the in-app pay request on `origin`.
    static QByteArray orderCheckPage(const QString& origin);
    //! The page a payment returns to, saying the order's status.
    static QByteArray returnPage(const QString& prepayId, const QString& status);
};

} // namespace falen::devserver
