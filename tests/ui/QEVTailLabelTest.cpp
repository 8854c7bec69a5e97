#include "UiTestSupport.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVTailLabel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const QColor kGround(128, 128, 128);

//! The label's pixels over a mid-grey ground, at one pixel per point.
QImage paintedLabel(const QPointF& shadowOffset, bool shadow)
{
    QWidget ground;
    ground.resize(200, 40);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, kGround);
    ground.setPalette(palette);
    ground.setAutoFillBackground(true);
    auto* label = new QEVTailLabel(&ground, QEVAppStyle::boldSystemFont(20), Qt::black);
    label->setGeometry(10, 5, 180, 30);
    label->setText(QStringLiteral("通讯录 ABC"));
    if (shadow)
        label->setTextShadow(Qt::white, shadowOffset);
    QImage image(ground.size(), QImage::Format_RGB32);
    ground.render(&image);
    return image;
}

bool lighter(const QColor& c) { return c.lightness() > kGround.lightness() + 8; }
bool inked(const QColor& c) { return c.lightness() < kGround.lightness(); }

} // namespace

// The shadow is the text's own copy in the shadow colour, moved by the offset under the text: it
// lights only pixels that the text inks from the offset back, and leaves the text's solid pixels
// as they were.
TEST(QEVTailLabel, TextShadowIsTheTextMovedByTheOffsetUnderTheText)
{
    struct Case {
        QPointF offset;
        QPoint pixels; // the offset on a screen of one pixel per point
    };
    const Case cases[] = {
        {QPointF(1, 1), QPoint(1, 1)},
        {QPointF(2, 0), QPoint(2, 0)},
        {QPointF(0.5, 0.5), QPoint(1, 1)}, // a half point still shows, on the next pixel
    };
    const QImage plain = paintedLabel(QPointF(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x() << "," << c.offset.y());
        const QImage shadowed = paintedLabel(c.offset, true);
        int lit = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                EXPECT_FALSE(lighter(plain.pixelColor(x, y))) << x << "," << y;
                const QColor shown = shadowed.pixelColor(x, y);
                if (lighter(shown)) {
                    ++lit;
                    const QPoint from = QPoint(x, y) - c.pixels;
                    ASSERT_TRUE(plain.rect().contains(from));
                    EXPECT_TRUE(inked(plain.pixelColor(from))) << x << "," << y;
                }
                if (plain.pixelColor(x, y) == QColor(Qt::black)) {
                    EXPECT_EQ(shown, QColor(Qt::black)) << x << "," << y;
                }
            }
        }
        EXPECT_GT(lit, 20);
    }
}
