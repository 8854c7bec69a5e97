#include "screens/web/QEVWXPayWebViewController.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVUserToken.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVWeChatApi.h"
#include "model/QEVWebToken.h"
#include "partner/QEVWXHandler.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVWebView.h"

#include <QMetaObject>

namespace {

QString withoutTrailingSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString paymentBase()
{
    return withoutTrailingSlash(FalenConfig::instance().string(QStringLiteral("web/paymentBase")));
}

} // namespace

QEVWXPayWebViewController::QEVWXPayWebViewController(const QEVURLRequest& request,
                                                     QWidget* parent)
    : QEVWebViewController(request, parent)
{
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVWXPayStateNotify), this, [this](const QVariant& object) {
            if (object.canConvert<QEVWeChatResponse>())
                wxPayStateNotify(object.value<QEVWeChatResponse>());
        });
}

QString QEVWXPayWebViewController::orderCheckAddress()
{
    return withoutTrailingSlash(QEVWebToken::portalBase()) + QLatin1String(kOrderCheckPath);
}

QString QEVWXPayWebViewController::appPayAddress()
{
    return paymentBase() + QLatin1String(kAppPayPath);
}

QString QEVWXPayWebViewController::returnAddress()
{
    return paymentBase() + QLatin1String(kReturnPath);
}

bool QEVWXPayWebViewController::isPayingPage(const QUrl& url)
{
    return QEVUserToken::isOnOriginOf(url, {QUrl(paymentBase()), QUrl(QEVWebToken::portalBase())});
}

QString QEVWXPayWebViewController::resultMessage(int errCode, const QString& errStr)
{
    switch (errCode) {
    case 0:
        return QStringLiteral("支付结果：成功！");
    case -1:
        return QStringLiteral("支付结果：失败！普通错误类型");
    case -2:
        return QStringLiteral("支付结果：失败！用户点击取消");
    case -3:
        return QStringLiteral("支付结果：失败！发送失败");
    case -4:
        return QStringLiteral("支付结果：失败！授权失败");
    case -5:
        return QStringLiteral("支付结果：失败！微信不支持");
    default:
        return QStringLiteral("支付结果：失败！retcode = %1, retstr = %2").arg(errCode).arg(errStr);
    }
}

QString QEVWXPayWebViewController::payRefusal()
{
    const std::shared_ptr<QEVWeChatApi> weChat = QEVPlatform::weChat();
    if (!weChat->isWXAppInstalled())
        return QStringLiteral("您还没有微信app，请下载安装");
    if (!weChat->isWXAppSupportApi())
        return QStringLiteral("您当前的微信版本不支持支付功能");
    return QString();
}

bool QEVWXPayWebViewController::isOrderCheck(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).startsWith(orderCheckAddress());
}

bool QEVWXPayWebViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    const QString address = navigation.url.toString(QUrl::FullyEncoded);
    if (isOrderCheck(navigation.url)) {
        const QString refusal = payRefusal();
        if (!refusal.isEmpty()) {
            // After the decision: a page opened on the order check decides while it is being
            // pushed, before it has the size the note is centred in.
            QMetaObject::invokeMethod(
                this, [this, refusal] { showErrorMessage(refusal); }, Qt::QueuedConnection);
            return false;
        }
    }
    const QString payRequest = appPayAddress();
    if (address.startsWith(payRequest)) {
        // Only the parent's own tap on a page of the service pays: a page's script that goes
        // there by itself, or a page of another site, starts nothing.
        if (!QEVWebView::isParentsOwn(navigation))
            return false;
        if (!isPayingPage(navigation.source)) {
            QMetaObject::invokeMethod(
                this, [this] { showInfoMessage(QEVWebView::linkRefusedNote()); },
                Qt::QueuedConnection);
            return false;
        }
        const QString remainder = address.mid(payRequest.size());
        const qsizetype cut = remainder.indexOf(QLatin1Char('&'));
        m_wxPrepayid = cut < 0 ? remainder : remainder.left(cut);
        m_wxRespString = cut < 0 ? QString() : remainder.mid(cut);
        if (!m_wxPrepayid.isEmpty()) {
            QEVWXHandler::handler().appOrderWithPrePayId(m_wxPrepayid);
            // Out of the view's decision: the page goes back to where the user chose to pay.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (webView())
                        webView()->goBack();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    return true;
}

void QEVWXPayWebViewController::wxPayStateNotify(const QEVWeChatResponse& response)
{
    // A result is this page's only while it waits for its own pay request; another page's, or
    // one WeChat repeats, must not load a return page with no order in it.
    if (m_wxPrepayid.isEmpty())
        return;
    const QString message = resultMessage(response.errCode, response.errStr);
    // Joined, not formatted: the page's parameters may hold "%3D" and the like.
    const QString back = returnAddress() + QStringLiteral("prepay_id=") + m_wxPrepayid
        + m_wxRespString + QStringLiteral("&order_status=") + QString::number(response.errCode);
    m_wxPrepayid.clear();
    m_wxRespString.clear();
    if (webView())
        webView()->loadRequest(QUrl(back));
    auto* alert = new QEVAlertView(QStringLiteral("支付结果"), message, QStringLiteral("OK"));
    alert->show();
}
