/*
 * Checks where Utils puts files and what it keeps between calls: cache and database paths,
 * clearing of folders, the device identifier, and the alert sound. The tests work on real files
 * under QEVEnvironment's directories and on shared state, namely the clock, the user defaults and
 * the settings record. Tests that change that shared state reset it at their end, so that those
 * after them do not inherit it.
 */
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/QEVSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString cacheDir()
{
    return QEVEnvironment::cacheDirectory();
}

TEST(UtilsFilesTest, MediaPathsStayPlainFilesInTheCache)
{
    // An address, a bare name and an absolute path with the same last component share one cache
    // file; the folders before it, such as /tmp/x, are dropped.
    const QString viaAddress = Utils::cachePathForMedia(QStringLiteral("http://h/a/b/name.webp"));
    EXPECT_EQ(viaAddress, cacheDir() + QStringLiteral("/name.webp"));
    EXPECT_EQ(Utils::cachePathForMedia(QStringLiteral("name.webp")), viaAddress);
    EXPECT_EQ(Utils::cachePathForMedia(QStringLiteral("/tmp/x/name.webp")), viaAddress);

    // Names that would be the cache itself, its parent or a path of their own become a hashed
    // file name inside the cache.
    const QString unsafe[] = {QString(),
                              QStringLiteral("."),
                              QStringLiteral(".."),
                              QStringLiteral("http://h/pics/"),
                              QStringLiteral("/"),
                              QStringLiteral("a/.."),
                              QStringLiteral("..\\..\\etc"),
                              QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    QStringList seen;
    for (const QString& text : unsafe) {
        const QString path = Utils::cachePathForMedia(text);
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), cacheDir()) << text.toStdString();
        // A path naming the cache folder itself would make a later delete or write hit the folder
        // instead of a file.
        EXPECT_NE(QDir::cleanPath(path), QDir::cleanPath(cacheDir()));
        EXPECT_FALSE(info.fileName().contains(QLatin1Char('\\')));
        EXPECT_NE(info.fileName(), QStringLiteral(".."));
        EXPECT_FALSE(seen.contains(path));
        seen << path;
    }
    // The hashed name is stable, so a later delete finds what an earlier write made.
    EXPECT_EQ(Utils::cachePathForMedia(QStringLiteral("http://h/pics/")),
              Utils::cachePathForMedia(QStringLiteral("http://h/pics/")));

    EXPECT_EQ(Utils::fileNameByPath(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(Utils::fileNameByPath(QStringLiteral("http://h/v/1.amr")), QStringLiteral("1.amr"));
}

TEST(UtilsFilesTest, NewImageNamesAreTheTimeWithSixDecimals)
{
    // 1700000000123 ms is 1700000000.123 s, which six decimals pad to 1700000000.123000.
    QEVClock::setNowForTesting(QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    EXPECT_EQ(Utils::createImagePathForWebP(), cacheDir() + QStringLiteral("/1700000000.123000.webp"));
    EXPECT_EQ(Utils::createImagePathForJPG(), cacheDir() + QStringLiteral("/1700000000.123000.jpg"));
    QEVClock::setNowForTesting(std::nullopt);
}

TEST(UtilsFilesTest, ClearingRemovesTheFoldersWithTheirFiles)
{
    const QString db = Utils::usersFilePath(QStringLiteral("42.sqlite"));
    EXPECT_EQ(QFileInfo(db).absolutePath(), QEVEnvironment::documentsRoot() + QStringLiteral("/Users"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(db).open(QIODevice::WriteOnly);
    QFile(Utils::cachePathForMedia(QStringLiteral("a.jpg"))).open(QIODevice::WriteOnly);
    // Without this check the test for a missing folder below could pass because nothing had been
    // created.
    ASSERT_TRUE(QFile::exists(db));

    Utils::clearAllSqlite();
    EXPECT_FALSE(QFileInfo::exists(QEVEnvironment::documentsRoot() + QStringLiteral("/Users")));
    // Clearing the databases must leave the media cache alone.
    EXPECT_TRUE(QFile::exists(cacheDir() + QStringLiteral("/a.jpg")));
    Utils::clearMediaCache();
    EXPECT_FALSE(QFileInfo::exists(QEVEnvironment::documentsRoot() + QStringLiteral("/Cache")));
    EXPECT_TRUE(QFileInfo::exists(QEVEnvironment::documentsRoot()));
    // Clearing what is not there is harmless, and the folders come back on the next use.
    Utils::clearMediaCache();
    // The inner QFileInfo takes the parent of the path and the outer one looks at it on disk. No
    // file "b" is written, so asking for the path is enough to bring the folder back.
    EXPECT_TRUE(QFileInfo(QFileInfo(Utils::cachePathForMedia(QStringLiteral("b"))).absolutePath())
                    .isDir());
}

TEST(UtilsFilesTest, MissingResourceGivesEmptyPath)
{
    EXPECT_TRUE(Utils::resourceFilePath(QStringLiteral("no-such-resource"), QStringLiteral("png"))
                    .isEmpty());
}

} // namespace

namespace {

TEST(UtilsIdentityTest, DeviceIdentifierIsMadeOnceAndKept)
{
    // Starts without a stored identifier, so the first UUID() call has to make one.
    QEVUserDefaults::resetForTesting();
    const QString id = Utils::UUID();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(Utils::UUID(), id);

    // A new process reads the same value back from the user defaults' file.
    QFile file(QEVUserDefaults::filePath());
    // The bytes are taken out before the reset and written back after it, so the identifier can
    // then come only from the file. Closing `out` flushes them before UUID() reads.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    QEVUserDefaults::resetForTesting();
    QFile out(QEVUserDefaults::filePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(saved);
    out.close();
    EXPECT_EQ(Utils::UUID(), id);

    // This time nothing is written back, so a new identifier is made; that also shows the reset
    // really forgets the old one.
    QEVUserDefaults::resetForTesting();
    EXPECT_NE(Utils::UUID(), id);
    QEVUserDefaults::resetForTesting();
}

} // namespace

namespace {

TEST(UtilsSoundTest, PlaysTheAlertSoundOfTheSettingsRecord)
{
    QEVRecordingPlatform platform;
    // Valid ids run from 0 to kAlertSoundCount - 1. Of these three calls only the one with 2
    // plays; -1 and the count itself are ignored without a sound.
    Utils::playSoundeffectWithSoundId(2);
    Utils::playSoundeffectWithSoundId(-1);
    Utils::playSoundeffectWithSoundId(QEVSystemSounds::kAlertSoundCount);
    QEVSetting::sharedSetting()->setNotifySoundId(1);
    Utils::playSoundeffect();
    // 2 comes from the direct call and 1 from the settings record. The parentheses keep the comma
    // inside the braces from splitting the macro's argument.
    EXPECT_EQ(platform.sounds->played, (QList<int>{2, 1}));
    QEVSetting::resetForTesting();
}

} // namespace
