/*
 * Plays the HTTP side of the service for the client, on the loopback interface. The constructor
 * binds every path to its handler; the POST handlers read their fields through DevFormData and
 * test the signature before they act. Accounts, password checks, names, media and board files come
 * from callbacks where these are set, with accounts and passwords falling back to the fixture's
 * Options. listen has to run before ownAddress can give usable addresses, since it supplies the
 * port. Between requests the object keeps the issued verify code, the web-app calls and the
 * shares.
 */
#include "devserver/http/DevHttpService.h"

#include "devserver/http/DevFormData.h"
#include "devserver/http/DevPortalPages.h"
#include "devserver/http/DevWebPages.h"
#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"
#include "network/QEVHttpEngine.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The demo pictures are compiled into the static library of the service, whose resource
// initialiser the linker would drop unless something calls it.
static void initDemoPictures()
{
    // The static runs the initialiser once, however often pictureBytes asks. The function stands
    // outside the namespaces because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(done);
}

namespace falen::devserver {

namespace {

using Fields = QMap<QString, QString>;

// Code 0 with an empty text is the success reply, as login and verifyCode use it.
QJsonObject errorReply(int code, const QString& text)
{
    return {{QStringLiteral("error_code"), code}, {QStringLiteral("error_msg"), text}};
}

// Whether "sign" is the signature of every other field except those `excluded`.
bool signatureMatches(const Fields& fields, const QStringList& excluded = {})
{
    const QString sign = fields.value(QStringLiteral("sign"));
    if (sign.isEmpty())
        return false;
    // Works on a copy, as the sign cannot cover itself. All that is left goes into signingText,
    // fields unknown to this service included, so a client has to sign whatever it sends apart
    // from the excluded keys.
    Fields covered = fields;
    covered.remove(QStringLiteral("sign"));
    for (const QString& key : excluded)
        covered.remove(key);
    return Utils::stringWithQPHEncrypt(QEVHttpEngine::signingText(covered)) == sign;
}

// The generic signed POST: a valid sign over everything, the application key and version, and
// the time of the request in seconds since 1970 ("%f": digits, a point, more digits).
bool signedPostValid(const Fields& fields)
{
    // Accepts "12" and "12.5" but neither "12." nor ".5" nor an empty value, so a request without
    // a time fails here.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return signatureMatches(fields)
        && fields.value(QStringLiteral("app_key"))
        == FalenConfig::instance().string(QStringLiteral("http/appKey"))
        && fields.value(QStringLiteral("version")) == QLatin1String("1.1")
        && seconds.match(fields.value(QStringLiteral("time"))).hasMatch();
}

// The advert's picture: drawn once at start-up, the size of the client's advert card.
QByteArray drawAdvertPicture()
{
    // The circle spans 55 to 195 across and 70 to 210 down, the bar 40 to 210 across and 260 to
    // 290 down, so both lie inside the 250 by 350 picture. The fill has to come first because a
    // new QImage has undefined pixels.
    QImage image(250, 350, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x8b, 0x57));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xd7, 0x00));
    painter.drawEllipse(QPoint(125, 140), 70, 70);
    painter.setBrush(Qt::white);
    painter.drawRect(40, 260, 170, 30);
    // Painting has to be finished before the image is saved below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Hands out its bytes one piece at a time, so a client sees a slow download's progress. The
// server's responder owns it and drops it when the client goes.
class TrickleDevice final : public QIODevice {
public:
    // pieces has to be above 0. The piece size is rounded up, so the data is out after at most
    // that many ticks: 10 bytes in 4 pieces give a size of 3, released as 3, 6, 9 and 10. Empty
    // data still gets a size of 1, and its first tick stops the timer.
    TrickleDevice(QByteArray data, int pieces, int pieceMsec)
        : m_data(std::move(data))
        , m_piece(std::max<qint64>(1, (m_data.size() + pieces - 1) / pieces))
    {
        // The timer is a child of the device and is deleted with it, so no tick arrives after the
        // client has gone.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer]() {
            m_released = std::min<qint64>(m_data.size(), m_released + m_piece);
            if (m_released >= m_data.size())
                timer->stop();
            Q_EMIT readyRead();
        });
        timer->start(pieceMsec);
    }
    // Makes readers wait for readyRead instead of seeking or taking size() for the whole length.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // QIODevice may have moved bytes into its own read buffer already; they are still unread
        // for the caller and count here and in atEnd.
        return m_released - m_position + QIODevice::bytesAvailable();
    }
    bool atEnd() const override
    {
        // The end is judged by the whole data, not by what is released: a pause between two pieces
        // must not look like the end of the download.
        return m_position >= m_data.size() && QIODevice::bytesAvailable() == 0;
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Gives 0 when everything released so far has been read, which means nothing for now; the
        // readyRead of the next tick brings the reader back.
        const qint64 count = std::min(max, m_released - m_position);
        std::memcpy(out, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // Has to stay declared before m_piece, whose initialiser reads the size of this member after
    // the parameter has been moved into it.
    const QByteArray m_data;
    const qint64 m_piece;
    // Bytes below m_position have been read and those from there up to m_released may be read. 0
    // <= m_position <= m_released <= m_data.size() holds throughout, and the subtractions in
    // bytesAvailable and readData rely on it.
    qint64 m_released = 0;
    qint64 m_position = 0;
};

// Judges by the suffix alone, in upper or lower case, so "A.PNG" is image/png. Every other name,
// one without a suffix included, is reported as JPEG.
QByteArray pictureType(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    return "image/jpeg";
}

} // namespace

// Missing keys read as empty strings, 0 or empty lists, so a fixture without "http" gives no
// accounts and no apps.
DevHttpService::Options DevHttpService::optionsFromFixture(const QJsonObject& fixture)
{
    Options options;
    const QJsonObject http = fixture.value(QStringLiteral("http")).toObject();
    for (const QJsonValue& value : http.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = value.toObject();
        // Filled by position: the order of the values has to match the order of the members in the
        // account type. The same holds for the apps below.
        options.accounts.append({a.value(QStringLiteral("mobile")).toString(),
                                 a.value(QStringLiteral("password")).toString(),
                                 a.value(QStringLiteral("userId")).toInteger(),
                                 a.value(QStringLiteral("city")).toString(),
                                 a.value(QStringLiteral("province")).toString(),
                                 a.value(QStringLiteral("markNum")).toString(),
                                 a.value(QStringLiteral("oldscore")).toString()});
    }
    for (const QJsonValue& value : http.value(QStringLiteral("apps")).toArray()) {
        const QJsonObject a = value.toObject();
        options.apps.append({a.value(QStringLiteral("appId")).toString(),
                             a.value(QStringLiteral("appKey")).toString(),
                             a.value(QStringLiteral("ipaUrl")).toString(),
                             a.value(QStringLiteral("name")).toString()});
    }
    const QJsonObject ad = http.value(QStringLiteral("ad")).toObject();
    // The advert is open unless the fixture says 0; a missing or non-numeric value reads as 1.
    options.adOpen = ad.value(QStringLiteral("isOpen")).toInt(1) != 0;
    options.adUrl = ad.value(QStringLiteral("url")).toString();
    options.adImageUrl = ad.value(QStringLiteral("imageUrl")).toString();
    const QString code = http.value(QStringLiteral("verifyCode")).toString();
    // Without a code in the fixture the default of Options stays in place.
    if (!code.isEmpty())
        options.verifyCode = code;
    return options;
}

// Binds the routes; nothing is served until listen is called. The handlers capture this, which
// works because the server is a member and goes away with the service.
DevHttpService::DevHttpService(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_server(std::make_unique<QHttpServer>())
    , m_advertPicture(drawAdvertPicture())
{
    using Method = QHttpServerRequest::Method;
    m_server->route(QStringLiteral("/flapi/user/login_parent.do"), Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(login(r)); });
    m_server->route(QStringLiteral("/flapi/ad.do"), Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(advert(r)); });
    m_server->route(QString::fromLatin1(kAdvertPicturePath), Method::Get,
                    [this](const QHttpServerRequest&) {
                        return QHttpServerResponse(QByteArrayLiteral("image/png"), m_advertPicture);
                    });
    // Shared by the plain path and the one with a token behind it, so both show the same page
    // whatever the token is.
    const auto advertPage = [] {
        return QHttpServerResponse(
            QByteArrayLiteral("text/html; charset=utf-8"),
            DevWebPages::html(QStringLiteral("Falen家长版"), QString(),
                              QStringLiteral("<h1>Falen家长版</h1>"
                                             "<p>通知、作业、班级圈，家校沟通一个不落。</p>"
                                             "<p>每天登录领金币，金币可在金币商城兑换礼品。</p>")));
    };
    m_server->route(QString::fromLatin1(kAdvertPagePath), Method::Get,
                    [advertPage](const QHttpServerRequest&) { return advertPage(); });
    // The client opens the advert with the user's token after it.
    m_server->route(QString::fromLatin1(kAdvertPagePath) + QStringLiteral("/sid/<arg>"),
                    Method::Get, [advertPage](const QString&) { return advertPage(); });
    m_server->route(QString::fromLatin1(kDownloadPath) + QStringLiteral("<arg>"), Method::Get,
                    [this](const QString& appId) { return downloadPage(appId); });
    // Looks at m_names on each call, so the callback may be set after the routes are bound; until
    // then names are empty.
    const DevWebPages::Names names = [this](qint64 userId) {
        return m_names ? m_names(userId) : QString();
    };
    DevWebPages::addRoutes(*m_server, names);
    DevPortalPages::addRoutes(
        *m_server, names,
        [this](qint64 userId, const QString& oldPassword, const QString& newPassword) {
            return changePassword(userId, oldPassword, newPassword);
        });
    // The two picture routes differ only in the slow flag. They take the responder instead of
    // returning a response, because a slow picture is still being written after the handler has
    // returned.
    m_server->route(QString::fromLatin1(kPicturesPath) + QStringLiteral("slow/<arg>"), Method::Get,
                    [this](const QString& name, const QHttpServerRequest&,
                           QHttpServerResponder&& responder) {
                        picture(name, true, std::move(responder));
                    });
    m_server->route(QString::fromLatin1(kPicturesPath) + QStringLiteral("<arg>"), Method::Get,
                    [this](const QString& name, const QHttpServerRequest&,
                           QHttpServerResponder&& responder) {
                        picture(name, false, std::move(responder));
                    });
    m_server->route(QStringLiteral("/media/<arg>"), Method::Get,
                    [this](const QString& name, const QHttpServerRequest&,
                           QHttpServerResponder&& responder) { media(name, std::move(responder)); });
    m_server->route(QString::fromLatin1(kBoardFilesPath) + QStringLiteral("<arg>"), Method::Get,
                    [this](const QString& name, const QHttpServerRequest&) {
                        // Without the callback, or when it has nothing under that name, the answer
                        // is 404.
                        const std::optional<QByteArray> bytes =
                            m_boardFiles ? m_boardFiles(name) : std::nullopt;
                        if (!bytes)
                            return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                        return QHttpServerResponse(pictureType(name), *bytes);
                    });
    m_server->route(QStringLiteral("/user/getVerifyCode.do"), Method::Post,
                    [this](const QHttpServerRequest& r) {
                        return QHttpServerResponse(verifyCode(r, false));
                    });
    m_server->route(QStringLiteral("/user/checkVerifyCode.do"), Method::Post,
                    [this](const QHttpServerRequest& r) {
                        return QHttpServerResponse(verifyCode(r, true));
                    });
    m_server->route(QStringLiteral("/flapi/apps/getAuthority.do"), Method::Post,
                    [this](const QHttpServerRequest& r) {
                        return QHttpServerResponse(webApp(r, false));
                    });
    m_server->route(QStringLiteral("/flapi/apps/getAppdetail.do"), Method::Post,
                    [this](const QHttpServerRequest& r) {
                        return QHttpServerResponse(webApp(r, true));
                    });
    m_server->route(QStringLiteral("/flapi/forum/addpubshare.do"), Method::Post,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(share(r)); });
    m_server->route(QStringLiteral("/queryMark"), Method::Get,
                    [this](const QHttpServerRequest& r) { return QHttpServerResponse(points(r)); });
}

DevHttpService::~DevHttpService() = default;

quint16 DevHttpService::listen(quint16 port)
{
    // Port 0 lets the system choose a free one. The result is the port in use, or 0 when listening
    // failed, and it is kept because ownAddress puts it into addresses.
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port;
}

// Puts callbacks in place of the fixture's accounts. The two belong together: with find alone,
// login compares the password with the one in the account that find returned.
void DevHttpService::setDirectory(
    std::function<std::optional<Account>(const QString& mobile)> find,
    std::function<bool(const Account&, const QString& password)> checkPassword)
{
    m_find = std::move(find);
    m_checkPassword = std::move(checkPassword);
}

// The callback replaces the fixture's list altogether: a number it does not know is not looked up
// in the list. Within the list the first match wins.
std::optional<DevHttpService::Account> DevHttpService::account(const QString& mobile) const
{
    if (m_find)
        return m_find(mobile);
    for (const Account& a : m_options.accounts) {
        if (a.mobile == mobile)
            return a;
    }
    return std::nullopt;
}

bool DevHttpService::changePassword(qint64 userId, const QString& oldPassword,
                                    const QString& newPassword)
{
    if (m_changePassword)
        return m_changePassword(userId, oldPassword, newPassword);
    // Changes the Options in memory, so login takes the new password from the next request on,
    // while the fixture itself is not written. An unknown user and a wrong old password both give
    // false.
    for (Account& a : m_options.accounts) {
        if (a.userId == userId && a.password == oldPassword) {
            a.password = newPassword;
            return true;
        }
    }
    return false;
}

// The tests go from the request to the account: signature, readable password and role, known
// number, matching password, role of the account. The first one that fails decides the error code,
// so their order is part of what the client sees.
QJsonObject DevHttpService::login(const QHttpServerRequest& request)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    if (!signedPostValid(fields))
        return errorReply(100001, QStringLiteral("签名验证失败"));
    // The password arrives encrypted; the comparisons below work on the decrypted text. A field
    // that cannot be decrypted counts as a bad parameter, not as a wrong password.
    const std::optional<QString> password =
        QEVHttpEngine::decryptField(fields.value(QStringLiteral("password")));
    if (!password || fields.value(QStringLiteral("role")) != QLatin1String("2"))
        return errorReply(100002, QStringLiteral("参数错误"));
    const std::optional<Account> found = account(fields.value(QStringLiteral("mobile")));
    if (!found)
        return errorReply(200001, QStringLiteral("该手机号码尚未开通Falen业务"));
    const bool passwordMatches = m_checkPassword ? m_checkPassword(*found, *password)
                                                 : found->password == *password;
    if (!passwordMatches) {
        QJsonObject reply = errorReply(200002, QStringLiteral("密码错误，请找回密码后再登录"));
        // The city goes out with the wrong-password reply just as with the success.
        reply.insert(QStringLiteral("city"), found->city);
        return reply;
    }
    // The role asked for must be the account's: a teacher's account opens no parent client.
    if (found->role != 2)
        return errorReply(200003, QStringLiteral("该帐号不是家长帐号，请使用家长的手机号码登录"));
    QJsonObject reply = errorReply(0, QString());
    reply.insert(QStringLiteral("city"), found->city);
    return reply;
}

void DevHttpService::picture(const QString& name, bool slow,
                             QHttpServerResponder&& responder) const
{
    // A plain file name only: nothing outside the folder is served.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    // "a.png" passes, while "../a.png" and ".png" do not: a slash is not among the allowed
    // characters, and the first one may not be a dot. A refused name gets the same 404 as a
    // missing picture.
    const std::optional<QByteArray> found =
        plainName.match(name).hasMatch() ? pictureBytes(name) : std::nullopt;
    if (!found) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    const QByteArray& body = *found;
    const QByteArray type = pictureType(name);
    if (!slow) {
        responder.write(body, type);
        return;
    }
    auto* device = new TrickleDevice(body, kSlowPieces, kSlowPieceMsec);
    // The device has to be open before the responder starts to read from it. Its first bytes come
    // after one interval, and the whole picture takes at most kSlowPieces intervals.
    device->open(QIODevice::ReadOnly);
    // A sequential device knows only what is available now, so the full length is stated by hand;
    // the client needs it to work out the progress.
    responder.write(device, {{"Content-Type", type},
                             {"Content-Length", QByteArray::number(body.size())}});
}

// The folder is tried before the compiled-in pictures, so a file there takes the place of a demo
// picture of the same name. A file that is absent or cannot be opened leads on to the next path.
// The name is joined to the path as it comes, so callers have to check it first, as picture does.
std::optional<QByteArray> DevHttpService::pictureBytes(const QString& name) const
{
    initDemoPictures();
    for (const QString& path :
         {m_options.picturesFolder.isEmpty() ? QString()
                                             : m_options.picturesFolder + QLatin1Char('/') + name,
          QStringLiteral(":/demo-pictures/") + name}) {
        QFile file(path);
        // Without a folder the first path is the empty string, which is skipped here.
        if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return std::nullopt;
}

void DevHttpService::media(const QString& name, QHttpServerResponder&& responder) const
{
    const std::optional<QByteArray> bytes = m_media ? m_media(name) : std::nullopt;
    if (!bytes) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    // pictureType would report a voice recording as JPEG, so the amr suffix is told apart first.
    const bool voice = QFileInfo(name).suffix().toLower() == QLatin1String("amr");
    responder.write(*bytes, voice ? QByteArrayLiteral("audio/amr") : pictureType(name));
}

QJsonObject DevHttpService::advert(const QHttpServerRequest& request)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    if (!signedPostValid(fields))
        return errorReply(100001, QStringLiteral("签名验证失败"));
    // The addresses are completed when the request arrives, as the port is not yet known when the
    // Options are read.
    return {{QStringLiteral("isOpen"), m_options.adOpen ? 1 : 0},
            {QStringLiteral("url"), ownAddress(m_options.adUrl)},
            {QStringLiteral("imageUrl"), ownAddress(m_options.adImageUrl)}};
}

QHttpServerResponse DevHttpService::downloadPage(const QString& appId) const
{
    for (const App& app : m_options.apps) {
        if (app.appId != appId)
            continue;
        // Escaped here because the name is placed into the markup as it is. The single arg call
        // below fills every "%1" in the text, and an app without a name is called by a general
        // word.
        const QString name = app.name.isEmpty() ? QStringLiteral("应用") : app.name.toHtmlEscaped();
        return QHttpServerResponse(
            QByteArrayLiteral("text/html; charset=utf-8"),
            DevWebPages::html(QStringLiteral("下载%1").arg(name), QString(),
                              QStringLiteral("<h1>%1</h1><p id=\"install\">本机还没有安装"
                                             "“%1”。请在应用商店搜索“%1”安装，装好后回到"
                                             "学习页再点一次即可打开。</p>")
                                  .arg(name)));
    }
    return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
}

QString DevHttpService::ownAddress(const QString& address) const
{
    // A path alone (the fixture cannot know the port) is served here, on this port.
    if (!address.startsWith(QLatin1Char('/')))
        return address;
    // The address goes in last, since arg would otherwise take a "%1" inside it for a place to
    // fill. With port 8080 the path "/a.png" gets the loopback host and ":8080" in front. An empty
    // address or one with its own host has already been returned unchanged.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(address);
}

// Serves both halves of the exchange: with check false it issues the code, with check true it
// compares. m_issuedCode is the only link between the two requests, so a check succeeds only after
// a code has been issued.
QJsonObject DevHttpService::verifyCode(const QHttpServerRequest& request, bool check)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    if (!signedPostValid(fields))
        return errorReply(100001, QStringLiteral("签名验证失败"));
    if (!check) {
        const QString mobile = fields.value(QStringLiteral("mobile"));
        if (mobile.size() != 11)
            return errorReply(300001, QStringLiteral("请输入正确的手机号码"));
        // Every number gets the fixture's code; the check request does not name the number.
        m_issuedCode = m_options.verifyCode;
        return errorReply(0, QString());
    }
    const QString code = fields.value(QStringLiteral("code"));
    // The first test is needed because m_issuedCode is empty until a code is issued, and a missing
    // "code" field would otherwise match it.
    if (m_issuedCode.isEmpty() || code != m_issuedCode)
        return errorReply(300002, QStringLiteral("验证码错误"));
    return errorReply(0, QString());
}

// Answers the authority and the detail request alike, except that detail adds "ipaUrl" on success.
// Status 0 means success here.
QJsonObject DevHttpService::webApp(const QHttpServerRequest& request, bool detail)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    auto reply = [](int status, const QString& text) {
        return QJsonObject{{QStringLiteral("status"), status},
                           {QStringLiteral("error_msg"), text}};
    };
    // The phone number of the authority request is sent outside the signature.
    if (!signatureMatches(fields, {QStringLiteral("userMobile")}))
        return reply(100001, QStringLiteral("签名验证失败"));
    const std::optional<QString> appId =
        QEVHttpEngine::decryptField(fields.value(QStringLiteral("appId")));
    const std::optional<QString> appKey =
        QEVHttpEngine::decryptField(fields.value(QStringLiteral("appKey")));
    // Recorded after the signature test but before the fields are judged: a signed request with
    // unreadable fields counts, with an empty id if that was the unreadable one, while one with a
    // wrong sign does not.
    m_webAppCalls << (detail ? QStringLiteral("detail ") : QStringLiteral("authority "))
                         + appId.value_or(QString());
    // Tests of the client as a process count these in the log.
    std::fprintf(stderr, "web app %s request %d\n", detail ? "detail" : "authority",
                 int(m_webAppCalls.size()));
    if (!appId || !appKey)
        return reply(100002, QStringLiteral("参数错误"));
    for (const App& app : m_options.apps) {
        // Id and key have to match within the same entry; a known id with the key of another app
        // ends as not authorised.
        if (app.appId != *appId || app.appKey != *appKey)
            continue;
        QJsonObject ok = reply(0, QString());
        if (detail)
            ok.insert(QStringLiteral("ipaUrl"), ownAddress(app.ipaUrl));
        return ok;
    }
    return reply(1, QStringLiteral("应用未授权"));
}

// Status 1 is the success here and 0 the failure, the reverse of webApp.
QJsonObject DevHttpService::share(const QHttpServerRequest& request)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    static const QStringList kShareFields{
        QStringLiteral("userId"), QStringLiteral("forumId"), QStringLiteral("content"),
        QStringLiteral("title"),  QStringLiteral("url"),     QStringLiteral("type")};
    bool complete = true;
    // A field has to be present but may be empty.
    for (const QString& key : kShareFields)
        complete = complete && fields.contains(key);
    if (!complete || !signatureMatches(fields))
        return {{QStringLiteral("status"), 0}, {QStringLiteral("msg"), QStringLiteral("签名验证失败")}};
    // Comes after the signature test, so with m_refuseShares set a badly signed request still gets
    // the signature error.
    if (m_refuseShares)
        return {{QStringLiteral("status"), 0}, {QStringLiteral("msg"), QStringLiteral("分享失败")}};
    // Copies just the six named fields, which leaves the sign and any extra field out. The same
    // entry is kept in m_shares and handed to the sink if one is set.
    QJsonObject entry;
    for (const QString& key : kShareFields)
        entry.insert(key, fields.value(key));
    m_shares.append(entry);
    if (m_shareSink)
        m_shareSink(entry);
    return {{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("分享成功")}};
}

QJsonObject DevHttpService::points(const QHttpServerRequest& request)
{
    const Fields fields = DevFormData::fromRequest(request).fields;
    const std::optional<Account> found = account(fields.value(QStringLiteral("user_mobile")));
    // An unknown number is no error: it gets "0" for both values, as does an account whose own
    // values are empty.
    const QString mark = found && !found->markNum.isEmpty() ? found->markNum : QStringLiteral("0");
    const QString old = found && !found->oldScore.isEmpty() ? found->oldScore : QStringLiteral("0");
    return {{QStringLiteral("markNum"), mark}, {QStringLiteral("oldscore"), old}};
}

} // namespace falen::devserver
