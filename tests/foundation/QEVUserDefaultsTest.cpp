#include "foundation/QEVUserDefaults.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class QEVUserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { QEVUserDefaults::resetForTesting(); }
    void TearDown() override { QEVUserDefaults::resetForTesting(); }
    static QEVUserDefaults& defaults() { return QEVUserDefaults::standardUserDefaults(); }
    // Makes the store read its file again, as a new process would.
    static void reload()
    {
        const QString path = QEVUserDefaults::filePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QEVUserDefaults::resetForTesting();
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
};

TEST_F(QEVUserDefaultsTest, KeepsTheThreeKeysAcrossRestarts)
{
    EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kVersionKey), QString());
    EXPECT_FALSE(defaults().hasValueForKey(QEVUserDefaults::kUUIDKey));
    EXPECT_TRUE(defaults().setObject(QStringLiteral("1.0.0"), QEVUserDefaults::kVersionKey));
    EXPECT_TRUE(defaults().setObject(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"),
                                     QEVUserDefaults::kUUIDKey));
    EXPECT_TRUE(defaults().setObject(QStringLiteral("20260302"), QEVUserDefaults::kLastOpenAdDateKey));
    EXPECT_FALSE(defaults().setObject(QStringLiteral("x"), QStringLiteral("password")));

    reload();
    EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kVersionKey), QStringLiteral("1.0.0"));
    EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kLastOpenAdDateKey), QStringLiteral("20260302"));
    EXPECT_FALSE(defaults().hasValueForKey(QStringLiteral("password")));

    EXPECT_TRUE(defaults().removeObjectForKey(QEVUserDefaults::kVersionKey));
    reload();
    EXPECT_FALSE(defaults().hasValueForKey(QEVUserDefaults::kVersionKey));
    EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kUUIDKey).size(), 32);
}

TEST_F(QEVUserDefaultsTest, UnreadableFileReadsAsEmptyAndIsReplacedOnWrite)
{
    for (const QByteArray& junk : {QByteArray("{not json"), QByteArray("[1,2]"),
                                   QByteArray(R"({"version": 7, "UUID": ["x"]})")}) {
        QEVUserDefaults::resetForTesting();
        QFile file(QEVUserDefaults::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
        file.close();
        EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kVersionKey), QString()) << junk.data();
        EXPECT_TRUE(defaults().setObject(QStringLiteral("2.0"), QEVUserDefaults::kVersionKey));
        reload();
        EXPECT_EQ(defaults().stringForKey(QEVUserDefaults::kVersionKey), QStringLiteral("2.0"));
    }
}

TEST_F(QEVUserDefaultsTest, TheFileIsTheUsersAloneWhateverTheFileMask)
{
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const mode_t previousMask = ::umask(022);
    EXPECT_TRUE(defaults().setObject(QStringLiteral("1.0.0"), QEVUserDefaults::kVersionKey));
    EXPECT_EQ(QFile::permissions(QEVUserDefaults::filePath()) & 0x7077, kOwnerOnly);
    // A file an earlier version left readable by others is tightened when next written.
    QFile::setPermissions(QEVUserDefaults::filePath(), kOwnerOnly | QFileDevice::ReadGroup
                                                           | QFileDevice::ReadOther);
    EXPECT_TRUE(defaults().setObject(QStringLiteral("2.0.0"), QEVUserDefaults::kVersionKey));
    EXPECT_EQ(QFile::permissions(QEVUserDefaults::filePath()) & 0x7077, kOwnerOnly);
    ::umask(previousMask);
}

} // namespace
