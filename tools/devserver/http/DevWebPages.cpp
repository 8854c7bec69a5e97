#include "devserver/http/DevWebPages.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

namespace falen::devserver {

namespace {

constexpr char kStyle[] =
    "body{margin:0;font-family:'WenQuanYi Micro Hei',sans-serif;background:#fff;color:#242424}"
    "h1{font-size:22px;margin:0;padding:16px}p{font-size:15px;margin:0;padding:0 16px 12px}"
    "a{display:block;height:56px;line-height:56px;margin:8px 16px;padding:0 12px;"
    "border-radius:6px;background:#e8f1ff;color:#006eff;text-decoration:none;font-size:16px}";

} // namespace

QString DevWebPages::greeting(const QString& token)
{
    if (token.isEmpty())
        return QStringLiteral("访客您好");
    const std::optional<QJsonObject> user = QEVUserToken::read(
        token, FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    if (!user)
        return QStringLiteral("无法识别的用户");
    return QStringLiteral("家长 %1 您好").arg(user->value(QStringLiteral("uid")).toInteger());
}

QByteArray DevWebPages::html(const QString& title, const QString& head, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\">"
                          "<title>%1</title><style>%2</style>%3</head><body>%4</body></html>")
        .arg(title, QLatin1String(kStyle), head, body)
        .toUtf8();
}

QByteArray DevWebPages::page(const QString& name, const QString& token)
{
    const QString who = QStringLiteral("<p id=\"who\">%1</p>").arg(greeting(token));
    if (name == QLatin1String("share")) {
        // A page that offers itself for sharing, with a link further and one no browser may open.
        return html(QStringLiteral("春季亲子运动会"),
                    QStringLiteral("<script>function getShareToWeChat(){return JSON.stringify("
                                   "{title:'春季亲子运动会报名',url:location.origin+'/web/share'});}"
                                   "</script>"),
                    QStringLiteral("<h1>春季亲子运动会</h1>%1<p>四月十二日上午九点，学校操场。"
                                   "欢迎家长和孩子一起参加。</p>"
                                   "<a id=\"next\" href=\"/web/second\">查看活动安排</a>"
                                   "<a id=\"external\" href=\"falentest://open\">打开外部应用</a>")
                        .arg(who));
    }
    if (name == QLatin1String("second")) {
        return html(QStringLiteral("活动安排"), QString(),
                    QStringLiteral("<h1>活动安排</h1>%1<p>九点入场，九点半开幕。</p>").arg(who));
    }
    if (name == QLatin1String("plain")) {
        // No share data: the browser's menu offers refresh and back only.
        return html(QStringLiteral("学校简介"), QString(),
                    QStringLiteral("<h1>学校简介</h1>%1").arg(who));
    }
    return {};
}

void DevWebPages::addRoutes(QHttpServer& server)
{
    auto respond = [](const QString& name, const QString& token) {
        const QByteArray body = page(name, token);
        if (body.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), body);
    };
    const QString prefix = QString::fromLatin1(kPathPrefix);
    server.route(prefix + QStringLiteral("<arg>"), QHttpServerRequest::Method::Get,
                 [respond](const QString& name) { return respond(name, QString()); });
    server.route(prefix + QStringLiteral("<arg>/sid/<arg>"), QHttpServerRequest::Method::Get,
                 [respond](const QString& name, const QString& token) {
                     return respond(name, token);
                 });
}

} // namespace falen::devserver
