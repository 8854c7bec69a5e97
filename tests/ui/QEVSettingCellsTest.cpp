/*
 * Checks the settings rows as real widgets: their margins, their measured heights and what a tap,
 * a mark or a switch does to them. Heights come from static functions that need no cell, so those
 * tests compare against a title line measured with the same bold font. The layout tests resize and
 * show a cell first, then read the geometry of its parts. Those that show a cell end by checking
 * that the screens are at rest.
 */
#include "foundation/QEVTextMeasurer.h"
#include "support/QuietCheck.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVSettingTitleAvatarSelectCell.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVSettingTitleContentMultiSelectCell.h"
#include "ui/QEVSettingTitleContentVNetCell.h"
#include "ui/QEVSettingTitleSwitchCell.h"
#include "ui/QEVSwitch.h"
#include "ui/QEVWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

// The margin is 4.5 % of the width: 320 × 0.045 = 14.4, 375 × 0.045 = 16.875 and 414 × 0.045 =
// 18.63.
TEST(QEVSettingCellsTest, SideMarginFollowsTheScreenWidth) {
    EXPECT_DOUBLE_EQ(QEVSettingCell::sideMargin(320), 14.4);
    EXPECT_NEAR(QEVSettingCell::sideMargin(414), 18.63, 0.001);
    EXPECT_DOUBLE_EQ(QEVSettingCell::sideMargin(375), 16.875);
}

TEST(QEVSettingCellsTest, MultiLineHeights) {
    const QFont bold = QEVAppStyle::boldSystemFont(15);
    // The expected heights are built on a line height rounded up to a whole point; the raw font
    // height could differ by a fraction and fail the exact comparisons.
    const qreal titleLine = std::ceil(QEVTextMeasurer::instance().lineHeight(bold));
    // No value: the title alone plus 31, for a missing and an empty value alike.
    EXPECT_DOUBLE_EQ(QEVSettingTitleContentMultiCell::heightForCell(QStringLiteral("班级"), {}),
                     titleLine + 31);
    EXPECT_DOUBLE_EQ(
        QEVSettingTitleContentMultiSelectCell::heightForCell(QStringLiteral("班级"), QString()),
        titleLine + 31);
    // Several lines of value grow the row.
    const QString three = QStringLiteral("一年级一班\n一年级二班\n一年级三班");
    // Only a lower bound, as the value's own font and line spacing are not fixed here: three lines
    // must take more than two title lines plus the 31 points of padding.
    EXPECT_GT(QEVSettingTitleContentMultiCell::heightForCell(QStringLiteral("班级"), three),
              titleLine * 2 + 31);
    // A long title wraps and grows the plain row, never the select row.
    const QString longTitle = QString(40, QChar(0x73ed));
    // Forty characters without a space, so the title can only wrap between characters. The same
    // title gives two answers: the plain row grows, the select row keeps the height of one line.
    EXPECT_GT(QEVSettingTitleContentMultiCell::heightForCell(longTitle, {}), titleLine + 31);
    EXPECT_DOUBLE_EQ(QEVSettingTitleContentMultiSelectCell::heightForCell(longTitle, {}),
                     titleLine + 31);
}

// A recycled cell must not show the previous row's texts, so both labels are cleared even if the
// next row sets only one of them.
TEST(QEVSettingCellsTest, ReusedMultiCellIsEmpty) {
    QEVSettingTitleContentMultiCell cell;
    cell.titleLabel()->setText(QStringLiteral("个性签名"));
    cell.contentLabel()->setText(QStringLiteral("你好"));
    cell.prepareForReuse();
    EXPECT_TRUE(cell.titleLabel()->text().isEmpty());
    EXPECT_TRUE(cell.contentLabel()->text().isEmpty());
}

TEST(QEVSettingCellsTest, AvatarTapHandsOverTheAvatarView) {
    QEVSettingTitleAvatarSelectCell cell;
    cell.resize(320, 80);
    cell.show();
    // The button is found by its type, and its geometry must equal the avatar's, so that a tap
    // anywhere on the picture lands on it.
    auto* button = cell.contentView()->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), cell.avatarImageView()->geometry());
    QTest::mouseClick(button, Qt::LeftButton); // no block: nothing happens
    QEVImageView* tapped = nullptr;
    cell.setAvatarTapBlock([&](QEVImageView* view) { tapped = view; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(tapped, cell.avatarImageView());
    falen::test::expectScreensAtRest();
}

TEST(QEVSettingCellsTest, VNetMarkShownOnceKeepsTheValueClear) {
    QEVSettingTitleContentVNetCell cell;
    cell.resize(320, 44);
    cell.show();
    // The right edge is read from the content view, not from the 320 points of the cell.
    // QRect::right() is x + width - 1, hence the + 1 in the comparisons.
    const int trailing = cell.contentView()->width();
    EXPECT_EQ(cell.contentLabel()->geometry().right() + 1, trailing);
    // Asked for twice on purpose: the value makes room once. The 24-point mark starts at trailing
    // - 24 and the value ends at trailing - 34, 10 points clear of it; a second shift would move
    // the value further left. Hiding the mark leaves the value where it is.
    cell.setIsShowVNet(true);
    cell.setIsShowVNet(true);
    EXPECT_FALSE(cell.vNetImageView()->isHidden());
    EXPECT_EQ(cell.vNetImageView()->geometry(), QRect(trailing - 24, 10, 24, 24));
    cell.setIsShowVNet(false);
    EXPECT_TRUE(cell.vNetImageView()->isHidden());
    EXPECT_EQ(cell.contentLabel()->geometry().right() + 1, trailing - 34);
    falen::test::expectScreensAtRest();
}

TEST(QEVSettingCellsTest, SwitchSitsAtTheTrailingMargin) {
    QEVSettingTitleSwitchCell cell;
    cell.resize(320, 44);
    cell.show();
    const QRect s = cell.aSwitch()->geometry();
    // One point of tolerance, since widget geometry is whole points and the margin can be a
    // fraction.
    EXPECT_NEAR(s.right() + 1, cell.contentView()->width() - cell.margin(), 1);
    // Centres of an odd and an even height differ by a rounding point.
    EXPECT_NEAR(s.center().y(), cell.titleLabel()->geometry().center().y(), 1);
    EXPECT_TRUE(cell.aSwitch()->isCheckable());
    falen::test::expectScreensAtRest();
}

TEST(QEVSettingCellsTest, EveryTitleStartsAtTheMarginAndTheLineWithIt) {
    // The multi-line select row is created narrower than it is shown, as a table makes it.
    QEVSettingTitleContentCell plain;
    QEVSettingTitleContentMultiSelectCell multi;
    const qreal m = QEVSettingCell::sideMargin(QEVWindow::screenSize().width());
    // The casts give the list one element type; without them the two pointer types could not share
    // a braced list.
    for (QEVSettingCell* cell : {static_cast<QEVSettingCell*>(&plain),
                                 static_cast<QEVSettingCell*>(&multi)}) {
        // The inset of 15 is asked for and must give way to the side margin: on a screen 375 wide
        // that is 16.875, rounded to 17.
        cell->setSeparatorInset(15);
        cell->resize(QEVWindow::screenSize().width(), 80);
        cell->show();
        EXPECT_EQ(cell->separatorInset(), int(std::lround(m)));
    }
    EXPECT_EQ(plain.titleLabel()->x(), int(std::lround(m)));
    EXPECT_EQ(multi.titleLabel()->x(), plain.titleLabel()->x());
    falen::test::expectScreensAtRest();
}
