#pragma once

#include "devserver/http/DevWebPages.h"

#include <QByteArray>
#include <QString>

class QHttpServer;

namespace falen::devserver {

//! The web portals the version check names and the paid web application behind them: the
//! discovery portal ("/app", and the default "/apps/actlist/Index/activity2015"), the study portal
//! ("/px"), each also with "/sid/" and the user token; the order check page, the in-app pay
//! request (which the client never loads) and the return page.
class DevPortalPages {
public:
    static constexpr char kDiscoveryPath[] = "/app";
    static constexpr char kDefaultDiscoveryPath[] = "/apps/actlist/Index/activity2015";
    static constexpr char kStudyPath[] = "/px";
    static constexpr char kOrderCheckPath[] = "/apps/reward/Mirvola/ordercheckh";
    static constexpr char kAppPayPath[] = "/apps/openapi/index.php";
    static constexpr char kReturnPath[] = "/apps/openapi/return.php";
    //! The prepay id of the order check page's pay link.
    static constexpr char kPrepayId[] = "wx20261214falen0001";

    //! Adds the routes; `names` names the users the pages greet.
    static void addRoutes(QHttpServer& server, const DevWebPages::Names& names);
    //! The discovery portal: two article links and a paid item; `token` may be empty. The portals
    //! and the articles they link to may be shared (DevWebPages::shareScript).
    static QByteArray discoveryPage(const QString& token, const DevWebPages::Names& names = {});
    //! The study portal: two article links, a companion-app link for the fixture's first app and
    //! the photo-question link.
    static QByteArray studyPage(const QString& token, const DevWebPages::Names& names = {});
    //! The order check page; its pay link leads to the in-app pay request on `origin`.
    static QByteArray orderCheckPage(const QString& origin);
    //! The page a payment returns to, saying the order's status.
    static QByteArray returnPage(const QString& prepayId, const QString& status);
};

} // namespace falen::devserver
