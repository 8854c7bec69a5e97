#include "partner/QPHResponse.h"

#include "partner/QPHApiUtil.h"
#include "partner/QPHPacketFields.h"

QString QPHResponse::sid() const
{
    QJsonObject dict;
    dict.insert(QStringLiteral("type"), type);
    dict.insert(QStringLiteral("errorCode"), errorCode);
    qph::putText(dict, "apiVersion", apiVersion);
    qph::putText(dict, "errorMessage", errorMessage);
    qph::putText(dict, "appID", appID);
    qph::putText(dict, "qphAppID", qphAppID);
    qph::putText(dict, "responseString", responseString);
    return QPHApiUtil::encrptStringFromDict(dict).value_or(QString());
}

void QPHResponse::setSid(const QString& sid)
{
    *this = QPHResponse();
    const std::optional<QJsonObject> dict = QPHApiUtil::decrptDictFromString(sid);
    if (!dict)
        return;
    type = qph::integerField(*dict, "type");
    errorCode = qph::integerField(*dict, "errorCode");
    apiVersion = qph::textField(*dict, "apiVersion");
    errorMessage = qph::textField(*dict, "errorMessage");
    appID = qph::textField(*dict, "appID");
    qphAppID = qph::textField(*dict, "qphAppID");
    responseString = qph::textField(*dict, "responseString");
}

QString QPHResponse::description() const
{
    // The response text carries the user's name and phone code: only its length is shown.
    return QStringLiteral("QPHResponse type=%1 errorCode=%2 apiVersion=%3 errorMessage=%4 "
                          "appID=%5 qphAppID=%6 responseString=%7")
        .arg(QString::number(type), QString::number(errorCode), qph::logText(apiVersion),
             qph::logText(errorMessage), qph::logText(appID), qph::logText(qphAppID),
             qph::logText(responseString, true));
}
