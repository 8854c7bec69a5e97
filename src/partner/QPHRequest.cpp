#include "partner/QPHRequest.h"

#include "partner/QPHApiUtil.h"
#include "partner/QPHPacketFields.h"

QString QPHRequest::sid() const
{
    QJsonObject dict;
    dict.insert(QStringLiteral("type"), type);
    qph::putText(dict, "apiVersion", apiVersion);
    qph::putText(dict, "appID", appID);
    qph::putText(dict, "appKey", appKey);
    qph::putText(dict, "appName", appName);
    qph::putText(dict, "qphAppID", qphAppID);
    qph::putText(dict, "desp", desp);
    qph::putText(dict, "requestString", requestString);
    return QPHApiUtil::encrptStringFromDict(dict).value_or(QString());
}

void QPHRequest::setSid(const QString& sid)
{
    *this = QPHRequest();
    const std::optional<QJsonObject> dict = QPHApiUtil::decrptDictFromString(sid);
    if (!dict)
        return;
    type = qph::integerField(*dict, "type");
    apiVersion = qph::textField(*dict, "apiVersion");
    appID = qph::textField(*dict, "appID");
    appKey = qph::textField(*dict, "appKey");
    appName = qph::textField(*dict, "appName");
    qphAppID = qph::textField(*dict, "qphAppID");
    desp = qph::textField(*dict, "desp");
    requestString = qph::textField(*dict, "requestString");
}

QString QPHRequest::description() const
{
    return QStringLiteral("QPHRequest type=%1 apiVersion=%2 appID=%3 appKey=%4 appName=%5 "
                          "qphAppID=%6 desp=%7 requestString=%8")
        .arg(QString::number(type), qph::logText(apiVersion), qph::logText(appID),
             qph::logText(appKey, true), qph::logText(appName), qph::logText(qphAppID),
             qph::logText(desp), qph::logText(requestString));
}
