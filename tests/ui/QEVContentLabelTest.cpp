// The topic text label: its markup as shown, its measuring, and its touches (long press with the
// grey highlight, link taps, the mask of a folded text).
#include "UiTestSupport.h"

#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVButton.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"

#include <QSignalSpy>
#include <QTest>

using falen::test::pointOfLink;
using falen::test::TenPointMeasurer;

TEST(QEVContentLabelTest, MeasuresTheWholeTextAtItsLineSpacing)
{
    QEVTextMeasurer::setInstanceForTesting(std::make_shared<TenPointMeasurer>());
    QEVContentLabel label(QRect(0, 0, 100, 20));
    const QSizeF unbounded(100, std::numeric_limits<qreal>::max());
    // No text yet, and an absent text: nothing to draw, still one line.
    EXPECT_EQ(label.getSize(unbounded), (QEVTextBlockSize{QSizeF(0, 0), 1}));
    label.setText(QString());
    EXPECT_EQ(label.getSize(unbounded), (QEVTextBlockSize{QSizeF(0, 0), 1}));

    // The shown text is measured (the markup adds nothing), all lines whatever the limit.
    label.setNumberOfLines(2);
    label.setText(QStringLiteral("http://a.cn/") + QString(13, QLatin1Char('x')));
    EXPECT_EQ(label.getSize(unbounded), (QEVTextBlockSize{QSizeF(100, 3 * 17 + 2 * 3), 3}));
    label.setLineSpacing(5);
    EXPECT_EQ(label.getSize(QSizeF(100, 40)), (QEVTextBlockSize{QSizeF(100, 40), 3}));
    QEVTextMeasurer::setInstanceForTesting(nullptr);
}

class ContentLabelTouchTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        QEVMenuController::resetForTesting();
        label = new QEVContentLabel(QRect(10, 80, 300, 120), window.get());
        label->setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 14));
        label->setText(QStringLiteral("<b>通知</b> 请看 http://a.cn/p?id=7&t=1 谢谢"));
        label->show();
    }
    void TearDown() override
    {
        QEVMenuController::resetForTesting();
        KeyWindowTest::TearDown();
    }
    void longPress(QPoint at)
    {
        QTest::mousePress(label->label(), Qt::LeftButton, {}, at);
        timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
        QTest::mouseRelease(label->label(), Qt::LeftButton, {}, at);
    }
    //! A tap as it arrives: on whatever lies on top at that point of the label.
    void tap(QPoint at)
    {
        QWidget* target = label->childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(label, at));
    }
    QPoint linkPoint() const
    {
        return pointOfLink(label->label(), QStringLiteral("URL:http://a.cn/p?id=7&t=1"));
    }

    QEVManualTimeline timeline;
    QEVContentLabel* label = nullptr;
};

TEST_F(ContentLabelTouchTest, TypedTagsShowAsTypedAndALinkTapReportsItsWholeLinkText)
{
    EXPECT_EQ(label->label()->shownText(),
              QStringLiteral("<b>通知</b> 请看 http://a.cn/p?id=7&t=1 谢谢"));
    QSignalSpy links(label, &QEVContentLabel::didSelectLinkWithURL);
    ASSERT_NE(linkPoint(), QPoint(-1, -1));
    tap(linkPoint());
    tap(QPoint(3, 8));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.at(0).at(0).value<QEVContentLabel*>(), label);
    EXPECT_EQ(links.at(0).at(1).toString(), QStringLiteral("URL:http://a.cn/p?id=7&t=1"));
}

TEST_F(ContentLabelTouchTest, LongPressLightsTheBackgroundUntilTheNextTouchOrAHiddenMenu)
{
    QSignalSpy presses(label, &QEVContentLabel::didLongPressLabel);
    longPress(QPoint(3, 8));
    ASSERT_EQ(presses.size(), 1);
    EXPECT_TRUE(label->isHighlighted());
    EXPECT_EQ(label->grab().toImage().pixelColor(150, 110), QColor(170, 170, 170));

    // The host's menu shows and keeps the highlight; hiding it clears it.
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems({{QStringLiteral("复制"), [] {}}});
    menu->setTargetRect(label->rect(), label);
    menu->setMenuVisible(true, false);
    EXPECT_TRUE(label->isHighlighted());
    menu->setMenuVisible(false, false);
    EXPECT_FALSE(label->isHighlighted());

    // A new touch clears it too, also one that lands on a link.
    longPress(QPoint(3, 8));
    ASSERT_TRUE(label->isHighlighted());
    QTest::mousePress(label->label(), Qt::LeftButton, {}, linkPoint());
    EXPECT_FALSE(label->isHighlighted());
    QTest::mouseRelease(label->label(), Qt::LeftButton, {}, linkPoint());
    longPress(QPoint(3, 8));
    tap(QPoint(3, 8));
    EXPECT_FALSE(label->isHighlighted());
    EXPECT_EQ(presses.size(), 3);
}

TEST_F(ContentLabelTouchTest, TheMaskTakesEveryTouchOfAFoldedText)
{
    QSignalSpy clicks(label, &QEVContentLabel::didClickedLabel);
    QSignalSpy links(label, &QEVContentLabel::didSelectLinkWithURL);
    QSignalSpy presses(label, &QEVContentLabel::didLongPressLabel);
    const QPoint onLink = linkPoint();
    tap(onLink);
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(links.size(), 1);

    label->setEnableMaskButton(true);
    EXPECT_TRUE(label->enableMaskButton());
    tap(onLink);
    tap(QPoint(3, 8));
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(links.size(), 1);
    // A long press on the masked text is an ordinary tap of the mask.
    QWidget* top = label->childAt(QPoint(3, 8));
    EXPECT_EQ(top, label->maskButton());
    QTest::mousePress(top, Qt::LeftButton, {}, QPoint(3, 8));
    timeline.advance(2000);
    QTest::mouseRelease(top, Qt::LeftButton, {}, QPoint(3, 8));
    EXPECT_EQ(presses.size(), 0);
    EXPECT_FALSE(label->isHighlighted());

    label->setEnableMaskButton(false);
    tap(onLink);
    EXPECT_EQ(links.size(), 2);
}
