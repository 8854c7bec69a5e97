#include "partner/QEVWXHandler.h"

#include "foundation/FalenConfig.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVWeChatApi.h"

#include <QDateTime>
#include <QRandomGenerator>

QEVWXHandler& QEVWXHandler::handler()
{
    static QEVWXHandler instance;
    return instance;
}

QString QEVWXHandler::appOrderWithPrePayId(const QString& prepayId)
{
    // Whether WeChat took the request is not reported: its answer arrives as the pay result.
    QEVPlatform::weChat()->sendReq(
        payRequestWithPrePayId(prepayId, QDateTime::currentDateTimeUtc()));
    return QStringLiteral("");
}

QEVWeChatPayRequest QEVWXHandler::payRequestWithPrePayId(const QString& prepayId,
                                                         const QDateTime& now)
{
    const FalenConfig& config = FalenConfig::instance();
    QEVWeChatPayRequest request;
    request.partnerId = config.string(QStringLiteral("wechat/partnerId"));
    request.prepayId = prepayId;
    request.package = QString::fromLatin1(kPackage);
    request.nonceStr = generate32BitRandomString();
    // Whole seconds: a pay request made 12.9 s into 1970 carries 12.
    request.timeStamp = quint32(now.toSecsSinceEpoch());
    const QMap<QString, QString> parameters{
        {QStringLiteral("appid"), config.string(QStringLiteral("wechat/appId"))},
        {QStringLiteral("partnerid"), request.partnerId},
        {QStringLiteral("prepayid"), request.prepayId},
        {QStringLiteral("package"), request.package},
        {QStringLiteral("noncestr"), request.nonceStr},
        {QStringLiteral("timestamp"), QString::number(request.timeStamp)},
    };
    request.sign =
        generateSignWithDictionary(parameters, config.string(QStringLiteral("wechat/apiKey")));
    return request;
}

QString QEVWXHandler::generate32BitRandomString()
{
    // The nonce keeps a pay request from being replayed, so it comes from the secure source.
    QRandomGenerator* random = QRandomGenerator::system();
    QString nonce;
    nonce.reserve(kNonceLength);
    for (int i = 0; i < kNonceLength; ++i) {
        const quint32 kind = random->generate() % 36;
        const quint32 pick = random->generate();
        nonce += kind <= 9 ? QChar(u'0' + pick % 10) : QChar(u'a' + pick % 26);
    }
    return nonce;
}

QString QEVWXHandler::generateSignWithDictionary(const QMap<QString, QString>& parameters,
                                                 const QString& appKey)
{
    // QMap keeps its keys in ascending order of their UTF-16 units, which for these ASCII names
    // is plain string order.
    QString text;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        text += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('&');
    text += QStringLiteral("key=") + appKey;
    return Utils::md5(text).toUpper();
}
