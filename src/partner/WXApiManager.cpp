#include "partner/WXApiManager.h"

#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"

WXApiManager* WXApiManager::sharedManager()
{
    // Lives for the whole process once first asked for; C++ makes its creation thread-safe.
    static WXApiManager* const manager = new WXApiManager();
    return manager;
}

void WXApiManager::onResp(const QEVWeChatResponse& response)
{
    using Kind = QEVWeChatResponse::Kind;
    switch (response.kind) {
    case Kind::SendMessage:
        Q_EMIT managerDidRecvMessageResponse(response);
        break;
    case Kind::Auth:
        Q_EMIT managerDidRecvAuthResponse(response);
        break;
    case Kind::AddCard:
        Q_EMIT managerDidRecvAddCardResponse(response);
        break;
    case Kind::Pay:
        QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(QEVWXPayStateNotify),
                                                           response);
        break;
    case Kind::Other:
        break;
    }
}

void WXApiManager::onReq(const QEVWeChatIncomingRequest& request)
{
    using Kind = QEVWeChatIncomingRequest::Kind;
    switch (request.kind) {
    case Kind::GetMessage:
        Q_EMIT managerDidRecvGetMessageReq(request);
        break;
    case Kind::ShowMessage:
        Q_EMIT managerDidRecvShowMessageReq(request);
        break;
    case Kind::LaunchFromWX:
        Q_EMIT managerDidRecvLaunchFromWXReq(request);
        break;
    case Kind::Other:
        break;
    }
}
