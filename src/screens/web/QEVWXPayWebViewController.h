#pragma once

#include "screens/web/QEVWebViewController.h"

struct QEVWeChatResponse;

//! The in-app browser for the service's paid web applications. Before the order check it makes
//! sure WeChat can pay; when the application asks for an in-app payment it starts WeChat's pay
//! request for the prepay id in the address, and when WeChat reports the result it tells the
//! user and loads the application's return page with it.
class QEVWXPayWebViewController : public QEVWebViewController {
    Q_OBJECT
public:
    //! Fixed paths of the portal and of the payment host.
    static constexpr char kOrderCheckPath[] = "/apps/reward/Mirvola/ordercheckh";
    static constexpr char kAppPayPath[] = "/apps/openapi/index.php?s=/Index/appPay&prepay_id=";
    static constexpr char kReturnPath[] = "/apps/openapi/return.php?";

    //! Opens the request as it is and listens for pay results.
    explicit QEVWXPayWebViewController(const QEVURLRequest& request, QWidget* parent = nullptr);

    //! The order check page (on the portal), the in-app pay request and the return page (on the
    //! payment host), from configuration.
    static QString orderCheckAddress();
    static QString appPayAddress();
    static QString returnAddress();
    //! Whether the page at `url` is the service's own, whose pay links pay: on the payment host
    //! or on the portal, which serves the paid applications and their order check.
    static bool isPayingPage(const QUrl& url);
    //! Why this device cannot pay (WeChat missing, or too old to pay); empty when it can.
    static QString payRefusal();
    //! Whether `url` is the order check, which a device that cannot pay does not open.
    static bool isOrderCheck(const QUrl& url);
    //! The user-facing text of a pay result code.
    static QString resultMessage(int errCode, const QString& errStr);

    //! The prepay id of the pay request now waiting for its result; empty when none waits.
    QString wxPrepayid() const { return m_wxPrepayid; }
    //! The rest of that request's address after the id: empty or starting with "&".
    QString wxRespString() const { return m_wxRespString; }

    //! Replaces the browser's decision: the order check needs a WeChat that can pay, a pay
    //! request tapped on a page of the service's own (the payment host or the portal) goes to
    //! WeChat instead of loading (any other way there is refused), anything else loads.
    bool shouldStartLoad(const QEVWebNavigation& navigation) override;
    void wxPayStateNotify(const QEVWeChatResponse& response);

private:
    QString m_wxPrepayid;
    QString m_wxRespString;
};
