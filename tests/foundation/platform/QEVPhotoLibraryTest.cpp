/*
 * Runs the photo library and the album saver on real picture files in a temporary folder. The
 * fixture points the setting platform/picturesRoot there before a test and clears it afterwards,
 * together with the fixed clock, because both live longer than the test. The library and the saver
 * meet only through that folder: the second test saves pictures with one and counts them with the
 * other.
 */
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/platform/QEVAlbumSaver.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class QEVPhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A folder inside the temporary one, so a test can also place files next to the library
        // but outside it.
        m_root = m_dir.path() + QStringLiteral("/Pictures");
        QDir().mkpath(m_root);
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), m_root);
    }
    void TearDown() override
    {
        FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"), QString());
        QEVClock::setNowForTesting(std::nullopt);
    }
    // A picture file with a chosen modification time (seconds after a fixed day).
    void picture(const QString& relativePath, int age)
    {
        // The path may climb out of the root with "..", and missing folders are made on the way. A
        // failed ASSERT in this helper leaves the helper alone; the calling test goes on.
        const QString path = m_root + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(path, "PNG"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set after the image is saved, since writing would renew the time, and on an open file,
        // as setFileTime requires. A larger age means a newer picture: 20 is ten seconds after 10.
        file.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(age),
                         QFileDevice::FileModificationTime);
    }
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(QEVPhotoLibraryTest, AlbumsAreTheFolderAndItsPictureFolders)
{
    // The newer picture is written first and also comes first by name, so "old.png" can lead the
    // album only if pictures are sorted by time, oldest first.
    picture(QStringLiteral("new.png"), 20);
    picture(QStringLiteral("old.png"), 10);
    picture(QStringLiteral("班级活动/a.png"), 5);
    picture(QStringLiteral("Screenshots/s.png"), 1);
    // Neither a folder without pictures nor a text file may show up as an album or a picture.
    QDir().mkpath(m_root + QStringLiteral("/Empty"));
    QFile notes(m_root + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // A linked folder is not an album: albums never lead outside the pictures folder.
    QTemporaryDir outside;
    // Lands in m_dir, the folder that the link below points to. Without a picture there, "Linked"
    // could be left out merely for being empty.
    picture(QStringLiteral("../outside.png"), 1);
    ASSERT_TRUE(QFile::link(m_dir.path(), m_root + QStringLiteral("/Linked")));

    const auto library = QEVPlatform::photoLibrary();
    EXPECT_TRUE(library->isSourceAvailable());
    const QList<QEVPhotoAlbum> albums = library->albums();
    QStringList titles;
    for (const QEVPhotoAlbum& album : albums)
        titles << album.title;
    // The folder itself under the library's name of it ("图片"), the folders in it as named.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("图片"), QStringLiteral("Screenshots"),
                                   QStringLiteral("班级活动")}));
    // ASSERT, because the next lines index the list.
    ASSERT_EQ(albums[0].imagePaths.size(), 2);
    EXPECT_TRUE(albums[0].imagePaths[0].endsWith(QStringLiteral("/old.png")));
    EXPECT_TRUE(albums[0].imagePaths[1].endsWith(QStringLiteral("/new.png")));

    // The library object made earlier is kept on purpose: it has to follow the changed setting
    // instead of remembering its first folder.
    FalenConfig::instance().set(QStringLiteral("platform/picturesRoot"),
                                m_dir.path() + QStringLiteral("/missing"));
    // No folder is an empty library, not a missing one.
    EXPECT_TRUE(library->isSourceAvailable());
    EXPECT_TRUE(library->albums().isEmpty());
}

TEST_F(QEVPhotoLibraryTest, SavedPicturesLandInTheLibraryUnderDistinctNames)
{
    // With the clock standing still, both saves fall in the same millisecond and want the same
    // name, built from date, time and milliseconds. The second has to pick another one instead of
    // overwriting the first.
    QEVClock::setNowForTesting(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 5, 123)));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    const auto saver = QEVPlatform::albumSaver();
    const QString first = saver->saveImage(image);
    const QString second = saver->saveImage(image);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("IMG_20260302_093005_123.jpg"));
    EXPECT_NE(first, second);
    EXPECT_EQ(QImageReader(second).size(), QSize(8, 6));
    // value(0) gives an empty album when there is none, so a failure is reported without an index
    // out of range.
    EXPECT_EQ(QEVPlatform::photoLibrary()->albums().value(0).imagePaths.size(), 2);

    QString error;
    // A null image is refused with an empty path, and the reason goes into the error string.
    EXPECT_TRUE(saver->saveImage(QImage(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
