#include "foundation/FalenConfig.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct Default {
    const char* key;
    const char* value;
    bool secret;
    // A key whose value this one takes while nothing sets it: a web base of the same service
    // follows its HTTP base, so a file that names only the server reaches every page.
    const char* follows = nullptr;
};

// Development defaults; they match tools/devserver so a fresh checkout runs against it. A real
// deployment sets every one of these in its INI file.
constexpr Default kDefaults[] = {
    {"server/tcpHost", "127.0.0.1", false},
    {"server/tcpPort", "1103", false},
    {"server/httpBase", "http://127.0.0.1:18080", false},
    {"server/partnerBase", "http://127.0.0.1:18081", false},
    {"server/maxFrameBytes", "16777216", false},
    // How long closing the connection (sign-out) may wait for queued packets to be written.
    {"server/logoutFlushMs", "1000", false},
    // Wait before a new connection attempt after the connection was lost.
    {"server/reconnectDelayMs", "1000", false},
    // How long a step of the synchronisation after a sign-in (the address book, the cloud
    // conversations, the class boards) waits for its reply before the progress screen says it
    // failed and offers to try again.
    {"server/syncStepTimeoutMs", "30000", false},
    // How long a screen waits for the reply to what it asked (a page, a change it sends) before
    // it says "网络请求超时" and gives the request up.
    {"server/requestTimeoutMs", "30000", false},
    // How long a sent message waits for the server's acceptance before it shows as not sent.
    {"chat/deliveryTimeoutMs", "60000", false},
    // The 16-character key of the connection's frames, also the key that signs HTTP requests.
    {"crypto/frameKey", "FalenDevFrameKey", true},
    // 32 hex digits, key and IV at once: the password column of the settings record and the
    // user token of the web-app pages.
    {"crypto/tokenKey", "fc75518cdf489814190497ac36fce675", true},
    // Seeds of the HTTP API's AES fields: the IV text is the lower-case MD5 hex of the 40-digit
    // seed, the key text that of the 32-digit seed.
    {"crypto/aesIvSeed", "4e6a1389374ebacd483651a2b709deced7753cb7", true},
    {"crypto/aesKeySeed", "c6e6d8b9c809c2642e8cc53d5c4112a5", true},
    // Host of the points query; like every base below that is left out, it is the HTTP base.
    {"server/pointsBase", nullptr, false, "server/httpBase"},
    // The 27-character application key of the signed HTTP requests.
    {"http/appKey", "FalenDevAppKey+0123456789ab", true},
    // The photo-question partner's client id and its 16-character RC4 signing key.
    {"partner/coId", "velkanor", false},
    {"partner/key", "Pk7w2QeR9tXb4Lm1", true},
    // Usage analytics' application key: 24 lower-case hex digits.
    {"analytics/appKey", "5f1a0c3e9b7d2468ace13579", true},
    // WeChat's application id: "wx" and 16 lower-case hex digits.
    {"wechat/appId", "wx0f1e2d3c4b5a6978", false},
    // The WeChat merchant behind app payments: its partner id (a 10-digit merchant number, "@"
    // and the same number again) and its 32-character API key, which signs every pay request.
    {"wechat/partnerId", "1234567890@1234567890", true},
    {"wechat/apiKey", "FalenDevWeChatPayKey0123456789ab", true},
    // The companion service shared with the partner apps on the phone: the AES-128 key and IV of
    // its packets (the 16 raw bytes, as 32 hex digits each) and the ids of the three partner
    // apps that may ask who is signed in, which are their URL schemes too.
    {"companion/aesKey", "7ba984a9a80914768084cf90748d26ed", true},
    {"companion/aesIv", "c07f8324cf88dc3e17593563d36b1a6f", true},
    {"companion/demoAppId", "qphfalendemo0001", true},
    {"companion/photoAnswerAppId", "qphfalenphoto001", true},
    {"companion/quizAppId", "qphfalenquiz0001", true},
    // Folder whose sub-folders are the photo albums; empty: the user's pictures folder.
    {"platform/picturesRoot", "", false},
    // Whether this device places phone calls; "false" turns the profiles' call action into a
    // note that it cannot.
    {"platform/canCall", "true", false},
    // The service operator's pages host (the password-reset page) and its customer hotline.
    {"service/passwordResetBase", nullptr, false, "server/httpBase"},
    {"service/hotline", "400-000-1234", false},
    // The web portal: the learning and discovery portals, the points pages and the password
    // change page.
    {"web/portalBase", nullptr, false, "server/httpBase"},
    // The payment host: the paid web applications' in-app pay requests and their return page.
    {"web/paymentBase", nullptr, false, "server/httpBase"},
    // An account the sign-in screen submits by itself when the client starts without one (the
    // run script's demo parent); empty: the user types.
    {"demo/phone", "", false},
    {"demo/password", "", true},
};

// Waits and delays in milliseconds, each above 0 when set; the keys without a default above have
// their compiled ones where they are read.
constexpr const char* kPositiveMsKeys[] = {
    "server/reconnectDelayMs", "server/replyTimeoutMs", "server/syncStepTimeoutMs",
    "server/logoutFlushMs",    "chat/deliveryTimeoutMs", "forum/replyTimeoutMs",
    "store/openAlertMs",       "server/unansweredRestartMs", "server/requestTimeoutMs",
};

// Keys whose values are secret even when they come from a file only.
bool keyLooksSecret(const QString& key)
{
    const QString k = key.toLower();
    return k.startsWith(QLatin1String("crypto/")) || k.contains(QLatin1String("key"))
        || k.contains(QLatin1String("secret")) || k.contains(QLatin1String("seed"))
        || k.contains(QLatin1String("password")) || k.contains(QLatin1String("token"));
}

const Default* findDefault(const QString& key)
{
    for (const Default& d : kDefaults) {
        if (key == QLatin1String(d.key))
            return &d;
    }
    return nullptr;
}

std::unique_ptr<FalenConfig>& storage()
{
    static std::unique_ptr<FalenConfig> config;
    return config;
}

} // namespace

FalenConfig::FalenConfig()
{
    for (const Default& d : kDefaults) {
        if (!d.follows)
            m_values.insert(QString::fromLatin1(d.key), QString::fromUtf8(d.value));
    }
}

FalenConfig& FalenConfig::instance()
{
    auto& config = storage();
    if (!config)
        config.reset(new FalenConfig());
    return *config;
}

void FalenConfig::resetForTesting()
{
    storage().reset(new FalenConfig());
}

bool FalenConfig::loadFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("配置文件无法读取: %1").arg(path));
    const std::optional<QHash<QString, QString>> read = parseIni(file.readAll(), path, error);
    if (!read)
        return false;
    // The file is checked over what it overrides, and applies whole or not at all.
    QHash<QString, QString> merged = m_values;
    merged.insert(*read);
    if (const QString why = invalidValue(merged); !why.isEmpty())
        return fail(QStringLiteral("配置文件 %1: %2").arg(path, why));
    m_values = std::move(merged);
    return true;
}

std::optional<QHash<QString, QString>> FalenConfig::parseIni(const QByteArray& bytes,
                                                             const QString& path, QString* error)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QHash<QString, QString> values;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            // Keys of the general section have no prefix, as other INI readers write them.
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = equals > 0 ? line.left(equals).trimmed() : QString();
        if (key.isEmpty()) {
            if (error)
                *error = QStringLiteral("配置文件格式错误: %1 第 %2 行").arg(path).arg(i + 1);
            return std::nullopt;
        }
        values.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key,
                      iniValue(line.mid(equals + 1).trimmed()));
    }
    return values;
}

QString FalenConfig::iniValue(const QString& raw)
{
    // A value is its text exactly: "," and ";" are characters like any other. Double quotes
    // around the whole value keep blanks at its ends; inside them \" and \\ stand for " and \.
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"')))
        return raw;
    QString out;
    const QString inner = raw.mid(1, raw.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == QLatin1Char('\\') && i + 1 < inner.size()
            && (inner.at(i + 1) == QLatin1Char('"') || inner.at(i + 1) == QLatin1Char('\\'))) {
            out += inner.at(++i);
            continue;
        }
        out += c;
    }
    return out;
}

QString FalenConfig::invalidValue(const QHash<QString, QString>& values)
{
    const QString frameKey = QStringLiteral("crypto/frameKey");
    const qsizetype keyBytes = values.value(frameKey).toUtf8().size();
    if (keyBytes != kFrameKeyBytes) {
        // The key itself is secret; its length is all the error tells.
        return QStringLiteral("%1 必须是 %2 个字节，现为 %3 个")
            .arg(frameKey)
            .arg(kFrameKeyBytes)
            .arg(keyBytes);
    }
    const QString port = QStringLiteral("server/tcpPort");
    bool ok = false;
    const qint64 portValue = values.value(port).toLongLong(&ok, 0);
    if (!ok || portValue < 1 || portValue > 65535)
        return QStringLiteral("%1 必须是 1 到 65535 之间的端口号，现为 \"%2\"")
            .arg(port, values.value(port));
    const QString cap = QStringLiteral("server/maxFrameBytes");
    const qint64 capValue = values.value(cap).toLongLong(&ok, 0);
    if (!ok || capValue < kMinFrameBytes)
        return QStringLiteral("%1 不能小于最小的帧 (%2 字节)，现为 \"%3\"")
            .arg(cap)
            .arg(kMinFrameBytes)
            .arg(values.value(cap));
    // Waits and delays: at zero or below a reconnection would follow at once, for ever, and a
    // wait would end before it began; past what a timer can count, it would never end.
    for (const char* name : kPositiveMsKeys) {
        const QString key = QString::fromLatin1(name);
        if (!values.contains(key))
            continue;
        const qint64 ms = values.value(key).toLongLong(&ok, 0);
        if (!ok || ms <= 0)
            return QStringLiteral("%1 必须是大于 0 的毫秒数，现为 \"%2\"").arg(key, values.value(key));
        const bool isReconnect = key == QLatin1String("server/reconnectDelayMs");
        // A reconnection a few milliseconds after a failed one spins against a server that is
        // down; one a day later is no reconnection.
        if (isReconnect && ms < kMinReconnectDelayMs)
            return QStringLiteral("%1 不能小于 %2 毫秒，现为 \"%3\"")
                .arg(key)
                .arg(kMinReconnectDelayMs)
                .arg(values.value(key));
        const qint64 most = isReconnect ? kMaxReconnectDelayMs : std::numeric_limits<int>::max();
        if (ms > most)
            return QStringLiteral("%1 不能大于 %2 毫秒，现为 \"%3\"")
                .arg(key)
                .arg(most)
                .arg(values.value(key));
    }
    return {};
}

bool FalenConfig::loadFromArguments(const QStringList& args, QString* error)
{
    QString path;
    const qsizetype at = args.indexOf(QStringLiteral("--config"));
    if (at >= 0 && at + 1 < args.size())
        path = args.at(at + 1);
    else
        path = qEnvironmentVariable("FALEN_CONFIG");
    if (path.isEmpty())
        return true;
    return loadFile(path, error);
}

QString FalenConfig::string(const QString& key) const
{
    if (const auto it = m_values.constFind(key); it != m_values.cend())
        return *it;
    const Default* d = findDefault(key);
    return d && d->follows ? string(QString::fromLatin1(d->follows)) : QString();
}

int FalenConfig::integer(const QString& key, int fallback) const
{
    bool ok = false;
    const int v = string(key).toInt(&ok, 0);
    return ok ? v : fallback;
}

qint64 FalenConfig::integer64(const QString& key, qint64 fallback) const
{
    bool ok = false;
    const qint64 v = string(key).toLongLong(&ok, 0);
    return ok ? v : fallback;
}

QByteArray FalenConfig::bytes(const QString& key) const
{
    return string(key).toUtf8();
}

bool FalenConfig::contains(const QString& key) const
{
    return m_values.contains(key) || findDefault(key);
}

void FalenConfig::set(const QString& key, const QString& value)
{
    m_values.insert(key, value);
}

bool FalenConfig::isSecret(const QString& key) const
{
    const Default* d = findDefault(key);
    return (d && d->secret) || keyLooksSecret(key);
}

QStringList FalenConfig::secretValues() const
{
    QStringList out;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (isSecret(it.key()) && !it.value().isEmpty())
            out << it.value();
    }
    // Longest first so a secret that contains another is masked whole.
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return out;
}

QString FalenConfig::describe() const
{
    QStringList keys = m_values.keys();
    for (const Default& d : kDefaults) {
        if (d.follows && !m_values.contains(QString::fromLatin1(d.key)))
            keys << QString::fromLatin1(d.key);
    }
    keys.sort();
    QStringList lines;
    for (const QString& key : keys)
        lines << key + QLatin1Char('=') + (isSecret(key) ? QStringLiteral("***") : string(key));
    return lines.join(QLatin1Char('\n'));
}
