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
        FalenConfig::resetForTesting();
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
    f.close();

    FalenConfig& config = FalenConfig::instance();
    EXPECT_TRUE(config.loadFromArguments({QStringLiteral("falen"), QStringLiteral("--config"), path}));
    EXPECT_EQ(config.integer(QStringLiteral("server/tcpPort")), 4321);
    EXPECT_EQ(config.string(QStringLiteral("crypto/frameKey")), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(config.string(QStringLiteral("server/tcpHost")), QStringLiteral("127.0.0.1"));

    QString error;
    EXPECT_FALSE(config.loadFile(dir.filePath(QStringLiteral("absent.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FalenConfigTest, SecretsNeverReachTheLog)
{
    FalenConfig& config = FalenConfig::instance();
    config.set(QStringLiteral("crypto/frameKey"), QStringLiteral("S3cr3tFrameKey16"));
    config.set(QStringLiteral("partner/appKey"), QStringLiteral("partner-secret-value"));

    QStringList lines;
    QEVLog::setSinkForTesting([&](QtMsgType, const QString& line) { lines << line; });
    qInfo("key is S3cr3tFrameKey16 and partner-secret-value");
    qWarning().noquote() << config.describe();

    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("S3cr3tFrameKey16"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("partner-secret-value"))) << qPrintable(line);
    }
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("server/tcpHost=127.0.0.1")));
}

} // namespace
