/*
 * Builds the form requests for the API, the points host and the photo-question partner, and sends
 * them through one shared QNetworkAccessManager. A public call assembles its fields, signs them
 * where the service wants it, and hands them to createRequest(); showAndSend() then lets the
 * caller see the request before send() picks GET, multipart or form POST. The outcome reaches the
 * completion handler as the raw body or the error handler as a QEVHttpError, and failures found
 * before sending also arrive through the event loop. Hosts, keys and seeds are read from the
 * configuration at each use.
 */
#include "network/QEVHttpEngine.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "network/MenlioThirdPart.h"
#include "network/QEVHttpRequest.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// Wire constants agreed with the service and the partner.
const QString kApiVersion = QStringLiteral("1.1");
const QString kPartnerBasePath = QStringLiteral("/cooperation_interface");
// The partner takes the picture part with this content type, not a MIME type.
const QString kPartnerImageType = QStringLiteral("jpg");
constexpr int kTransferTimeoutMs = 30000;

// Returns a reference to the owner itself, so client() can fill it and resetForTesting() can empty
// it.
std::unique_ptr<QNetworkAccessManager>& clientStorage()
{
    static std::unique_ptr<QNetworkAccessManager> client;
    return client;
}

QString config(const char* key)
{
    return FalenConfig::instance().string(QString::fromLatin1(key));
}

QString apiHost()
{
    return config("server/httpBase");
}

// Without a points host of its own, the score query goes to the API host.
QString pointsHost()
{
    const QString host = config("server/pointsBase");
    return host.isEmpty() ? apiHost() : host;
}

QString partnerHost()
{
    return config("server/partnerBase") + kPartnerBasePath;
}

// The RC4 routine gives an empty result for an empty text or key, so a missing partner/key yields
// an empty signature and not an error here.
QString partnerSignature(const QString& text)
{
    return MenlioThirdPart::EncryptionRC4_(text, config("partner/key"));
}

// Key and IV of the API's field cipher: the lower-case MD5 texts of the two seeds.
QString aesIv()
{
    // The text itself serves as the IV, so its letter case matters: "AB" and "ab" are different
    // bytes. The same holds for the key.
    return Utils::md5(config("crypto/aesIvSeed")).toLower();
}

QString aesKey()
{
    return Utils::md5(config("crypto/aesKeySeed")).toLower();
}

QUrlQuery formQuery(const QEVHttpEngine::Fields& fields)
{
    QUrlQuery query;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        query.addQueryItem(it.key(), it.value());
    return query;
}

QByteArray formBody(const QEVHttpEngine::Fields& fields)
{
    // Every reserved character of a value is percent-encoded ("+", "&" and "=" included), so
    // what the server reads back is the text that was signed.
    QByteArray body;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!body.isEmpty())
            body += '&';
        // A value "a b+c" becomes "a%20b%2Bc"; an empty value still sends its name, as "ticket=".
        body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return body;
}

// Reports a failure on a later turn of the event loop, so the handler does not run inside the call
// that failed. The code -1 with status 0 marks an error found here, before any network traffic.
// The shared manager is the timer's context: if it is destroyed first, the report is dropped.
void failLater(const QEVHttpEngine::ErrorHandler& error, const QString& message)
{
    if (!error)
        return;
    QTimer::singleShot(0, QEVHttpEngine::client(), [error, message] {
        error(QEVHttpError{-1, 0, message});
    });
}

// The request for serverIP + apiName, or null when that is no http(s) address or the method is
// neither GET nor POST.
std::unique_ptr<QEVHttpRequest> createRequest(const QEVHttpEngine::Fields& fields,
                                              const QString& apiName, const QString& serverIP,
                                              const QString& httpMethod)
{
    // The two parts are joined with no separator, so apiName has to bring its leading slash. With
    // an empty host setting the result is only a path such as "/flapi/ad.do", which has neither
    // scheme nor host and is refused below. QUrl gives the scheme in lower case, but the method is
    // compared as it is, so "get" is refused.
    const QUrl url(serverIP + apiName);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (httpMethod != QLatin1String("GET") && httpMethod != QLatin1String("POST")))
        return nullptr;
    return std::make_unique<QEVHttpRequest>(url, httpMethod, fields);
}

// Takes over the request and passes its ownership to the reply. The raw pointer stays usable after
// release() because the reply, as its parent, deletes it.
void send(std::unique_ptr<QEVHttpRequest> ownedRequest,
          const QEVHttpEngine::CompletionHandler& completion,
          const QEVHttpEngine::ErrorHandler& error)
{
    QEVHttpRequest* request = ownedRequest.get();
    QNetworkAccessManager* client = QEVHttpEngine::client();
    QNetworkRequest networkRequest(request->url());
    // The limit is on silence, not on total time: a slow upload may take longer than 30 seconds as
    // long as bytes keep moving. When it expires the reply is aborted and ends in the error branch
    // below.
    networkRequest.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = nullptr;
    if (request->method() == QLatin1String("GET")) {
        QUrl url = request->url();
        url.setQuery(formQuery(request->fields()));
        // setQuery() replaces a query already present in the address, so for a GET all parameters
        // must come through the fields.
        networkRequest.setUrl(url);
        reply = client->get(networkRequest);
    } else if (request->hasFileParts()) {
        reply = client->post(networkRequest, request->multiPart());
    } else {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                 QStringLiteral("application/x-www-form-urlencoded"));
        reply = client->post(networkRequest, formBody(request->fields()));
    }
    // The request (and with it the multipart body) lives as long as the reply.
    ownedRequest.release()->setParent(reply);
    QObject::connect(reply, &QNetworkReply::uploadProgress, request,
                     &QEVHttpRequest::uploadProgress);
    // Copied out as text because the handler captures by value and logs it later.
    const QString path = request->url().path();
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, path, completion, error] {
        // Deletion waits for the event loop, so the reply can still be read below. The request,
        // its child, goes with it; a pointer kept from the operation block is not valid after
        // that.
        reply->deleteLater();
        // Without an HTTP answer (no connection, a timeout) the attribute is absent and the status
        // becomes 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt also reports HTTP 4xx and 5xx answers as errors, so their bodies do not reach the
        // completion handler.
        if (reply->error() != QNetworkReply::NoError) {
            // Only the path: query strings and bodies may carry personal data.
            qCInfo(lcFalen) << "http" << path << "failed:" << reply->error() << status;
            if (error)
                error(QEVHttpError{int(reply->error()), status,
                                   QEVHttpError::descriptionForNetworkError(reply->error(), status)});
            return;
        }
        if (completion)
            completion(reply->readAll());
    });
}

// Shows the request to `operation` (null when it could not be made), then sends it; one that could
// not be made fails as an invalid address.
void showAndSend(std::unique_ptr<QEVHttpRequest> request,
                 const QEVHttpEngine::OperationBlock& operation,
                 const QEVHttpEngine::CompletionHandler& completion,
                 const QEVHttpEngine::ErrorHandler& error)
{
    // Runs synchronously while nothing has been sent yet, so the caller can attach to the request,
    // for instance for upload progress, before the first byte leaves.
    if (operation)
        operation(request.get());
    if (!request) {
        failLater(error, QStringLiteral("请求地址无效"));
        return;
    }
    send(std::move(request), completion, error);
}

} // namespace

// Creates the manager on first use and returns the same one until resetForTesting(). There is no
// lock, and a QNetworkAccessManager belongs to the thread that created it, so requests have to be
// made from that one thread.
QNetworkAccessManager* QEVHttpEngine::client()
{
    auto& client = clientStorage();
    if (!client)
        client = std::make_unique<QNetworkAccessManager>();
    return client.get();
}

// Destroys the manager and with it the replies it still owns and their requests. Pointers obtained
// from client() earlier are invalid afterwards; the next call creates a new manager.
void QEVHttpEngine::resetForTesting()
{
    clientStorage().reset();
}

void QEVHttpEngine::requestWithParams(const Fields& fields, const QString& apiName,
                                      const QString& serverIP, const QString& httpMethod,
                                      CompletionHandler completion, ErrorHandler error)
{
    // An empty operation block is skipped by showAndSend(), so this overload differs only in
    // showing nothing.
    requestWithParams(fields, apiName, serverIP, httpMethod, OperationBlock(),
                      std::move(completion), std::move(error));
}

void QEVHttpEngine::requestWithParams(const Fields& fields, const QString& apiName,
                                      const QString& serverIP, const QString& httpMethod,
                                      OperationBlock operation, CompletionHandler completion,
                                      ErrorHandler error)
{
    showAndSend(createRequest(fields, apiName, serverIP, httpMethod), operation, completion, error);
}

void QEVHttpEngine::postWithParams(const Fields& fields, const QString& apiName,
                                   CompletionHandler completion, ErrorHandler error)
{
    // The time field is taken at the moment of the call and is covered by the signature, so a
    // repeated request has to come through here again and not reuse old fields.
    requestWithParams(signedPostFields(fields, QEVClock::now()), apiName, apiHost(),
                      QStringLiteral("POST"), std::move(completion), std::move(error));
}

void QEVHttpEngine::loginWithMoblie(const QString& mobile, int role, const QString& password,
                                    CompletionHandler completion, ErrorHandler error)
{
    // Kept as an optional, unlike encryptField(), so that a failed encryption stops the login
    // instead of sending an empty password.
    const std::optional<QString> encrypted =
        Utils::AES256EncryptWithPlainText(password, aesIv(), aesKey());
    if (!encrypted) {
        // Never fall back to sending the password as it is.
        failLater(error, QStringLiteral("登录失败：密码无法加密"));
        return;
    }
    postWithParams({{QStringLiteral("mobile"), mobile},
                    {QStringLiteral("role"), QString::number(role)},
                    {QStringLiteral("password"), *encrypted}},
                   QStringLiteral("/flapi/user/login_parent.do"), std::move(completion),
                   std::move(error));
}

void QEVHttpEngine::getAdWithUserId(qint64 userId, CompletionHandler completion,
                                    ErrorHandler error)
{
    postWithParams({{QStringLiteral("userId"), QString::number(userId)}},
                   QStringLiteral("/flapi/ad.do"), std::move(completion), std::move(error));
}

void QEVHttpEngine::getVerifyCodeWithMoblie(const QString& mobile, CompletionHandler completion,
                                            ErrorHandler error)
{
    // The empty ticket is not left out: it takes part in the signing text and is sent as
    // "ticket=".
    postWithParams({{QStringLiteral("mobile"), mobile}, {QStringLiteral("ticket"), QString()}},
                   QStringLiteral("/user/getVerifyCode.do"), std::move(completion),
                   std::move(error));
}

void QEVHttpEngine::checkVerifyCodeWithCode(const QString& code, CompletionHandler completion,
                                            ErrorHandler error)
{
    postWithParams({{QStringLiteral("code"), code}, {QStringLiteral("ticket"), QString()}},
                   QStringLiteral("/user/checkVerifyCode.do"), std::move(completion),
                   std::move(error));
}

void QEVHttpEngine::authAppWithAppid(const QString& appId, const QString& appKey, qint64 userId,
                                     const QString& province, const QString& userMobile,
                                     CompletionHandler completion, ErrorHandler error)
{
    Fields fields = webAppFields(appId, appKey, userId, province);
    // Added after signing: the signature does not cover the phone number.
    fields.insert(QStringLiteral("userMobile"), userMobile);
    // Goes around postWithParams() because the fields are already signed; that path would add
    // app_key, time and an unencrypted version, and sign once more.
    requestWithParams(fields, QStringLiteral("/flapi/apps/getAuthority.do"), apiHost(),
                      QStringLiteral("POST"), std::move(completion), std::move(error));
}

void QEVHttpEngine::getAppDetailWithAppid(const QString& appId, const QString& appKey,
                                          qint64 userId, const QString& province,
                                          CompletionHandler completion, ErrorHandler error)
{
    requestWithParams(webAppFields(appId, appKey, userId, province),
                      QStringLiteral("/flapi/apps/getAppdetail.do"), apiHost(),
                      QStringLiteral("POST"), std::move(completion), std::move(error));
}

void QEVHttpEngine::shareWithForumIds(const QList<qint64>& forumIds, const QString& content,
                                      const QString& title, const QString& url,
                                      const QString& type, qint64 userId,
                                      CompletionHandler completion, ErrorHandler error)
{
    requestWithParams(shareFields(forumIds, content, title, url, type, userId),
                      QStringLiteral("/flapi/forum") + QStringLiteral("/addpubshare.do"),
                      apiHost(), QStringLiteral("POST"), std::move(completion), std::move(error));
}

void QEVHttpEngine::getMyScoresWithMobile(const QString& mobile, int userRole,
                                          CompletionHandler completion, ErrorHandler error)
{
    // The role is narrowed to one byte, so 257 would be sent as "1". This query carries no
    // signature, time or app_key.
    requestWithParams({{QStringLiteral("user_mobile"), mobile},
                       {QStringLiteral("user_role"), QString::number(quint8(userRole))}},
                      QStringLiteral("/queryMark"), pointsHost(), QStringLiteral("GET"),
                      std::move(completion), std::move(error));
}

void QEVHttpEngine::submitQuestionImageWithUserId(qint64 userId, const QString& imageFile,
                                                  const QString& imageName,
                                                  OperationBlock operation,
                                                  CompletionHandler completion,
                                                  ErrorHandler error)
{
    // One text serves as both the id field and the signed text, so the two cannot differ.
    const QString id = QString::number(userId);
    const Fields fields{{QStringLiteral("co_id"), config("partner/coId")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("submit_key"), partnerSignature(id)},
                        {QStringLiteral("image_name"), imageName},
                        {QStringLiteral("image_description"), QString()}};
    // A null request skips the file part and falls through to showAndSend(), which reports the
    // invalid address. Only a request that exists but cannot take its picture ends in the branch
    // below.
    std::unique_ptr<QEVHttpRequest> request = createRequest(
        fields, QStringLiteral("/submit_question_image_co/"), partnerHost(), QStringLiteral("POST"));
    // A question without its picture would only confuse the partner: nothing is sent then.
    if (request
        && !request->addFilePart(QStringLiteral("pic"), imageFile, QFileInfo(imageFile).fileName(),
                                 kPartnerImageType)) {
        request.reset();
        // Mirrors showAndSend(): the caller sees null exactly once, then gets the error later.
        if (operation)
            operation(nullptr);
        failLater(error, QStringLiteral("图片文件无法读取"));
        return;
    }
    showAndSend(std::move(request), operation, completion, error);
}

void QEVHttpEngine::getImageSearchResultWithUserId(qint64 userId, const QString& imageSearchIds,
                                                   CompletionHandler completion,
                                                   ErrorHandler error)
{
    // Here the signature covers the search ids and travels as get_result_key; the submit and
    // history calls sign the user id as submit_key. Empty ids give an empty signature.
    requestWithParams({{QStringLiteral("co_id"), config("partner/coId")},
                       {QStringLiteral("user_id"), QString::number(userId)},
                       {QStringLiteral("image_search_ids"), imageSearchIds},
                       {QStringLiteral("get_result_key"), partnerSignature(imageSearchIds)}},
                      QStringLiteral("/get_image_search_result_co/"), partnerHost(),
                      QStringLiteral("POST"), std::move(completion), std::move(error));
}

void QEVHttpEngine::getImageSearchHistoryWithLastImageSearchId(qint64 lastImageSearchId,
                                                               qint64 userId,
                                                               CompletionHandler completion,
                                                               ErrorHandler error)
{
    const QString id = QString::number(userId);
    requestWithParams({{QStringLiteral("co_id"), config("partner/coId")},
                       {QStringLiteral("user_id"), id},
                       {QStringLiteral("last_image_search_id"), QString::number(lastImageSearchId)},
                       {QStringLiteral("submit_key"), partnerSignature(id)}},
                      QStringLiteral("/image_search_history_co/"), partnerHost(),
                      QStringLiteral("POST"), std::move(completion), std::move(error));
}

// Joins the fields in the iteration order of Fields, so {a: 1, b: 2} gives "a=1&b=2". Values go in
// raw, not percent-encoded: the escaping in formBody() is undone by the server before it can
// compare. Changing the order or the escaping here changes every signature.
QString QEVHttpEngine::signingText(const Fields& fields)
{
    QString text;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += it.key() + QLatin1Char('=') + it.value();
    }
    return text;
}

// Has to be the last step: a field inserted or changed afterwards is not covered by the signature.
// The text is built from the incoming fields, so the new sign entry is not part of what it signs.
QEVHttpEngine::Fields QEVHttpEngine::withSign(const Fields& fields)
{
    Fields out = fields;
    out.insert(QStringLiteral("sign"), Utils::stringWithQPHEncrypt(signingText(fields)));
    return out;
}

QString QEVHttpEngine::timeText(const QDateTime& now)
{
    // Seconds with six decimals: 1700000000123 ms gives "1700000000.123000".
    return QString::asprintf("%f", double(now.toMSecsSinceEpoch()) / 1000.0);
}

// The moment is a parameter, so for the same settings the same fields and time give the same
// signature.
QEVHttpEngine::Fields QEVHttpEngine::signedPostFields(const Fields& fields, const QDateTime& now)
{
    Fields out = fields;
    out.insert(QStringLiteral("app_key"), config("http/appKey"));
    out.insert(QStringLiteral("version"), kApiVersion);
    out.insert(QStringLiteral("time"), timeText(now));
    return withSign(out);
}

// Values are encrypted first and signed afterwards, so the signature covers the cipher texts, not
// the plain ones. The field names stay readable.
QEVHttpEngine::Fields QEVHttpEngine::webAppFields(const QString& appId, const QString& appKey,
                                                  qint64 userId, const QString& province)
{
    return withSign({{QStringLiteral("appId"), encryptField(appId)},
                     {QStringLiteral("appKey"), encryptField(appKey)},
                     {QStringLiteral("version"), encryptField(kApiVersion)},
                     {QStringLiteral("userId"), encryptField(QString::number(userId))},
                     {QStringLiteral("province"), encryptField(province)}});
}

QEVHttpEngine::Fields QEVHttpEngine::shareFields(const QList<qint64>& forumIds,
                                                 const QString& content, const QString& title,
                                                 const QString& url, const QString& type,
                                                 qint64 userId)
{
    // The ids keep the order of the list: 3 and 5 become "3,5", and an empty list gives an empty
    // forumId.
    QStringList ids;
    for (const qint64 id : forumIds)
        ids << QString::number(id);
    // Absent texts go as empty values: every field is sent and signed.
    return withSign({{QStringLiteral("userId"), QString::number(userId)},
                     {QStringLiteral("forumId"), ids.join(QLatin1Char(','))},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("url"), url},
                     {QStringLiteral("type"), type}});
}

// A failed encryption gives an empty text, so the plain value is not sent in its place; the caller
// cannot tell this from the result alone.
QString QEVHttpEngine::encryptField(const QString& plainText)
{
    return Utils::AES256EncryptWithPlainText(plainText, aesIv(), aesKey()).value_or(QString());
}

std::optional<QString> QEVHttpEngine::decryptField(const QString& cipherText)
{
    // The IV comes before the key. Both are QString, so swapping them would still compile;
    // encryption and decryption must keep the same order.
    return Utils::AES256DecryptWithCiphertext(cipherText, aesIv(), aesKey());
}

// Reads the outcome in two stages: a body that is not a JSON object is refused at once, then
// error_code decides. The city is filled in before that check, so it can be present in a failed
// reply as well.
QEVHttpEngine::LoginReply QEVHttpEngine::parseLoginReply(const QByteArray& body)
{
    LoginReply reply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reply.message = QStringLiteral("登录失败：服务器的回复无法识别");
        return reply;
    }
    const QJsonObject object = document.object();
    reply.city = object.value(QStringLiteral("city")).toString();
    const QJsonValue code = object.value(QStringLiteral("error_code"));
    bool known = false;
    // The code is accepted as a number or as decimal text, so 0 and "0" both mean success. A
    // missing code, null or another type leaves known false.
    if (code.isDouble()) {
        reply.errorCode = qint64(code.toDouble());
        known = true;
    } else if (code.isString()) {
        reply.errorCode = code.toString().toLongLong(&known);
    }
    const QString serverText = object.value(QStringLiteral("error_msg")).toString();
    if (!known) {
        // A failed toLongLong() returns 0, which is the success code, so it is overwritten with
        // -1.
        reply.errorCode = -1;
        reply.message = QStringLiteral("登录失败：服务器的回复无效");
        return reply;
    }
    reply.ok = reply.errorCode == 0;
    if (!reply.ok) {
        // The server's own text is preferred; without one the message shows the number. On success
        // the server's text is ignored.
        reply.message = serverText.isEmpty()
            ? QStringLiteral("登录失败（错误码 %1）").arg(reply.errorCode)
            : serverText;
    }
    return reply;
}
