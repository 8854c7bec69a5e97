#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

// The test main pins a CJK font so every screenshot and text measure is the same on every machine.
TEST(WidgetEnvironmentTest, PinnedCjkFontIsInstalled)
{
    QLabel label(QStringLiteral("校园"));
    EXPECT_EQ(QFontInfo(label.font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
}
