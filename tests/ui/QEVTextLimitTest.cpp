// The ten-unit limit of remark and conversation names.
#include "ui/QEVTextLimit.h"
#include "support/QuietCheck.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString kFace = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
}

TEST(QEVTextLimit, CutsAtACharacterBoundary)
{
    const struct {
        QString text;
        QString kept;
    } cases[] = {
        {"", ""},
        {"一二三四五六七八九十", "一二三四五六七八九十"},
        {"一二三四五六七八九十壹", "一二三四五六七八九十"},
        {"123456789012345", "1234567890"},
        {"12345678" + kFace, "12345678" + kFace},       // the pair ends at unit 10
        {"123456789" + kFace, "123456789"},            // the pair would be split
        {"123456789" + kFace + "x", "123456789"},
        {kFace + kFace + kFace + kFace + kFace + kFace, kFace + kFace + kFace + kFace + kFace},
    };
    for (const auto& c : cases) {
        const QString kept = QEVTextLimit::cut(c.text, 10);
        EXPECT_EQ(kept, c.kept) << c.text.toStdString();
        EXPECT_LE(kept.size(), 10);
    }
}

TEST(QEVTextLimit, TypingAndPastingIntoAField)
{
    QLineEdit field;
    QEVTextLimit::limit(&field, 10);
    field.show();
    QTest::keyClicks(&field, QStringLiteral("0123456789"));
    EXPECT_EQ(field.text(), QStringLiteral("0123456789")); // exactly ten are taken
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("0123456789")); // an eleventh is refused

    // An insertion in the middle keeps the first ten of the result, the cursor where it was.
    field.setCursorPosition(3);
    QTest::keyClicks(&field, QStringLiteral("X"));
    EXPECT_EQ(field.text(), QStringLiteral("012X345678"));
    EXPECT_EQ(field.cursorPosition(), 4);

    // A fifteen-character paste keeps ten; a pair at the edge goes whole.
    field.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("壹贰叁肆伍陆柒捌玖拾一二三四五"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("壹贰叁肆伍陆柒捌玖拾"));
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("123456789"));
    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_unknown, kFace, Qt::NoModifier);
    EXPECT_EQ(field.text(), QStringLiteral("123456789"));

    // The program's own text is not cut.
    field.setText(QStringLiteral("一二三四五六七八九十壹"));
    EXPECT_EQ(field.text().size(), 11);
    falen::test::expectScreensAtRest();
}
