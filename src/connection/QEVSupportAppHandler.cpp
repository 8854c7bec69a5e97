/*
 * Carries one partner request from arrival to answer. The request is kept in a single pending
 * slot, taken out when it is handled, and, if it asks for the user's identity, put to the service
 * while a timer runs. Once both have come through, the partner's configured id selects the answer,
 * whose text is built from the settings record at that moment. Everything hangs off one lazily
 * made instance, which owns the timers.
 */
#include "connection/QEVSupportAppHandler.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "partner/QPHClientApi.h"
#include "partner/QPHResponse.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <memory>

namespace {

// Hands out the owning pointer by reference, so that handler() can fill it and resetForTesting()
// can empty it. Pointers obtained from handler() dangle after a reset.
std::unique_ptr<QEVSupportAppHandler>& instanceStorage()
{
    static std::unique_ptr<QEVSupportAppHandler> instance;
    return instance;
}

QString configured(const char* key)
{
    return FalenConfig::instance().string(QLatin1String(key));
}

// A one-shot call on the test-drivable clock; the timer dies with the handler.
void after(int msec, QObject* owner, std::function<void()> call)
{
    // The owner is both parent and connection context, so destroying it cancels the call. The
    // timer is released with deleteLater because it is still emitting the signal that runs this
    // lambda.
    auto* timer = new QEVTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QEVTimer::timeout, owner, [timer, call = std::move(call)] {
        timer->deleteLater();
        call();
    });
    timer->start(msec);
}

QString escapedValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString appDisplayName()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

QEVSupportAppHandler* QEVSupportAppHandler::handler()
{
    auto& instance = instanceStorage();
    if (!instance)
        instance.reset(new QEVSupportAppHandler());
    return instance.get();
}

void QEVSupportAppHandler::resetForTesting()
{
    instanceStorage().reset();
}

void QEVSupportAppHandler::retainRequest(const QPHRequest& request,
                                         const std::function<bool()>& ready)
{
    m_pending = request;
    // Without a ready check, or when it says no, the request stays pending until
    // handleQPHRequest() is called. With requests at 0 ms and 600 ms, both ready, the timer at
    // 1000 ms handles the second and the one at 1600 ms finds nothing.
    if (ready && ready())
        after(kHandleDelayMs, this, [this] { handleQPHRequest(); });
}

void QEVSupportAppHandler::handleQPHRequest()
{
    if (!m_pending)
        return;
    // Copied and cleared first, so a later call finds nothing and the lambdas below keep their own
    // copy.
    const QPHRequest request = *m_pending;
    m_pending.reset();
    qCInfo(lcFalen).noquote() << "partner request handled:" << request.description();
    if (request.type == kIdentityRequestType) {
        // The answer needs both the service's consent and the second's wait, in either order.
        struct Answer {
            bool waited = false;
            bool granted = false;
        };
        // Shared by the timer and the reply, which may finish in either order. A grant at 300 ms
        // is only noted and the timer answers at 1000 ms; a grant at 2500 ms answers at once.
        auto answer = std::make_shared<Answer>();
        // The reply may arrive after the handler is gone; the guarded pointer is then null and
        // nothing is sent.
        QPointer<QEVSupportAppHandler> self = this;
        auto answerWhenDue = [self, answer, request] {
            if (self && answer->waited && answer->granted)
                self->sendResponseFromRequest(request);
        };
        after(kAnswerDelayMs, this, [answer, answerWhenDue] {
            answer->waited = true;
            answerWhenDue();
        });
        const QEVSetting* setting = QEVSetting::sharedSetting();
        QEVHttpEngine::authAppWithAppid(
            request.appID.value_or(QString()), request.appKey.value_or(QString()),
            setting->userId(), setting->province(), setting->phoneNumber(),
            [answer, answerWhenDue](const QByteArray& body) {
                answer->granted = authorityGranted(body);
                qCInfo(lcFalen) << (answer->granted
                                        ? "partner request: the service allowed the partner"
                                        : "partner request: the service refused the partner");
                answerWhenDue();
            },
            [](const QEVHttpError&) {
                // The grant stays false, so the partner gets no answer, and the request is already
                // forgotten.
                qCInfo(lcFalen) << "partner request: the service could not be asked";
            });
    }
    Q_EMIT requestHandled(request);
}

void QEVSupportAppHandler::sendResponseFromRequest(const QPHRequest& request)
{
    const QString appId = request.appID.value_or(QString());
    // Without this check an absent id would match a configured id that is empty.
    if (appId.isEmpty())
        return;
    if (appId == configured("companion/demoAppId"))
        sendResponseForDemoRequest(request);
    else if (appId == configured("companion/photoAnswerAppId"))
        sendResponseForMenlioRequest(request);
    else if (appId == configured("companion/quizAppId"))
        sendResponseForVantoquizRequest(request);
}

void QEVSupportAppHandler::sendResponseForDemoRequest(const QPHRequest& request)
{
    sendResponse(request, kDemoAnswerType);
}

void QEVSupportAppHandler::sendResponseForMenlioRequest(const QPHRequest& request)
{
    sendResponse(request, request.type);
}

void QEVSupportAppHandler::sendResponseForVantoquizRequest(const QPHRequest& request)
{
    sendResponse(request, request.type);
}

void QEVSupportAppHandler::sendResponse(const QPHRequest& request, qint64 type)
{
    QPHResponse response;
    response.appID = request.appID;
    response.type = type;
    response.qphAppID = request.qphAppID;
    response.errorCode = 0;
    response.errorMessage = QString();
    response.responseString = replyTextForSignedInUser();
    QPHClientApi::sendResponse(response);
}

QString QEVSupportAppHandler::partnerReplyText(const QString& userName, const QString& mobile,
                                               const QString& appName)
{
    // The three-argument arg() substitutes in one pass, so a user name containing "%2" is kept
    // literally.
    return QStringLiteral("{\"user_name\":\"%1\", \"mobile\":\"%2\", \"xxx_app_name\":\"%3\"}")
        .arg(escapedValue(userName), escapedValue(mobile), escapedValue(appName));
}

QString QEVSupportAppHandler::replyTextForSignedInUser()
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    return partnerReplyText(setting->userName(), phoneCode(setting->phoneNumber()),
                            appDisplayName());
}

QString QEVSupportAppHandler::phoneCode(const QString& phoneNumber)
{
    const QString encrypted = QEVHttpEngine::encryptField(phoneNumber);
    // An empty result is passed on as empty, since hashing it would give a plausible but
    // meaningless code.
    return encrypted.isEmpty() ? QString() : Utils::md5(encrypted).toLower();
}

bool QEVSupportAppHandler::authorityGranted(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonValue status = document.object().value(QStringLiteral("status"));
    // The status may come as text or as a number. Text " 0 " is accepted after trimming, while "",
    // "0.0" and "1" are refused; a missing status fails both checks.
    if (status.isString()) {
        bool ok = false;
        const qint64 value = status.toString().trimmed().toLongLong(&ok);
        return ok && value == 0;
    }
    return status.isDouble() && status.toDouble() == 0;
}
