#include "foundation/QEVPictureHeader.h"
#include "foundation/Utils.h"
#include "support/DamagedPictures.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

#include <webp/decode.h>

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
        if (read)
            EXPECT_EQ(read->size(), QSize(9, 7));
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
