// The shared edit menu, the growing text field and the input bar.
#include "UiTestSupport.h"
#include "support/QuietCheck.h"
#include "support/WindowPointer.h"

#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVStretchImageView.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

using falen::test::KeyWindowTest;

namespace {

// The menu is one shared object, so it is reset after each test, before the base class takes down
// its own part; otherwise items and target would leak into the next test.
class MenuControllerTest : public KeyWindowTest {
protected:
    void TearDown() override
    {
        QEVMenuController::resetForTesting();
        KeyWindowTest::TearDown();
    }
    static QEVMenuController* menu() { return QEVMenuController::sharedMenuController(); }
};

} // namespace

TEST_F(MenuControllerTest, AnItemHidesTheMenuThenRuns)
{
    QWidget target(window.get());
    target.setGeometry(20, 300, 200, 60);
    target.show();
    QStringList ran;
    QSignalSpy hidden(menu(), &QEVMenuController::didHideMenu);
    menu()->setMenuItems({{QStringLiteral("复制"), [&] { ran << "copy"; }},
                          {QStringLiteral("删除"), [&] {
                               // Records the menu's state at the moment the action runs. The
                               // expected 0 proves the order: hidden first, then run.
                               ran << QStringLiteral("delete, menu shown: %1")
                                          .arg(menu()->isMenuVisible());
                           }}});
    // The rectangle is in the target's own coordinates; the target lies at y 300 in the window,
    // which is where the bar's bottom is compared below.
    menu()->setTargetRect(QRectF(0, 0, 200, 60), &target);
    menu()->setMenuVisible(true);
    ASSERT_TRUE(menu()->isMenuVisible());
    const QList<QEVButton*> items = menu()->itemButtons();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("删除"));
    // Above the target, pointing down at it.
    const QRect bar = menu()->menuView()->geometry();
    EXPECT_LE(bar.bottom(), 300);
    falen::test::WindowPointer(items.at(1)).tap(items.at(1));
    // Comparing the whole list also shows that the copy action did not run.
    EXPECT_EQ(ran, QStringList{QStringLiteral("delete, menu shown: 0")});
    EXPECT_EQ(hidden.size(), 1);
}

TEST_F(MenuControllerTest, ATapElsewhereOrTheTargetGoingAwayHidesIt)
{
    auto target = std::make_unique<QWidget>(window.get());
    target->setGeometry(20, 300, 200, 60);
    QSignalSpy hidden(menu(), &QEVMenuController::didHideMenu);
    menu()->setMenuItems({{QStringLiteral("删除"), [] {}}});
    menu()->setTargetRect(QRectF(target->rect()), target.get());
    menu()->setMenuVisible(true);
    // Well clear of the target, which covers x 20 to 219 and y 300 to 359, and of the bar above
    // it.
    falen::test::WindowPointer(window.get()).tap(QPoint(300, 600));
    EXPECT_FALSE(menu()->isMenuVisible());
    EXPECT_EQ(hidden.size(), 1);
    menu()->setMenuVisible(true);
    // Hidden as part of the target's destruction, with no event loop in between, so the menu never
    // points at a deleted widget.
    target.reset();
    EXPECT_FALSE(menu()->isMenuVisible());
    EXPECT_EQ(hidden.size(), 2);
    menu()->setMenuVisible(false); // hiding a hidden menu tells nothing
    EXPECT_EQ(hidden.size(), 2);
}

TEST(QEVMenuControllerLayoutTest, BarGoesAboveItsTargetOrBelowWithoutRoom)
{
    // Starts as true so that the first call has to write false for the check to pass.
    bool up = true;
    const QRectF window(0, 0, 375, 667);
    // Centred on the target: 100 + 50 - 60 = 90. The bar is 36 high and keeps a gap of 8, so its
    // top is 300 - 8 - 36 = 256.
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(100, 300, 100, 40), 120, window, &up),
              QRectF(90, 256, 120, 36));
    EXPECT_FALSE(up);
    // Above would give 40 - 44 = -4, outside the window, so the bar goes below at 40 + 40 + 8 = 88
    // and the arrow turns up.
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(100, 40, 100, 40), 120, window, &up),
              QRectF(90, 88, 120, 36));
    EXPECT_TRUE(up);
    // Kept inside the window's sides.
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(0, 300, 20, 40), 120, window, &up).left(), 4);
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(360, 300, 15, 40), 120, window, &up).right(), 371);

    // On a screen under a navigation bar the bar stays off the title: below a text at the
    // screen's top, and inside a text taller than the screen.
    const QRectF screen(0, 64, 375, 603);
    // Above would start at 74 - 44 = 30, over the title that ends at 64, so it goes below at 74 +
    // 300 + 8 = 382.
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(10, 74, 355, 300), 60, screen, &up),
              QRectF(157.5, 382, 60, 36));
    EXPECT_TRUE(up);
    // Neither side has room, as the text ends at 2074 and the screen at 667, so the bar sits 8
    // below the screen's top: 64 + 8 = 72.
    EXPECT_EQ(QEVMenuController::barFrame(QRectF(10, 74, 355, 2000), 60, screen, &up),
              QRectF(157.5, 72, 60, 36));
    EXPECT_TRUE(up);
}

TEST(QEVInputBarViewTest, ChatCommentAndEmptyBars)
{
    QEVInputBarView chat(QEVInputBarView::Chat);
    EXPECT_EQ(chat.geometry(), QRect(0, 0, 375, 50));
    ASSERT_TRUE(chat.hasButtons());
    EXPECT_EQ(chat.leftOperButton()->geometry(), QRect(5, 8, 35, 35));
    EXPECT_EQ(chat.rightOperButton()->geometry(), QRect(50, 8, 35, 35));
    EXPECT_EQ(chat.voiceInputButton()->geometry(), QRect(95, 10, 265, 30));
    EXPECT_TRUE(chat.voiceInputButton()->isHidden());
    EXPECT_EQ(chat.voiceInputButton()->text(), QStringLiteral("按住 录音"));
    // The frame starts at half a pixel, so toRect applies Qt's rounding to the expected value too.
    EXPECT_EQ(chat.entryImageView()->geometry(), QRectF(90, 8.5, 275, 35).toRect());
    EXPECT_EQ(chat.textView()->parentWidget()->geometry(), QRect(90, 11, 275, 26));
    // Relative to the clipping parent checked above: 5 in from its left leaves 275 - 5 = 270 of
    // width.
    EXPECT_EQ(chat.textView()->geometry(), QRect(5, -2, 270, 26));
    EXPECT_EQ(chat.textView()->maxNumberOfLines(), 4);
    EXPECT_EQ(chat.textView()->returnKeyType(), QEVGrowingTextView::ReturnKeyType::Send);

    QEVInputBarView comment(QEVInputBarView::Comment);
    EXPECT_FALSE(comment.hasButtons());
    EXPECT_EQ(comment.textView()->parentWidget()->geometry(), QRect(10, 11, 355, 26));
    EXPECT_EQ(comment.textView()->geometry(), QRect(5, -2, 350, 26));

    // Values that are neither Chat nor Comment give a bar of normal size with no children, so
    // callers must expect a null text field.
    for (const qint64 type : {0, 3, -1}) {
        QEVInputBarView empty(type);
        EXPECT_EQ(empty.geometry(), QRect(0, 0, 375, 50));
        EXPECT_TRUE(empty.children().isEmpty()) << type;
        EXPECT_EQ(empty.textView(), nullptr);
    }

    // The field and its background stretch with the bar; the buttons keep their place.
    chat.show();
    // The bar grows by 40, from 50 to 90, and so do the background, 35 to 75, and the field's
    // parent, 26 to 66.
    chat.resize(375, 90);
    EXPECT_EQ(chat.entryImageView()->height(), 75);
    EXPECT_EQ(chat.textView()->parentWidget()->height(), 66);
    EXPECT_EQ(chat.leftOperButton()->geometry(), QRect(5, 8, 35, 35));
    falen::test::expectScreensAtRest();
}

TEST_F(MenuControllerTest, TextFieldGrowsToFourLinesThenScrollsAndSendsOnReturn)
{
    auto* bar = new QEVInputBarView(QEVInputBarView::Chat, window.get());
    bar->show();
    QEVGrowingTextView* field = bar->textView();
    QSignalSpy heights(field, &QEVGrowingTextView::willChangeHeight);
    QSignalSpy sends(field, &QEVGrowingTextView::returnKeyPressed);
    const int oneLine = field->height();
    EXPECT_EQ(oneLine, 26);
    QString text = QStringLiteral("第一行");
    field->setText(text);
    // The field was already one line high, so no change of height is announced.
    EXPECT_EQ(heights.size(), 0);
    for (int line = 2; line <= 6; ++line) {
        text += QStringLiteral("\n第%1行").arg(line);
        field->setText(text);
    }
    // Three steps, one a line, up to four lines; the fifth and sixth scroll inside the field.
    ASSERT_EQ(heights.size(), 3);
    // The signal carries the new height, so taking off the one-line height leaves what a single
    // line adds.
    const qreal step = heights.at(0).at(0).toReal() - oneLine;
    EXPECT_GT(step, 10);
    EXPECT_EQ(heights.at(2).at(0).toReal(), oneLine + 3 * step);
    EXPECT_EQ(field->height(), int(oneLine + 3 * step));
    field->setText(QStringLiteral("短"));
    // Shrinks straight back to one line, without passing through the heights between.
    EXPECT_EQ(field->height(), oneLine);

    field->becomeFirstResponder();
    QTest::keyClick(field->internalTextView(), Qt::Key_Return);
    EXPECT_EQ(sends.size(), 1);
    // Return only sends: no line break is added, and the field does not clear itself, which is
    // left to whoever handles the signal.
    EXPECT_EQ(field->text(), QStringLiteral("短"));
}
