/*
 * Builds the portal, password, order and payment pages as HTML and routes GET requests to them,
 * plus one POST that answers with JSON. The builders keep no state: a handler takes the token or
 * query values from the request, a builder fills its template, and the bytes go back as UTF-8. The
 * user token travels in the path after "/sid/"; the greetings and the password change decode it
 * with the configured key. An order runs from the discovery page's paid link to the order check
 * page, whose own link names the pay address; the return page shows the status passed to it.
 */
#include "devserver/http/DevPortalPages.h"

#include "devserver/http/DevFormData.h"
#include "devserver/http/DevWebPages.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"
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

// Reads the same configuration entry as DevWebPages::greeting, so the password change accepts the
// tokens the pages can greet. It also keys the companion-app payload.
QString tokenKey()
{
    return FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
}

// Takes the body before the head, the reverse of DevWebPages::html, so that pages without a script
// can leave the head out. Swapped arguments would still compile, as both are strings. The pay
// style goes in front of the page's own head content.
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
    // Compact JSON writes the keys in sorted order without spaces, so the plain text is
    // {"appId":"1001","appkey":"demoapp1001"}.
    const QJsonObject app{{QStringLiteral("appId"), QStringLiteral("1001")},
                          {QStringLiteral("appkey"), QStringLiteral("demoapp1001")}};
    // The token key is passed for both of the last two arguments, so whoever decrypts the payload
    // needs that one value. If encryption yields nothing, the result is empty and the study page's
    // link simply ends after its "?".
    return Utils::webSafeAES256EncryptWithPlainText(
               QString::fromUtf8(QJsonDocument(app).toJson(QJsonDocument::Compact)), tokenKey(),
               tokenKey())
        .value_or(QString());
}

} // namespace

// The share address is the default discovery path whichever of the two routes served the page, and
// it carries no token. The two "/web/" links must name articles that DevWebPages::page knows, here
// "second" and "news-sport", or they lead to a 404.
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

// Works like the discovery page, but shares the short study path. The encrypted payload is the
// whole query string of the companion-app link, inserted as it is, without further escaping.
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

// The script derives the posting address from the page's own: "/InfoClient/pwdIndex/sid/T" becomes
// "/InfoClient/modpwd/sid/T", so the token after it is kept and both routes must go on sharing the
// "/sid/" form. A reply that does not parse as JSON leaves an empty object, whose missing status
// counts as a refusal with the general failure text.
QByteArray DevPortalPages::passwordPage(const QString& token, const DevWebPages::Names& names)
{
    // "确定" posts the fields to the change address of the page's own token; a refusal says why
    // under the fields.
    const QString script =
        QStringLiteral(
            "<style>.error{color:#e64340}</style><script>function changePassword(){"
            "var error=document.getElementById('error');error.innerText='';"
            "var x=new XMLHttpRequest();x.open('POST',location.pathname.replace('%1','%2'));"
            "x.setRequestHeader('Content-Type','application/x-www-form-urlencoded');"
            "x.onload=function(){var r={};try{r=JSON.parse(x.responseText);}catch(e){}"
            "if(r.status===1){location.href='%3';}"
            "else{error.innerText=r.msg||'修改失败，请稍后再试';}};"
            "x.onerror=function(){error.innerText='网络不给力，请稍后再试';};"
            "x.send('old='+encodeURIComponent(document.getElementById('old').value)"
            "+'&new='+encodeURIComponent(document.getElementById('new').value));}</script>")
            .arg(QLatin1String(kPasswordPagePath), QLatin1String(kPasswordChangePath),
                 QLatin1String(kPasswordChangedPath));
    // The ids "old", "new" and "error" are the ones the script looks up. The link's handler
    // returns false, so that the click does not also follow "#".
    return html(QStringLiteral("修改密码"),
                QStringLiteral("<h1>修改密码</h1><p id=\"who\">%1</p>"
                               "<p>原密码 <input id=\"old\" type=\"password\"></p>"
                               "<p>新密码 <input id=\"new\" type=\"password\"></p>"
                               "<p id=\"error\" class=\"error\"></p>"
                               "<a id=\"done\" href=\"#\" onclick=\"changePassword();return false;\">"
                               "确定</a>")
                    .arg(DevWebPages::greeting(token, names)),
                script);
}

// Checks in a fixed order (token, old password, new password, then the change itself) and answers
// with the first refusal, so `change` runs only with a positive user id and two non-empty
// passwords.
QJsonObject DevPortalPages::changePassword(const QString& token, const QString& oldPassword,
                                           const QString& newPassword,
                                           const PasswordChange& change)
{
    const auto refused = [](const QString& why) {
        return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("msg"), why}};
    };
    // The user comes from the token alone, never from the posted fields. An unreadable token, or
    // one whose "uid" is missing or not a number, gives 0 and is refused as an expired sign-in.
    const std::optional<QJsonObject> user = QEVUserToken::read(token, tokenKey());
    const qint64 userId = user ? user->value(QStringLiteral("uid")).toInteger() : 0;
    if (userId <= 0)
        return refused(QStringLiteral("登录已失效，请重新登录"));
    if (oldPassword.isEmpty())
        return refused(QStringLiteral("请输入原密码"));
    if (newPassword.isEmpty())
        return refused(QStringLiteral("请输入新密码"));
    // An empty `change` would throw when called, so it is tested first. Every false from it is
    // reported as a wrong old password; a callback with other reasons to refuse cannot tell the
    // user about them.
    if (!change || !change(userId, oldPassword, newPassword))
        return refused(QStringLiteral("原密码错误，请重新输入"));
    return {{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("密码修改成功")}};
}

// Needs no token, since its readers have no password to sign in with yet. The hotline comes from
// the configuration and is escaped as plain text.
QByteArray DevPortalPages::passwordRecoveryPage()
{
    return html(QStringLiteral("找回密码"),
                QStringLiteral("<h1>找回密码</h1>"
                               "<p>请用开通Falen业务的手机号码编辑短信“MM”发送到10658000，"
                               "密码将以短信发送到您的手机。首次登录的用户也请这样获取密码。</p>"
                               "<p>密码字母区分大小写。登录后可在“设置”中修改密码。</p>"
                               "<p id=\"hotline\">如有疑问，请拨打客服热线%1。</p>")
                    .arg(FalenConfig::instance()
                             .string(QStringLiteral("service/hotline"))
                             .toHtmlEscaped()));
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
    // Only the exact text "0" means paid; "1", "00" and a missing status, which arrives as an
    // empty string, all show the payment as unfinished.
    const bool paid = status == QLatin1String("0");
    return html(QStringLiteral("支付结果"),
                QStringLiteral("<h1>%1</h1><p id=\"order\">订单 %2</p>")
                    .arg(paid ? QStringLiteral("支付成功") : QStringLiteral("支付未完成"),
                         prepayId.toHtmlEscaped()));
}

// The handlers run long after this call returns, so they hold copies of `names` and
// `changePassword`. Whatever those functions refer to must live as long as the server's routes.
void DevPortalPages::addRoutes(QHttpServer& server, const DevWebPages::Names& names,
                               const PasswordChange& changePassword)
{
    using Method = QHttpServerRequest::Method;
    // Each path gets two routes: the bare one passes an empty token and so greets a guest, the
    // "/sid/" one greets the user of the token.
    for (const char* path : {kDiscoveryPath, kDefaultDiscoveryPath}) {
        const QString base = QString::fromLatin1(path);
        server.route(base, Method::Get, [] { return htmlResponse(discoveryPage(QString())); });
        server.route(base + QStringLiteral("/sid/<arg>"), Method::Get,
                     [names](const QString& token) {
                         return htmlResponse(discoveryPage(token, names));
                     });
    }
    for (const char* path : {kStudyPath, kDefaultStudyPath}) {
        const QString base = QString::fromLatin1(path);
        server.route(base, Method::Get, [] { return htmlResponse(studyPage(QString())); });
        server.route(base + QStringLiteral("/sid/<arg>"), Method::Get,
                     [names](const QString& token) {
                         return htmlResponse(studyPage(token, names));
                     });
    }
    // The area is matched but ignored: every area gets the same page.
    server.route(QString::fromLatin1(kPasswordRecoveryPath) + QStringLiteral("<arg>"),
                 Method::Get, [](const QString&) { return htmlResponse(passwordRecoveryPage()); });
    // The password change, for the signed-in user only.
    server.route(QString::fromLatin1(kPasswordPagePath) + QStringLiteral("/sid/<arg>"),
                 Method::Get, [names](const QString& token) {
                     return htmlResponse(passwordPage(token, names));
                 });
    server.route(QString::fromLatin1(kPasswordChangePath) + QStringLiteral("/sid/<arg>"),
                 Method::Post,
                 [changePassword](const QString& token, const QHttpServerRequest& request) {
                     // A field missing from the form reads as an empty string, which the
                     // empty-password checks then refuse. The call below is qualified with the
                     // class name because the captured callback of the same name hides the static
                     // method.
                     const QMap<QString, QString> fields = DevFormData::fromRequest(request).fields;
                     return QHttpServerResponse(DevPortalPages::changePassword(
                         token, fields.value(QStringLiteral("old")),
                         fields.value(QStringLiteral("new")), changePassword));
                 });
    // Pages for the signed-in user only: the points shop's rules and history.
    static const struct {
        // These strings hold UTF-8 bytes, so they must go through QString::fromUtf8; a Latin-1
        // conversion would garble the Chinese text.
        const char* path;
        const char* title;
        const char* body;
    } shopPages[] = {
        {"/apps/exchangeshop/Client/rule", "金币规则",
         "<p>每天登录得 1 金币，发表班级圈话题得 2 金币。</p>"},
        {"/apps/exchangeshop/Client/pointlog", "金币明细",
         "<p>今天 登录 +1</p><p>昨天 发表话题 +2</p>"}};
    // Converted once per page here and captured by value, not rebuilt on every request. The body
    // is appended after the placeholders are filled, so a percent sign in it would stay as
    // written.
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
    // Query values that are absent come back empty, so opening the address without parameters
    // shows an unfinished payment with no order id.
    server.route(QString::fromLatin1(kReturnPath), Method::Get,
                 [](const QHttpServerRequest& request) {
                     const QUrlQuery query(request.url());
                     return htmlResponse(returnPage(query.queryItemValue(QStringLiteral("prepay_id")),
                                                    query.queryItemValue(QStringLiteral("order_status"))));
                 });
}

} // namespace falen::devserver
