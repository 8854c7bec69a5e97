#pragma once

#include "foundation/platform/QEVWeChatApi.h"

#include <QObject>

//! Receives what WeChat hands back through an opened URL: a payment's result is posted as
//! "QEVWXPayStateNotify"; other answers and WeChat's requests go to the signals, which nothing in
//! this client connects, so they end there. One shared instance for the process.
class WXApiManager : public QObject, public QEVWeChatReceiver {
    Q_OBJECT
public:
    static WXApiManager* sharedManager();

    void onReq(const QEVWeChatIncomingRequest& request) override;
    void onResp(const QEVWeChatResponse& response) override;

Q_SIGNALS:
    void managerDidRecvMessageResponse(const QEVWeChatResponse& response);
    void managerDidRecvAuthResponse(const QEVWeChatResponse& response);
    void managerDidRecvAddCardResponse(const QEVWeChatResponse& response);
    void managerDidRecvGetMessageReq(const QEVWeChatIncomingRequest& request);
    void managerDidRecvShowMessageReq(const QEVWeChatIncomingRequest& request);
    void managerDidRecvLaunchFromWXReq(const QEVWeChatIncomingRequest& request);

private:
    WXApiManager() = default;
};
