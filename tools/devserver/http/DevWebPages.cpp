/*
 * Serves the small article pages and supplies the HTML frame, greeting and share script that the
 * portal pages reuse. A request's name and optional token go from the route to page(), which picks
 * the article, adds a greeting if there is a token and wraps the result with html(). An empty
 * result stands for an unknown name and becomes a 404.
 */
#include "devserver/http/DevWebPages.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVUserToken.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonObject>

namespace falen::devserver {

namespace {

// html() places this before a page's own head content, so rules given there can override it, as
// the portals' green "a.pay" does with the blue link colours.
constexpr char kStyle[] =
    "body{margin:0;font-family:'WenQuanYi Micro Hei',sans-serif;background:#fff;color:#242424}"
    "h1{font-size:22px;margin:0;padding:16px}p{font-size:15px;margin:0;padding:0 16px 12px}"
    "a{display:block;height:56px;line-height:56px;margin:8px 16px;padding:0 12px;"
    "border-radius:6px;background:#e8f1ff;color:#006eff;text-decoration:none;font-size:16px}";

} // namespace

// Four outcomes: no token greets a guest, an unreadable one gets a text of its own, a known name
// is greeted by name, and a user without a name, or a call without a lookup, is greeted as "家长".
// The result goes into HTML as it is, hence the escaping of the looked-up name.
QString DevWebPages::greeting(const QString& token, const Names& names)
{
    if (token.isEmpty())
        return QStringLiteral("访客您好");
    const std::optional<QJsonObject> user = QEVUserToken::read(
        token, FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    if (!user)
        return QStringLiteral("无法识别的用户");
    const QString name =
        names ? names(user->value(QStringLiteral("uid")).toInteger()) : QString();
    return (name.isEmpty() ? QStringLiteral("家长") : name.toHtmlEscaped()) + QStringLiteral("您好");
}

QByteArray DevWebPages::html(const QString& title, const QString& head, const QString& body)
{
    // All four values are filled in by one arg() call, which does not scan inserted text again;
    // with chained calls a "%4" inside the head would be taken for the body's place. Only the
    // markers of this template count, and nothing is escaped here, so callers pass finished HTML.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width\">"
                          "<title>%1</title><style>%2</style>%3</head><body>%4</body></html>")
        .arg(title, QLatin1String(kStyle), head, body)
        .toUtf8();
}

// Title and path are put unescaped between single quotes in the script, so neither may contain an
// apostrophe or a backslash. The host is added in the browser from location.origin, so `path` must
// start with a slash.
QString DevWebPages::shareScript(const QString& title, const QString& path)
{
    // The class circle's share reads getShareInfo(), WeChat's getShareToWeChat(): both hand back
    // the page's title and its address without the user's token.
    return QStringLiteral("<script>function getShareInfo(){return JSON.stringify({title:'%1',"
                          "url:location.origin+'%2'});}"
                          "function getShareToWeChat(){return getShareInfo();}</script>")
        .arg(title, path);
}

QByteArray DevWebPages::page(const QString& name, const QString& token, const Names& names)
{
    // An article read without a token is public: it greets nobody.
    const QString who = token.isEmpty()
        ? QString()
        : QStringLiteral("<p id=\"who\">%1</p>").arg(greeting(token, names));
    // The shared address is built from the name alone, so the reader's token stays out of it.
    // Although the name comes from the request, the path is used only once the name has matched a
    // known page.
    const QString path = QLatin1String(kPathPrefix) + name;
    if (name == QLatin1String("share")) {
        // A page that offers itself for sharing, with a link further and one no browser may open.
        return html(QStringLiteral("春季亲子运动会"), shareScript(QStringLiteral("春季亲子运动会报名"), path),
                    QStringLiteral("<h1>春季亲子运动会</h1>%1<p>四月十二日上午九点，学校操场。"
                                   "欢迎家长和孩子一起参加。</p>"
                                   "<a id=\"next\" href=\"/web/second\">查看活动安排</a>"
                                   "<a id=\"external\" href=\"falentest://open\">打开外部应用</a>")
                        .arg(who));
    }
    if (name == QLatin1String("plain")) {
        // No share data: the browser's menu offers refresh and back only.
        return html(QStringLiteral("学校简介"), QString(),
                    QStringLiteral("<h1>学校简介</h1>%1").arg(who));
    }
    // Articles of the portals, the class circle's file card and the public account's news.
    static const struct {
        // The name is the last part of the address and is compared exactly, including case. Links
        // in the portals refer to these names, so renaming one means changing its links too.
        const char* name;
        const char* title;
        const char* body;
    } articles[] = {
        {"second", "活动安排", "<p>九点入场，九点半开幕。</p>"},
        {"plan", "一年级下学期教学计划",
         "<p>语文：识字四百个，会写两百个，背诵古诗十首。</p><p>数学：二十以内的加减法，认识钟表和人民币。"
         "</p><p>英语：字母与日常问候，每周两次英语角。</p>"},
        {"news-safety", "防溺水安全教育",
         "<p>天气转暖，请家长提醒孩子：不私自下水游泳，不在无家长陪同时到河边、池塘边玩耍。</p>"},
        {"news-reading", "亲子共读好时光",
         "<p>每天二十分钟，和孩子一起读一本好书。本月推荐书目见学校图书角。</p>"},
        {"news-sport", "阳光体育 一起运动",
         "<p>每天锻炼一小时，健康工作五十年，幸福生活一辈子。</p>"},
        {"news-lunch", "健康午餐 营养均衡", "<p>本周食谱：番茄炒蛋、清炒西兰花、红烧鸡腿、紫菜蛋花汤。</p>"},
    };
    for (const auto& article : articles) {
        if (name != QLatin1String(article.name))
            continue;
        const QString title = QString::fromUtf8(article.title);
        return html(title, shareScript(title, path),
                    QStringLiteral("<h1>%1</h1>%2%3").arg(title, who, QString::fromUtf8(article.body)));
    }
    // No article has this name; the empty array is what addRoutes turns into a 404.
    return {};
}

void DevWebPages::addRoutes(QHttpServer& server, const Names& names)
{
    // Both routes share this lambda and hold copies of it, with `names` inside, because they are
    // called after addRoutes has returned.
    auto respond = [names](const QString& name, const QString& token) {
        const QByteArray body = page(name, token, names);
        if (body.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), body);
    };
    const QString prefix = QString::fromLatin1(kPathPrefix);
    // Without a "/sid/" part the token is empty, so the article is shown with no greeting line.
    server.route(prefix + QStringLiteral("<arg>"), QHttpServerRequest::Method::Get,
                 [respond](const QString& name) { return respond(name, QString()); });
    server.route(prefix + QStringLiteral("<arg>/sid/<arg>"), QHttpServerRequest::Method::Get,
                 [respond](const QString& name, const QString& token) {
                     return respond(name, token);
                 });
}

} // namespace falen::devserver
