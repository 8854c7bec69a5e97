/*
 * Writes small INI files, loads them into the one FalenConfig instance and reads keys back as
 * section/name. Loading is all or nothing: a file with one bad value or line returns false, fills
 * the error text and leaves earlier values as they were. Keys absent from the file read as
 * defaults, and the web bases default to whatever server/httpBase currently reads. Since the tests
 * share the instance, resetForTesting has to come between loads that must not see each other's
 * values.
 */
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FalenConfigTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Values loaded or set by one test would otherwise be read by the next, as the instance
        // outlives the fixture.
        FalenConfig::resetForTesting();
        // The sink writes through a reference to a list local to the log test, so it must not stay
        // installed once that list is gone.
        QEVLog::setSinkForTesting({});
    }
};

TEST_F(FalenConfigTest, FileOverridesDefaultsAndMissingFileFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[server]\ntcpPort=4321\n[crypto]\nframeKey=abcdefghijklmnop\n");
    // Closing flushes the buffered text, so the load below reads the whole file.
    f.close();

    FalenConfig& config = FalenConfig::instance();
    EXPECT_TRUE(config.loadFromArguments({QStringLiteral("falen"), QStringLiteral("--config"), path}));
    EXPECT_EQ(config.integer(QStringLiteral("server/tcpPort")), 4321);
    EXPECT_EQ(config.string(QStringLiteral("crypto/frameKey")), QStringLiteral("abcdefghijklmnop"));
    // The file has a [server] section but no tcpHost: defaults hold key by key, not section by
    // section.
    EXPECT_EQ(config.string(QStringLiteral("server/tcpHost")), QStringLiteral("127.0.0.1"));

    QString error;
    EXPECT_FALSE(config.loadFile(dir.filePath(QStringLiteral("absent.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Values are read as the exact text written; what the client cannot run with is refused whole,
// with the key named and nothing changed.
TEST_F(FalenConfigTest, ValuesAreReadExactlyOrRefusedByKey)
{
    struct Case {
        const char* ini;
        const char* key;      // the key read back
        const char* expected; // its value, or nullptr when the file is refused
        const char* named;    // what the refusal names
    };
    const Case cases[] = {
        {"[crypto]\nframeKey=Key,With;Comma16\n", "crypto/frameKey", "Key,With;Comma16", nullptr},
        {"[service]\nhotline=abc;def\n", "service/hotline", "abc;def", nullptr},
        {"[service]\nhotline = a, b ,c \n", "service/hotline", "a, b ,c", nullptr},
        {"[crypto]\nframeKey=\"Key,With;Comma16\"\n", "crypto/frameKey", "Key,With;Comma16",
         nullptr},
        {"[service]\nhotline=\" quoted \\\"x\\\" \"\r\n", "service/hotline", " quoted \"x\" ",
         nullptr},
        {"[service]\nhotline=\"half\n", "service/hotline", "\"half", nullptr},
        {"\xef\xbb\xbf; comment\n[General]\nplain=1=2\n", "plain", "1=2", nullptr},
        {"[server]\nmaxFrameBytes=9\n", "server/maxFrameBytes", "9", nullptr},
        {"[crypto]\nframeKey=Key,With;Comma1\n", "crypto/frameKey", nullptr, "crypto/frameKey"},
        {"[crypto]\nframeKey=钥匙abcdefghijklmn\n", "crypto/frameKey", nullptr, "crypto/frameKey"},
        {"[crypto]\nframeKey=a,b\n", "crypto/frameKey", nullptr, "crypto/frameKey"},
        {"[server]\ntcpPort=70000\n", "server/tcpPort", nullptr, "server/tcpPort"},
        {"[server]\ntcpPort=0\n", "server/tcpPort", nullptr, "server/tcpPort"},
        {"[server]\ntcpPort=1103;1104\n", "server/tcpPort", nullptr, "server/tcpPort"},
        {"[server]\nmaxFrameBytes=-1\n", "server/maxFrameBytes", nullptr, "server/maxFrameBytes"},
        {"[server]\nmaxFrameBytes=8\n", "server/maxFrameBytes", nullptr, "server/maxFrameBytes"},
        {"[server]\ntcpHost=10.0.0.1\nno setting here\n", "server/tcpHost", nullptr, "第 3 行"},
        {"[server]\nreconnectDelayMs=250\n", "server/reconnectDelayMs", "250", nullptr},
        {"[server]\nreconnectDelayMs=0\n", "server/reconnectDelayMs", nullptr,
         "server/reconnectDelayMs"},
        {"[server]\nreconnectDelayMs=-1000\n", "server/reconnectDelayMs", nullptr,
         "server/reconnectDelayMs"},
        {"[server]\nreconnectDelayMs=soon\n", "server/reconnectDelayMs", nullptr,
         "server/reconnectDelayMs"},
        // A reconnection delay from a tenth of a second to a day; each refusal says its reason.
        {"[server]\nreconnectDelayMs=100\n", "server/reconnectDelayMs", "100", nullptr},
        {"[server]\nreconnectDelayMs=86400000\n", "server/reconnectDelayMs", "86400000", nullptr},
        {"[server]\nreconnectDelayMs=1\n", "server/reconnectDelayMs", nullptr, "不能小于 100 毫秒"},
        {"[server]\nreconnectDelayMs=86400001\n", "server/reconnectDelayMs", nullptr,
         "不能大于 86400000 毫秒"},
        {"[server]\nreconnectDelayMs=99999999999\n", "server/reconnectDelayMs", nullptr,
         "不能大于 86400000 毫秒"},
        {"[server]\nreplyTimeoutMs=0\n", "server/replyTimeoutMs", nullptr, "server/replyTimeoutMs"},
        {"[chat]\ndeliveryTimeoutMs=-1\n", "chat/deliveryTimeoutMs", nullptr,
         "chat/deliveryTimeoutMs"},
        {"[forum]\nreplyTimeoutMs=99999999999\n", "forum/replyTimeoutMs", nullptr,
         "不能大于 2147483647 毫秒"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Each case starts from the defaults; a value accepted in the case before could otherwise
        // pass for this one's.
        FalenConfig::resetForTesting();
        FalenConfig& config = FalenConfig::instance();
        // Taken before the load, so that a refusal can be shown to leave this value alone.
        const QString before = config.string(QString::fromLatin1(c.key));
        QFile f(path);
        // The path is reused, so without Truncate a shorter text could keep the tail of the longer
        // one before it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        f.close();
        QString error;
        const bool loaded = config.loadFile(path, &error);
        if (c.expected) {
            EXPECT_TRUE(loaded) << qPrintable(error);
            EXPECT_EQ(config.string(QString::fromLatin1(c.key)), QString::fromUtf8(c.expected));
        } else {
            EXPECT_FALSE(loaded);
            // Some cases look for the wording of a limit instead of the key, so rewording those
            // messages breaks them.
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << qPrintable(error);
            // A refused key is secret: the error tells its length, never its text.
            if (QByteArray(c.key) == "crypto/frameKey") {
                EXPECT_FALSE(error.contains(QStringLiteral("abcdefghijklmn"))
                             || error.contains(QStringLiteral("Comma1")))
                    << qPrintable(error);
            }
            EXPECT_EQ(config.string(QString::fromLatin1(c.key)), before);
            // The case with a bad third line has a valid tcpHost on its second; the default here
            // shows that it was not applied either.
            EXPECT_EQ(config.string(QStringLiteral("server/tcpHost")), QStringLiteral("127.0.0.1"));
        }
    }
}

// A web base the file leaves out is the service's HTTP base, so a file that names only the
// server reaches every page; a base the file names is kept as written, right or wrong.
TEST_F(FalenConfigTest, WebBasesLeftOutFollowTheHttpBase)
{
    const char* const bases[] = {"web/portalBase", "web/paymentBase",
                                 "service/passwordResetBase", "server/pointsBase"};
    struct Case {
        const char* ini;
        const char* portal; // web/portalBase read back
        const char* other;  // every other base read back
    };
    // Naming a base is what counts, not its worth: an empty portalBase reads back empty and does
    // not fall back to httpBase. The third case names the portal alone, so the other three bases
    // still follow httpBase.
    const Case cases[] = {
        {"", "http://127.0.0.1:18080", "http://127.0.0.1:18080"},
        {"[server]\nhttpBase=http://10.1.2.3:8088\n", "http://10.1.2.3:8088",
         "http://10.1.2.3:8088"},
        {"[server]\nhttpBase=http://10.1.2.3:8088\n[web]\nportalBase=http://portal:1\n",
         "http://portal:1", "http://10.1.2.3:8088"},
        {"[web]\nportalBase=htp:/wrong\n", "htp:/wrong", "http://127.0.0.1:18080"},
        {"[web]\nportalBase=\n", "", "http://127.0.0.1:18080"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("client.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        FalenConfig::resetForTesting();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        f.close();
        FalenConfig& config = FalenConfig::instance();
        ASSERT_TRUE(config.loadFile(path));
        for (const char* base : bases) {
            const QString key = QString::fromLatin1(base);
            // A base that follows httpBase counts as present although the file has no such line.
            EXPECT_TRUE(config.contains(key)) << base;
            EXPECT_EQ(config.string(key), QString::fromUtf8(key == QLatin1String("web/portalBase")
                                                                ? c.portal
                                                                : c.other))
                << base;
        }
        EXPECT_TRUE(config.describe().contains(QStringLiteral("web/portalBase=")
                                               + QString::fromUtf8(c.portal)));
    }
    // A base set at run time follows the HTTP base no more.
    FalenConfig& config = FalenConfig::instance();
    // The last case named just portalBase, so passwordResetBase is still unset here and picks up
    // the new httpBase without a reload.
    config.set(QStringLiteral("server/httpBase"), QStringLiteral("http://127.0.0.1:5"));
    EXPECT_EQ(config.string(QStringLiteral("service/passwordResetBase")),
              QStringLiteral("http://127.0.0.1:5"));
    config.set(QStringLiteral("service/passwordResetBase"), QStringLiteral("http://reset"));
    config.set(QStringLiteral("server/httpBase"), QStringLiteral("http://127.0.0.1:6"));
    EXPECT_EQ(config.string(QStringLiteral("service/passwordResetBase")),
              QStringLiteral("http://reset"));
}

TEST_F(FalenConfigTest, SecretsNeverReachTheLog)
{
    FalenConfig& config = FalenConfig::instance();
    config.set(QStringLiteral("crypto/frameKey"), QStringLiteral("S3cr3tFrameKey16"));
    config.set(QStringLiteral("partner/appKey"), QStringLiteral("partner-secret-value"));

    QStringList lines;
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) { lines << line; });
    // The secrets stand in the message text with no key beside them, so masking has to go by their
    // configured values.
    qInfo("key is S3cr3tFrameKey16 and partner-secret-value");
    qWarning().noquote() << config.describe();

    // The whole of describe() must arrive as one entry, which lines.at(1) below relies on.
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("S3cr3tFrameKey16"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("partner-secret-value"))) << qPrintable(line);
    }
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("server/tcpHost=127.0.0.1")));
}

} // namespace
