#include "foundation/QEVPictureHeader.h"
#include "foundation/Utils.h"
#include "support/DamagedPictures.h"
#include "support/PhonePictures.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <webp/decode.h>

#include <chrono>
#include <cstdlib>

namespace {

TEST(UtilsImageTest, WebPAtQuality75DecodesToTheSameSize)
{
    QImage image(37, 21, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    image.setPixelColor(3, 4, QColor(255, 0, 0, 128));
    const auto data = Utils::dataInWebPWithImage(image);
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->startsWith("RIFF"));
    EXPECT_EQ(data->mid(8, 4), QByteArray("WEBP"));
    int width = 0;
    int height = 0;
    ASSERT_TRUE(WebPGetInfo(reinterpret_cast<const uint8_t*>(data->constData()),
                            size_t(data->size()), &width, &height));
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 21);

    // Other pixel formats (indexed, 16-bit) are encoded too.
    EXPECT_TRUE(Utils::dataInWebPWithImage(image.convertToFormat(QImage::Format_RGB16)));
    EXPECT_EQ(Utils::dataInWebPWithImage(QImage()), std::nullopt);
    EXPECT_EQ(Utils::dataInWebPWithImage(QImage(0, 5, QImage::Format_ARGB32)), std::nullopt);
}

TEST(UtilsImageTest, PicturesAreReadByTheirBytes)
{
    QImage image(9, 7, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 220));
    const auto encoded = [&image](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const struct {
        QByteArray bytes;
        bool readable;
    } cases[] = {
        {*Utils::dataInWebPWithImage(image), true},
        {encoded("PNG"), true},
        {encoded("JPG"), true},
        {encoded("BMP"), true},
        {QByteArray("not a picture"), false},
        {QByteArray(), false},
        {encoded("PNG").left(40), false},           // cut off
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 "), false}, // a WebP header and nothing more
        {QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>"), false},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> read = Utils::imageWithData(c.bytes);
        EXPECT_EQ(read.has_value(), c.readable) << c.bytes.left(12).toHex().constData();
        if (read) {
            EXPECT_EQ(read->size(), QSize(9, 7));
        }
    }
    // A picture larger than the limit is refused before it is decoded.
    const QImage huge(Utils::kMaxImageSide + 1, 1, QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    EXPECT_FALSE(Utils::imageWithData(bytes).has_value());
}

TEST(UtilsImageTest, DamagedContainersAndOversizedPicturesAreRefusedBeforeDecoding)
{
    namespace pictures = falen::test::pictures;
    for (const pictures::Case& c : pictures::wholePictures()) {
        const std::optional<QEVPictureHeader> header = QEVPictureHeader::read(c.bytes);
        ASSERT_TRUE(header.has_value()) << c.name;
        const std::optional<QImage> image = Utils::imageWithData(c.bytes);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->size(), header->size) << c.name;
    }
    // Damaged: refused by the check alone, or (a declared size beyond the limits) by the size
    // it declares. The benchmark measures what each costs.
    for (const pictures::Case& c : pictures::damagedPictures()) {
        const std::optional<QEVPictureHeader> header = QEVPictureHeader::read(c.bytes);
        EXPECT_TRUE(!header || !Utils::isDecodableSize(header->size)) << c.name;
        EXPECT_FALSE(Utils::imageWithData(c.bytes).has_value()) << c.name;
    }
    EXPECT_EQ(pictures::pngWithTextLength(0xA4000025u).size(), 293);

    const struct {
        QSize size;
        bool decodable;
    } sizes[] = {
        {{6000, 4000}, true},   {{4000, 6000}, true}, {{6001, 10}, false},
        {{5000, 5000}, false},  {{0, 10}, false},     {{1, 1}, true},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(Utils::isDecodableSize(c.size), c.decodable) << c.size.width() << "x" << c.size.height();
}

// Each scan of a progressive JPEG is a pass over the whole picture. A file whose last scan
// repeats past what encoders write is refused by the check of its bytes, before any decoding;
// one within the cap decodes; and a decode under way stops at its deadline.
TEST(UtilsImageTest, ScanBombsAreRefusedAndADecodeStopsAtItsDeadline)
{
    namespace pictures = falen::test::pictures;
    const QByteArray progressive = pictures::progressiveJpeg();
    ASSERT_GT(pictures::jpegScans(progressive), 1);
    const QByteArray most = pictures::withScans(progressive, QEVPictureHeader::kMaxJpegScans);
    ASSERT_EQ(pictures::jpegScans(most), QEVPictureHeader::kMaxJpegScans);
    const std::optional<QImage> read = Utils::imageWithData(most);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), QSize(64, 48));
    for (const int scans : {QEVPictureHeader::kMaxJpegScans + 1, 5000}) {
        const QByteArray bomb = pictures::withScans(progressive, scans);
        EXPECT_FALSE(QEVPictureHeader::read(bomb).has_value()) << scans;
        EXPECT_FALSE(Utils::imageWithData(bomb).has_value()) << scans;
    }

    const QByteArray large = pictures::withScans(pictures::progressiveJpeg({1200, 900}),
                                                 QEVPictureHeader::kMaxJpegScans);
    EXPECT_FALSE(Utils::imageWithData(
                     large, 0, QEVThreadCpuDeadline::forCurrentThread(std::chrono::milliseconds(0)))
                     .has_value());
    EXPECT_TRUE(Utils::imageWithData(large, 0, QEVThreadCpuDeadline()));
}

// A progressive picture whose scans cost more than their budget shows what the scans read make
// of it: with no budget at all, its first scan, the whole picture in its colours without its
// detail.
TEST(UtilsImageTest, AProgressiveJpegShowsAsFarAsItsBudgetReadIt)
{
    namespace pictures = falen::test::pictures;
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // Gradients under fine squares of brightness, finer than a block.
            const int square = (x / 4 + y / 4) % 2 ? 50 : -50;
            picture.setPixel(x, y, qRgb(60 + x * 140 / 640 + square, 60 + y * 140 / 480 + square,
                                        130 + square));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(picture));
    ASSERT_GT(pictures::jpegScans(bytes), 1);

    const std::optional<QImage> whole = Utils::imageWithData(bytes);
    const std::optional<QImage> first =
        Utils::imageWithData(bytes, 0, {}, std::chrono::milliseconds(0));
    ASSERT_TRUE(whole && first);
    ASSERT_EQ(first->size(), picture.size());
    const auto difference = [&picture](const QImage& read) {
        qint64 total = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb a = picture.pixel(x, y);
                const QRgb b = read.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                         + std::abs(qBlue(a) - qBlue(b));
            }
        return double(total) / (3.0 * picture.width() * picture.height());
    };
    // The gradients are there from the first scan; the fine squares come with the refinements.
    EXPECT_LT(difference(*whole), 8);
    EXPECT_GT(difference(*first), difference(*whole) + 20);
    EXPECT_LT(difference(*first), 60);
    EXPECT_NEAR(qRed(first->pixel(600, 20)), 60 + 600 * 140 / 640, 16);
    EXPECT_NEAR(qGreen(first->pixel(20, 440)), 60 + 440 * 140 / 480, 16);
}

// A picture larger than the side asked for comes at that side, of whatever format and kind.
TEST(UtilsImageTest, LargePicturesAreReadAtTheSideAskedFor)
{
    namespace pictures = falen::test::pictures;
    // Two halves of two colours, 600 × 400.
    QImage halves(600, 400, QImage::Format_RGB32);
    halves.fill(QColor(200, 40, 90));
    for (int y = 0; y < 400; ++y)
        for (int x = 300; x < 600; ++x)
            halves.setPixelColor(x, y, QColor(30, 160, 220));
    const QImage grey = halves.convertToFormat(QImage::Format_Grayscale8);
    const struct {
        const char* name;
        QByteArray bytes;
        const QImage& source;
    } cases[] = {
        {"jpeg", pictures::encoded(halves, "JPEG"), halves},
        {"grey jpeg", pictures::encoded(grey, "JPEG"), grey},
        {"webp", *Utils::dataInWebPWithImage(halves), halves},
        {"lossless webp", pictures::losslessWebP(halves), halves},
        {"png", pictures::encoded(halves, "PNG"), halves},
        {"gif", pictures::gifOf(halves), halves},
        {"interlaced gif", pictures::gifOf(halves, true), halves},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> image = Utils::imageWithData(c.bytes, 200);
        ASSERT_TRUE(image.has_value()) << c.name;
        EXPECT_EQ(image->size(), QSize(200, 133)) << c.name;
        for (const int x : {50, 150}) {
            const QColor shown = image->pixelColor(x, 66);
            const QColor source = c.source.pixelColor(x * 3, 200);
            EXPECT_NEAR(shown.red(), source.red(), 8) << c.name << " at " << x;
            EXPECT_NEAR(shown.green(), source.green(), 8) << c.name << " at " << x;
            EXPECT_NEAR(shown.blue(), source.blue(), 8) << c.name << " at " << x;
        }
    }
    // Progressive, from the photo pattern: read at the side as well.
    const std::optional<QImage> progressive =
        Utils::imageWithData(pictures::progressiveJpeg({600, 400}), 200);
    ASSERT_TRUE(progressive.has_value());
    EXPECT_EQ(progressive->size(), QSize(200, 133));
}

// The client reads a GIF's first frame itself, scaling as it decompresses: whole, it is the
// picture the toolkit's own reader makes of the same bytes, pixel for pixel.
TEST(UtilsImageTest, GifsReadAsTheToolkitReadsThem)
{
    namespace pictures = falen::test::pictures;
    // 256 colours in runs and single pixels: codes of every width, a table started again.
    QImage many(301, 97, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << qRgb(i, (i * 7) % 256, 255 - i);
    many.setColorTable(colours);
    for (int y = 0; y < many.height(); ++y)
        for (int x = 0; x < many.width(); ++x)
            many.setPixel(x, y, (x / (1 + y % 5) + y * 3) % 256);
    QImage few(40, 23, QImage::Format_Indexed8);
    few.setColorTable({qRgb(255, 255, 255), qRgb(200, 0, 0), qRgb(0, 0, 90)});
    for (int y = 0; y < few.height(); ++y)
        for (int x = 0; x < few.width(); ++x)
            few.setPixel(x, y, (x + y) % 7 == 0 ? 1 : (x * y) % 11 == 0 ? 2 : 0);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"256 colours", pictures::gifOf(many)},
        {"256 colours interlaced", pictures::gifOf(many, true)},
        {"3 colours, white transparent", pictures::gifOf(few, false, 0)},
        {"3 colours interlaced, red transparent", pictures::gifOf(few, true, 1)},
        {"1 × 1", pictures::gif()},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        QImageReader reader(&buffer, "gif");
        const QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(expected.isNull()) << c.name;
        const std::optional<QImage> read = Utils::imageWithData(c.bytes);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->convertToFormat(QImage::Format_ARGB32_Premultiplied), expected) << c.name;
    }
    // A transparent half stays transparent at a smaller side; the opaque half keeps its colour.
    QImage halves(600, 400, QImage::Format_Indexed8);
    halves.setColorTable({qRgb(10, 20, 30), qRgb(30, 160, 220)});
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            halves.setPixel(x, y, x < 300 ? 0 : 1);
    const std::optional<QImage> shown =
        Utils::imageWithData(pictures::gifOf(halves, false, 0), 200);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->size(), QSize(200, 133));
    EXPECT_EQ(shown->pixelColor(50, 66).alpha(), 0);
    EXPECT_EQ(shown->pixelColor(150, 66), QColor(30, 160, 220));
    // Compressed pixels that end early leave the rest of the frame transparent.
    const QByteArray whole = pictures::gifOf(many);
    const qsizetype frame = 13 + 3 * 256; // after the header and the colour table
    ASSERT_EQ(whole.at(frame), ',');
    const qsizetype firstBlock = frame + 10 + 1; // after the descriptor and the code size
    ASSERT_EQ(quint8(whole.at(firstBlock)), 255);
    const QByteArray cut = whole.left(firstBlock + 1 + 255) + QByteArray("\0;", 2);
    const std::optional<QImage> part = Utils::imageWithData(cut);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->pixelColor(0, 0).alpha(), 255);
    EXPECT_EQ(part->pixelColor(300, 96).alpha(), 0);
}

// A GIF from a stranger, made to hurt a decoder: sizes past the limits are refused before
// anything is decompressed, frames after the first are never read, and pixels that end early or
// a code no table holds leave the rows (and the part of a row) that came before.
TEST(UtilsImageTest, HostileGifsAreRefusedOrReadUpToTheDamage)
{
    namespace pictures = falen::test::pictures;
    // Each row one of four colours, so that a row out of place shows.
    QImage stripes(40, 24, QImage::Format_Indexed8);
    stripes.setColorTable({qRgb(200, 0, 0), qRgb(0, 150, 0), qRgb(0, 0, 220), qRgb(250, 250, 0)});
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (y + x / 13) % 4);
    // The stripes where `rows` (a row and how many of its pixels) say, transparent elsewhere.
    const auto only = [&stripes](const QList<std::pair<int, int>>& rows) {
        QImage image(stripes.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (const auto& [y, count] : rows)
            for (int x = 0; x < count; ++x)
                image.setPixel(x, y, stripes.pixel(x, y));
        return image;
    };
    QList<std::pair<int, int>> allRows;
    for (int y = 0; y < stripes.height(); ++y)
        allRows.append({y, stripes.width()});
    const int width = stripes.width();

    const QByteArray whole = pictures::gifOf(stripes);
    const qsizetype frameAt = 13 + 3 * 4; // after the header and the four colours
    ASSERT_EQ(whole.at(frameAt), ',');
    const qsizetype dataAt = frameAt + 10 + 1 + 1; // the descriptor, the code size, a length
    const QByteArray tiny = pictures::gif();
    const qsizetype tinyFrameAt = tiny.indexOf(',');
    const auto with = [](QByteArray bytes, qsizetype at, const QByteArray& replacement) {
        return bytes.replace(at, replacement.size(), replacement);
    };
    const QByteArray ones(4, '\xff');

    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QImage> expected;
    } cases[] = {
        {"a screen of 65535 × 65535", with(tiny, 6, ones), std::nullopt},
        {"a frame of 65535 × 65535", with(tiny, tinyFrameAt + 5, ones), std::nullopt},
        {"4,000 frames",
         whole.left(whole.size() - 1)
             + whole.mid(frameAt, whole.size() - 1 - frameAt).repeated(3999) + ';',
         only(allRows)},
        {"pixels ending in the sixth row", pictures::gifOf(stripes, false, -1, 5 * width + 17),
         only({{0, width}, {1, width}, {2, width}, {3, width}, {4, width}, {5, 17}})},
        // The first pass holds rows 0, 8 and 16, the second 4, 12 and 20.
        {"interlaced, pixels ending in the second pass",
         pictures::gifOf(stripes, true, -1, 4 * width + 10),
         only({{0, width}, {8, width}, {16, width}, {4, width}, {12, 10}})},
        {"a first code past the table", with(whole, dataAt, ones), only({})},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> read = Utils::imageWithData(c.bytes);
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name;
        if (c.expected) {
            EXPECT_EQ(read->convertToFormat(QImage::Format_ARGB32_Premultiplied), *c.expected)
                << c.name;
        }
    }

    // Codes past the table in the third sub-block: the rows before them are shown as they were.
    QImage noise(300, 40, QImage::Format_Indexed8);
    noise.setColorTable(stripes.colorTable());
    quint32 state = 1;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, int(state >> 30));
        }
    QByteArray broken = pictures::gifOf(noise);
    const qsizetype firstBlock = frameAt + 11; // at its length byte
    ASSERT_GT(broken.size() - firstBlock, 4 * 256);
    broken.replace(firstBlock + 2 * 256 + 100, 64, QByteArray(64, '\xff'));
    const std::optional<QImage> read = Utils::imageWithData(broken);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), noise.size());
    for (int x = 0; x < noise.width(); ++x)
        ASSERT_EQ(read->pixel(x, 0), noise.pixel(x, 0)) << x;
}

// A phone's JPEG is read upright whatever way its pixels are stored. The stored pixels of each
// case are written out by hand from what the orientation means (where the stored first row and
// first column are seen), not from the code under test: the picture seen is 64 × 32, red and
// green over blue and yellow.
TEST(UtilsImageTest, PhoneJpegsAreReadUprightAsTheirExifOrientationSays)
{
    namespace pictures = falen::test::pictures;
    const QColor colours[] = {{220, 30, 30}, {30, 180, 60}, {40, 60, 210}, {240, 220, 40}};
    const auto colourOf = [&](char cell) {
        return colours[QByteArray("RGBY").indexOf(cell)];
    };
    // Two rows of two cells, e.g. "RG/BY".
    const auto stored = [&](const char* cells, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        const int w = size.width() / 2;
        const int h = size.height() / 2;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(column * w, row * h, w, h, colourOf(cells[row * 3 + column]));
        return image;
    };
    const QSize wide(64, 32);
    const QSize tall(32, 64);
    const struct {
        int orientation;
        const char* cells;
        QSize size;
    } cases[] = {
        {1, "RG/BY", wide}, // first row seen at the top, first column at the left
        {2, "GR/YB", wide}, // top, right
        {3, "YB/GR", wide}, // bottom, right
        {4, "BY/RG", wide}, // bottom, left
        {5, "RB/GY", tall}, // left, top
        {6, "GY/RB", tall}, // right, top
        {7, "YG/BR", tall}, // right, bottom
        {8, "BR/YG", tall}, // left, bottom
        {0, "RG/BY", wide}, // out of range: as stored
        {9, "RG/BY", wide},
    };
    const auto seenUpright = [&](const QImage& image, const std::string& what) {
        ASSERT_EQ(image.size(), wide) << what;
        const struct {
            QPoint at;
            char cell;
        } probes[] = {{{16, 8}, 'R'}, {{48, 8}, 'G'}, {{16, 24}, 'B'}, {{48, 24}, 'Y'}};
        for (const auto& probe : probes) {
            const QColor shown = image.pixelColor(probe.at);
            const QColor expected = colourOf(probe.cell);
            EXPECT_NEAR(shown.red(), expected.red(), 12) << what << " " << probe.cell;
            EXPECT_NEAR(shown.green(), expected.green(), 12) << what << " " << probe.cell;
            EXPECT_NEAR(shown.blue(), expected.blue(), 12) << what << " " << probe.cell;
        }
    };
    for (const auto& c : cases) {
        for (const bool motorola : {false, true}) {
            const std::string what = "orientation " + std::to_string(c.orientation)
                + (motorola ? " big-endian" : " little-endian");
            const QByteArray bytes =
                pictures::phoneJpeg(stored(c.cells, c.size), quint16(c.orientation), motorola);
            const std::optional<QImage> read = Utils::imageWithData(bytes);
            ASSERT_TRUE(read.has_value()) << what;
            seenUpright(*read, what);
            // Read at a smaller side, as lists show it: scaled, then upright as well.
            const std::optional<QImage> small = Utils::imageWithData(bytes, 16);
            ASSERT_TRUE(small.has_value()) << what;
            EXPECT_EQ(small->size(), QSize(16, 8)) << what;
            seenUpright(small->scaled(wide), what + " at 16");
        }
    }

    // A block that points outside itself, or names the orientation with another type, is read
    // as upright; the picture is still shown.
    const QImage seen = stored("RG/BY", wide);
    QByteArray outside = pictures::exifBlock(6);
    outside[6 + 4] = char(0xf0); // the directory's offset, far past the block
    QByteArray longType = pictures::exifBlock(6);
    longType[6 + 8 + 2 + 12 + 2] = 4; // the orientation entry as a long
    const QByteArray cut = pictures::exifBlock(6).left(12);
    for (const QByteArray& block : {outside, longType, cut}) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        seen.save(&buffer, "JPEG", 95);
        const std::optional<QImage> read =
            Utils::imageWithData(pictures::withApp1(jpeg, block));
        ASSERT_TRUE(read.has_value());
        seenUpright(*read, "damaged block");
    }
}

TEST(UtilsImageTest, ColourImagesAndIndent)
{
    const QImage blue = Utils::buttonColorImage();
    EXPECT_EQ(blue.size(), QSize(1, 1));
    EXPECT_EQ(blue.pixelColor(0, 0), QColor(71, 165, 253));
    EXPECT_EQ(Utils::buttonRedColorImage().pixelColor(0, 0), QColor(255, 59, 48));

    EXPECT_EQ(Utils::indentForWidth(100, 100), 0);
    EXPECT_EQ(Utils::indentForWidth(130, 100), 2);
    EXPECT_EQ(Utils::indentForWidth(130.5, 100), 3);
    EXPECT_EQ(Utils::indentForWidth(100.5, 100), 1);
    EXPECT_EQ(Utils::getIndentWithOriginString(QStringLiteral("a"), QFont(), 1000.0f), 0);
    EXPECT_FALSE(Utils::isStringOutOfMaxLength(QString(), QFont(), 0.0f));
    EXPECT_TRUE(Utils::isStringOutOfMaxLength(QStringLiteral("宽宽宽宽"), QFont(), 1.0f));
}

} // namespace
