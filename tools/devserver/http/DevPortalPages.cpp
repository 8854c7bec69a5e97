#include "devserver/http/DevPortalPages.h"

#include "devserver/http/DevWebPages.h"
#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace falen::devserver {

namespace {

// The paid items' links stand out in green.
constexpr char kPayStyle[] = "<style>a.pay{background:#1aad19;color:#fff}</style>";

QString tokenKey()
{
    return FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
}

QByteArray html(const QString& title, const QString& body, const QString& head = QString())
{
    return DevWebPages::html(title, QLatin1String(kPayStyle) + head, body);
}

QString origin(const QHttpServerRequest& request)
{
    const QUrl url = request.url();
    return QStringLiteral("http://%1:%2").arg(url.host()).arg(url.port());
}

QHttpServerResponse htmlResponse(const QByteArray& body)
{
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), body);
}

// The launch payload of a companion-app link, as the service encrypts it for the portal.
QString companionPayload()
{
    const QJsonObject app{{QStringLiteral("appId"), QStringLiteral("1001")},
                          {QStringLiteral("appkey"), QStringLiteral("demoapp1001")}};
    return Utils::webSafeAES256EncryptWithPlainText(
               QString::fromUtf8(QJsonDocument(app).toJson(QJsonDocument::Compact)), tokenKey(),
               tokenKey())
        .value_or(QString());
}

} // namespace

QByteArray DevPortalPages::discoveryPage(const QString& token, const DevWebPages::Names& names)
{
    return html(QStringLiteral("发现"),
                QStringLiteral("<h1>精彩活动</h1><p id=\"who\">%1</p>"
                               "<a id=\"plain\" href=\"/web/second\">亲子阅读月活动安排</a>"
                               "<a id=\"sport\" href=\"/web/news-sport\">阳光体育 一起运动</a>"
                               "<a id=\"pay\" class=\"pay\" href=\"%2?item=1\">"
                               "购买绘本套装（¥39.00）</a>")
                    .arg(DevWebPages::greeting(token, names), QLatin1String(kOrderCheckPath)),
                DevWebPages::shareScript(QStringLiteral("精彩活动"),
                                         QLatin1String(kDefaultDiscoveryPath)));
}

QByteArray DevPortalPages::studyPage(const QString& token, const DevWebPages::Names& names)
{
    return html(QStringLiteral("学习"),
                QStringLiteral("<h1>学习资源</h1><p id=\"who\">%1</p>"
                               "<a id=\"plain\" href=\"/web/share\">春季亲子运动会</a>"
                               "<a id=\"reading\" href=\"/web/news-reading\">亲子共读好时光</a>"
                               "<a id=\"app\" href=\"/apps/open/qph_open_app?%2\">同步练习</a>"
                               "<a id=\"photo\" href=\"/apps/take_photo_to_get_answer\">"
                               "拍照搜题</a>")
                    .arg(DevWebPages::greeting(token, names), companionPayload()),
                DevWebPages::shareScript(QStringLiteral("学习资源"), QLatin1String(kStudyPath)));
}

QByteArray DevPortalPages::orderCheckPage(const QString& origin)
{
    return html(QStringLiteral("确认订单"),
                QStringLiteral("<h1>确认订单</h1><p>绘本套装 ¥39.00</p>"
                               "<a id=\"pay\" class=\"pay\" href=\"%1%2?s=/Index/appPay&prepay_id="
                               "%3&order_no=1001&item=1\">微信支付</a>")
                    .arg(origin, QLatin1String(kAppPayPath), QLatin1String(kPrepayId)));
}

QByteArray DevPortalPages::returnPage(const QString& prepayId, const QString& status)
{
    const bool paid = status == QLatin1String("0");
    return html(QStringLiteral("支付结果"),
                QStringLiteral("<h1>%1</h1><p id=\"order\">订单 %2</p>")
                    .arg(paid ? QStringLiteral("支付成功") : QStringLiteral("支付未完成"),
                         prepayId.toHtmlEscaped()));
}

void DevPortalPages::addRoutes(QHttpServer& server, const DevWebPages::Names& names)
{
    using Method = QHttpServerRequest::Method;
    for (const char* path : {kDiscoveryPath, kDefaultDiscoveryPath}) {
        const QString base = QString::fromLatin1(path);
        server.route(base, Method::Get, [] { return htmlResponse(discoveryPage(QString())); });
        server.route(base + QStringLiteral("/sid/<arg>"), Method::Get,
                     [names](const QString& token) {
                         return htmlResponse(discoveryPage(token, names));
                     });
    }
    const QString study = QString::fromLatin1(kStudyPath);
    server.route(study, Method::Get, [] { return htmlResponse(studyPage(QString())); });
    server.route(study + QStringLiteral("/sid/<arg>"), Method::Get,
                 [names](const QString& token) { return htmlResponse(studyPage(token, names)); });
    // Pages for the signed-in user only: the points shop's rules and history, and the password
    // change, whose confirmation leads to the address on which the client signs in again.
    static const struct {
        const char* path;
        const char* title;
        const char* body;
    } shopPages[] = {
        {"/apps/exchangeshop/Client/rule", "金币规则",
         "<p>每天登录得 1 金币，发表班级圈话题得 2 金币。</p>"},
        {"/apps/exchangeshop/Client/pointlog", "金币明细",
         "<p>今天 登录 +1</p><p>昨天 发表话题 +2</p>"},
        {"/InfoClient/pwdIndex", "修改密码",
         "<p>原密码 <input type=\"password\"></p>"
         "<p>新密码 <input type=\"password\"></p>"
         "<a id=\"done\" href=\"/InfoClient/modpwd_success_to_login\">确定</a>"}};
    for (const auto& page : shopPages) {
        const QString title = QString::fromUtf8(page.title);
        const QString body = QString::fromUtf8(page.body);
        server.route(QString::fromLatin1(page.path) + QStringLiteral("/sid/<arg>"), Method::Get,
                     [title, body, names](const QString& token) {
                         // The title, then whom the page greets, as on the portals.
                         return htmlResponse(
                             html(title, QStringLiteral("<h1>%1</h1><p id=\"who\">%2</p>")
                                                 .arg(title, DevWebPages::greeting(token, names))
                                             + body));
                     });
    }
    server.route(QString::fromLatin1(kOrderCheckPath), Method::Get,
                 [](const QHttpServerRequest& request) {
                     return htmlResponse(orderCheckPage(origin(request)));
                 });
    server.route(QString::fromLatin1(kAppPayPath), Method::Get, [] {
        // Only WeChat can pay; a browser that loads the request gets nothing to do.
        return htmlResponse(html(QStringLiteral("微信支付"),
                                 QStringLiteral("<h1>请在微信中完成支付</h1>")));
    });
    server.route(QString::fromLatin1(kReturnPath), Method::Get,
                 [](const QHttpServerRequest& request) {
                     const QUrlQuery query(request.url());
                     return htmlResponse(returnPage(query.queryItemValue(QStringLiteral("prepay_id")),
                                                    query.queryItemValue(QStringLiteral("order_status"))));
                 });
}

} // namespace falen::devserver
