#include "partner/QPHApiUtil.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVBase64.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QByteArray configBytes(const char* key)
{
    return QByteArray::fromHex(FalenConfig::instance().string(QLatin1String(key)).toLatin1());
}

int alphabetValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '-')
        return 62;
    if (u == '_')
        return 63;
    return -1;
}

// The first `count` bytes of a group of up to four sextets.
void appendGroup(QByteArray& out, const int (&group)[4], int sextets, int count)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 6) | quint32(i < sextets ? group[i] : 0);
    for (int i = 0; i < count; ++i)
        out.append(char((bits >> (16 - 8 * i)) & 0xff));
}

} // namespace

QString QPHApiUtil::apiVersion()
{
    return QStringLiteral("1.1");
}

std::optional<QString> QPHApiUtil::encrptStringFromDict(const QJsonObject& dict)
{
    return encrypt(QJsonDocument(dict).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> QPHApiUtil::decrptDictFromString(const QString& text)
{
    const std::optional<QByteArray> plain = decrypt(text);
    if (!plain)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*plain, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcFalen).noquote() << "decrptDictFromString, error:" << error.errorString();
        return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> QPHApiUtil::encrypt(const QByteArray& data)
{
    const auto cipher = Utils::AES128CBC(true, data, configBytes("companion/aesKey"),
                                         configBytes("companion/aesIv"));
    if (!cipher)
        return std::nullopt;
    return base64Encode(*cipher);
}

std::optional<QByteArray> QPHApiUtil::decrypt(const QString& text)
{
    return Utils::AES128CBC(false, base64decode(text), configBytes("companion/aesKey"),
                            configBytes("companion/aesIv"));
}

QString QPHApiUtil::base64Encode(const QByteArray& data)
{
    return QEVBase64::stringByWebSafeEncodingData(data, true);
}

QByteArray QPHApiUtil::base64decode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    int group[4] = {};
    int collected = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('=')) {
            // One or two sextets make one byte, three make two.
            if (collected > 0)
                appendGroup(out, group, collected, collected == 3 ? 2 : 1);
            return out;
        }
        const int value = alphabetValue(c);
        if (value < 0)
            continue;
        group[collected++] = value;
        if (collected == 4) {
            appendGroup(out, group, 4, 3);
            collected = 0;
        }
    }
    return out;
}
