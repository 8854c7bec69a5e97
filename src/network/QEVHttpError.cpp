/*
 * Chooses one line of text for a failed transfer by trying the error code first, then the HTTP
 * status, and last the bare code.
 */
#include "network/QEVHttpError.h"

#include <QNetworkReply>

QString QEVHttpError::descriptionForNetworkError(int networkError, int httpStatus)
{
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("无法连接到服务器，请稍后再试");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器断开了连接，请稍后再试");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器，请检查网络");
    // A transfer that stalls past its timeout is cancelled by the engine.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("连接服务器超时，请稍后再试");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法与服务器建立安全连接");
    // An unreachable network is reported by the socket as an unknown network error.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络不可用，请检查网络");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("无法通过代理服务器连接");
    // Errors listed above keep their text even when a status has arrived: a transfer that stalls
    // after a 200 still reads as a timeout.
    default:
        break;
    }
    // A 404 arrives as ContentNotFoundError, has no case above, and so shows its status, 404.
    if (httpStatus > 0)
        return QStringLiteral("服务器出错（%1），请稍后再试").arg(httpStatus);
    // With status 0 the number shown is the transport's code, such as 301 for
    // ProtocolUnknownError.
    return QStringLiteral("网络请求失败（%1）").arg(networkError);
}
