/*
 * Tests three independent sets of helpers: JSON parsing and writing, text measuring, and image
 * scaling. JSON that can't be used comes back as an empty optional. qev_sizeWithFont asks the
 * process-wide QEVTextMeasurer for a size, then rounds it up and bounds it, so a test can install
 * a fixed measurer and has to remove it again. The image functions pair a factor, found from a
 * minimum and a maximum size, with the picture that results from it.
 */
#include "foundation/QEVImageScale.h"
#include "foundation/QEVJSON.h"
#include "foundation/QEVTextMeasurer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(QEVJSONTest, DecodesObjectsAndArraysAndRefusesTheRest)
{
    const auto object = QEVJSON::JSONObject(QStringLiteral(R"({"title":"班级","n":1})"));
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->toObject().value("title").toString(), QStringLiteral("班级"));
    EXPECT_TRUE(QEVJSON::JSONObject(QByteArray("[1,2]"))->isArray());
    for (const char* bad : {"", "{", "not json", "{\"a\":}", "[1,]"})
        EXPECT_FALSE(QEVJSON::JSONObject(QString::fromLatin1(bad)).has_value()) << bad;
    // Keys come out sorted, n before title, because QJsonObject does not keep insertion order.
    EXPECT_EQ(QEVJSON::JSONString(object->toObject()), QStringLiteral(R"({"n":1,"title":"班级"})"));
    EXPECT_EQ(QEVJSON::JSONData(QJsonArray{1, "a"}), QByteArray(R"([1,"a"])"));
    EXPECT_EQ(QEVJSON::objectOf(R"({"n":1})")->value("n").toInt(), 1);
    // An array is valid JSON and passes JSONObject above, but objectOf takes an object alone.
    for (const char* notObject : {"[1,2]", "{", ""})
        EXPECT_FALSE(QEVJSON::objectOf(notObject).has_value()) << notObject;
}

// Reports a fixed measured size so the rounding rules can be checked exactly.
class FixedMeasurer : public QEVTextMeasurer {
public:
    explicit FixedMeasurer(QSizeF size) : m_size(size) {}
    QSizeF boundingSize(const QString&, const QFont&, const QSizeF&) const override
    {
        return m_size;
    }
    qreal lineHeight(const QFont&) const override { return 17.3; }
    QSizeF m_size;
};

TEST(QEVTextMeasurerTest, RoundsUpAndHoldsWithinTheMaximum)
{
    struct Case {
        QSizeF measured;
        QSizeF max;
        QSizeF expected;
    };
    // Sizes are rounded up, then bounded: 100.2 becomes 101 and is cut to 100, 40.1 × 16.4 fits as
    // 41 × 17, and 30.2 becomes 31 and is cut to 25.
    const Case cases[] = {
        {{100.2, 20.0}, {100, 500}, {100, 20}},
        {{40.1, 16.4}, {200, 500}, {41, 17}},
        {{40.0, 30.2}, {200, 25}, {40, 25}},
    };
    const QFont font;
    for (const Case& c : cases) {
        QEVTextMeasurer::setInstanceForTesting(std::make_shared<FixedMeasurer>(c.measured));
        EXPECT_EQ(qev_sizeWithFont(QStringLiteral("x"), font, c.max), c.expected);
    }
    // The measurer set last would lead to 40 × 31 here, so empty text must give 0 × 0 whatever is
    // measured.
    EXPECT_EQ(qev_sizeWithFont(QString(), font, QSizeF(100, 100)), QSizeF(0, 0));
    // One line: the line height is the bound.
    QEVTextMeasurer::setInstanceForTesting(std::make_shared<FixedMeasurer>(QSizeF(300.5, 40)));
    // The height of 40 is cut to 17.3 and not rounded after that.
    EXPECT_EQ(qev_sizeWithFont(QStringLiteral("x"), font), QSizeF(301, 17.3));
    // The measurer is shared by the process, and the next test needs the real one back.
    QEVTextMeasurer::setInstanceForTesting(nullptr);
}

TEST(QEVTextMeasurerTest, QtMeasurerWrapsWithinTheWidth)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    const QString text = QStringLiteral("家校通知：明天上午九点在学校操场举行升旗仪式，请各位家长准时送孩子到校。");
    const QSizeF oneLine = qev_sizeWithFont(text, font);
    const QSizeF wrapped = qev_sizeWithFont(text, font, QSizeF(100, 10000));
    EXPECT_GT(oneLine.width(), 100);
    EXPECT_LE(wrapped.width(), 100);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height() - 1);
    EXPECT_EQ(wrapped.width(), std::ceil(wrapped.width()));

    // A word wider than the line is broken inside it rather than overflowing the width, and a
    // line feed starts a line.
    const QString address = QStringLiteral("http://www.example.com/a/very/long/path/of/a/page.html");
    const QSizeF broken = qev_sizeWithFont(address, font, QSizeF(100, 10000));
    EXPECT_LE(broken.width(), 100);
    EXPECT_GE(broken.height(), 3 * oneLine.height() - 1);
    const qreal line = QEVTextMeasurer::instance().lineHeight(font);
    // boundingSize is called directly, so no rounding applies and two lines are exactly twice the
    // line height.
    EXPECT_EQ(QEVTextMeasurer::instance().boundingSize(QStringLiteral("a\nb"), font,
                                                       QSizeF(100, 10000)).height(), 2 * line);
}

TEST(QEVImageScaleTest, ScalesBetweenMinimumAndMaximum)
{
    struct Case {
        QSize image;
        QSizeF min;
        QSizeF max;
        qreal factor;
        QSize result;
    };
    // The larger ratio decides. For 400 × 300 and a maximum of 100 the ratios are 1/4 and 1/3; 1/3
    // gives 133 × 100, so just the short side comes down to the maximum. For 500 × 800 a minimum
    // of 600 gives 1.2 and 0.75; 1.2 raises the height to 960, past the maximum of 900. An empty
    // picture keeps factor 1, as it has no side to divide by.
    const Case cases[] = {
        {{400, 300}, {0, 0}, {100, 100}, 1.0 / 3.0, {133, 100}},
        {{500, 800}, {600, 600}, {900, 900}, 1.2, {600, 960}},
        {{300, 200}, {100, 100}, {900, 900}, 1.0, {300, 200}},
        {{1000, 50}, {0, 0}, {100, 100}, 1.0, {1000, 50}}, // only one side above: unchanged
        {{0, 0}, {10, 10}, {100, 100}, 1.0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        EXPECT_NEAR(qev_scaleFromMinSize(c.image, c.min, c.max), c.factor, 1e-9);
        QImage image;
        if (!c.image.isEmpty()) {
            image = QImage(c.image, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        const QImage scaled = qev_imageScaleFromMinSize(image, c.min, c.max);
        EXPECT_EQ(scaled.size(), c.result);
        if (c.factor == 1.0) {
            // Equal cache keys mean the same pixel data, not an equal copy.
            EXPECT_EQ(scaled.cacheKey(), image.cacheKey()); // the image itself
        }
    }
    const QImage image(10, 10, QImage::Format_RGB32);
    // A factor that can't give a usable size leaves the size as it was.
    for (const qreal bad : {0.0, -2.0, qQNaN(), qInf()})
        EXPECT_EQ(qev_imageWithScale(image, bad).size(), image.size());
}

} // namespace
