// The chat's more pad and recording overlay.
#include "../../ui/UiTestSupport.h"

#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using falen::test::KeyWindowTest;

namespace {

using InputAreaViewsTest = KeyWindowTest;

// Adds the items first and sizes the pad afterwards, because padHeight() depends on how many there
// are. An item's callback writes its title into the list through a raw pointer, so the list has to
// outlive the clicks on the pad. Titles count from 0: the second item is "项1".
QEVAddInputPadView* padWith(QWidget* parent, int items, QStringList* tapped)
{
    auto* pad = new QEVAddInputPadView(parent);
    for (int i = 0; i < items; ++i) {
        const QString title = QStringLiteral("项%1").arg(i);
        pad->addItemWithImageName(QStringLiteral("InputPadAlbum"), title, pad,
                                  [tapped, title] { *tapped << title; });
    }
    pad->setGeometry(0, 50, 375, int(pad->padHeight()));
    pad->show();
    return pad;
}

// Compares the pictures as QImage, whose equality looks at the pixels, so two separately loaded
// copies of one picture match.
bool shows(const QEVImageView* view, const QString& name)
{
    return view->image().toImage() == QEVImages::named(name).toImage();
}

} // namespace

TEST_F(InputAreaViewsTest, PadPlacesItemsInRowsOfFour)
{
    // The height grows by 100 per started row of four: 4 items still fit in one row, the fifth
    // starts a second, and an empty pad takes no height.
    EXPECT_EQ(QEVAddInputPadView::padHeight(0), 0);
    EXPECT_EQ(QEVAddInputPadView::padHeight(1), 100);
    EXPECT_EQ(QEVAddInputPadView::padHeight(4), 100);
    EXPECT_EQ(QEVAddInputPadView::padHeight(5), 200);
    EXPECT_EQ(QEVAddInputPadView::padHeight(8), 200);

    QStringList tapped;
    QEVAddInputPadView* two = padWith(window.get(), 2, &tapped);
    EXPECT_EQ(two->padHeight(), 100);
    ASSERT_EQ(two->buttonArray().size(), 2);
    // Two items share the full width, 375 / 2 = 187.5 each. Widget geometry is in whole pixels,
    // hence toRect() on the expected frames.
    EXPECT_EQ(two->buttonArray().at(0)->geometry(), QRectF(0, 0, 187.5, 100).toRect());
    EXPECT_EQ(two->buttonArray().at(1)->geometry(), QRectF(187.5, 0, 187.5, 100).toRect());
    QTest::mouseClick(two->buttonArray().at(1), Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("项1")});
    // The picture above the title, both centred across the item.
    const QEVButton* item = two->buttonArray().at(0);
    EXPECT_NEAR(item->imageRect().center().x(), item->width() / 2.0, 0.5);
    EXPECT_NEAR(item->titleRect().center().x(), item->width() / 2.0, 0.5);
    EXPECT_LT(item->imageRect().bottom(), item->titleRect().top());

    QEVAddInputPadView* five = padWith(window.get(), 5, &tapped);
    EXPECT_EQ(five->padHeight(), 200);
    // With five items a column is a quarter of the width, 375 / 4 = 93.75, and the fifth item
    // wraps to x 0, y 100. itemFrame() is compared unrounded, unlike the button geometry above.
    const QList<QRectF> frames = {{0, 0, 93.75, 100}, {93.75, 0, 93.75, 100},
                                  {187.5, 0, 93.75, 100}, {281.25, 0, 93.75, 100},
                                  {0, 100, 93.75, 100}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QEVAddInputPadView::itemFrame(i, 5, 375), frames.at(i)) << i;
}

TEST_F(InputAreaViewsTest, OverlayShowsWhatItsStateSays)
{
    QEVVoiceStatusView overlay(QRect(0, 0, 375, 667 - 64), window.get());
    EXPECT_TRUE(overlay.isHidden());
    overlay.setVoiceLength(12);
    // Here control stands for the control button and its label, buttons for cancel and send,
    // recording for the model and meters views.
    struct Shown {
        bool time, control, buttons, recording, cancel, status;
    };
    // One overlay runs through the cases in this order, so a part left over from the previous
    // state fails the next one. Hidden comes last because the check after the loop expects the
    // overlay to be still hidden.
    const struct {
        qint64 state;
        Shown shown;
        QString status;
        QString control;
    } cases[] = {
        {VoiceStatusViewState::Recording, {true, false, false, true, false, true},
         QStringLiteral("手指上滑，取消发送"), {}},
        {VoiceStatusViewState::CancelArmed, {false, false, false, false, true, true},
         QStringLiteral("松开手指，取消发送"), {}},
        {VoiceStatusViewState::Recorded, {true, true, true, false, false, false}, {},
         QStringLiteral("试听")},
        {VoiceStatusViewState::Playing, {true, true, true, false, false, false}, {},
         QStringLiteral("停止")},
        {VoiceStatusViewState::PlayStopped, {true, true, true, false, false, false}, {},
         QStringLiteral("试听")},
        {VoiceStatusViewState::ReachedMax, {true, true, true, false, false, false}, {},
         QStringLiteral("试听")},
        {VoiceStatusViewState::Hidden, {false, false, false, false, false, false}, QString(), {}},
    };
    for (const auto& c : cases) {
        overlay.setState(c.state);
        EXPECT_EQ(overlay.isVisible(), c.state != VoiceStatusViewState::Hidden) << c.state;
        // isVisibleTo() ignores whether the overlay itself is on screen. In the Hidden case the
        // parts must therefore be hidden themselves, not merely through their hidden parent.
        EXPECT_EQ(overlay.timeLabel()->isVisibleTo(&overlay), c.shown.time) << c.state;
        EXPECT_EQ(overlay.controlButton()->isVisibleTo(&overlay), c.shown.control) << c.state;
        EXPECT_EQ(overlay.controlLabel()->isVisibleTo(&overlay), c.shown.control) << c.state;
        EXPECT_EQ(overlay.cancelButton()->isVisibleTo(&overlay), c.shown.buttons) << c.state;
        EXPECT_EQ(overlay.sendButton()->isVisibleTo(&overlay), c.shown.buttons) << c.state;
        EXPECT_EQ(overlay.modelView()->isVisibleTo(&overlay), c.shown.recording) << c.state;
        EXPECT_EQ(overlay.metersView()->isVisibleTo(&overlay), c.shown.recording) << c.state;
        EXPECT_EQ(overlay.cancelView()->isVisibleTo(&overlay), c.shown.cancel) << c.state;
        EXPECT_EQ(overlay.statusLabel()->isVisibleTo(&overlay), c.shown.status) << c.state;
        // Hidden must also clear the status text; where a state merely hides the label, its text
        // is left unchecked.
        if (c.shown.status || c.state == VoiceStatusViewState::Hidden) {
            EXPECT_EQ(overlay.statusLabel()->text(), c.status) << c.state;
        }
        if (c.shown.control) {
            EXPECT_EQ(overlay.controlLabel()->text(), c.control) << c.state;
        }
    }
    overlay.setState(42); // only stored
    EXPECT_EQ(overlay.state(), 42);
    EXPECT_TRUE(overlay.isHidden());
}

TEST_F(InputAreaViewsTest, OverlayTimeTextsAndMeters)
{
    QEVVoiceStatusView overlay(QRect(0, 0, 375, 603), window.get());
    // The stored voice length, 12, and the running length, 7, differ so that the label's text
    // tells which of the two it came from.
    overlay.setVoiceLength(12);
    // The text right after the state change is before, the one once setLength(7) has come is
    // after. In Recording and Playing the 7 shows; the other states keep the recorded 12.
    const struct {
        qint64 state;
        QString before;
        QString after;
    } lengths[] = {
        {VoiceStatusViewState::Recording, {}, QStringLiteral("正在录音:7秒")},
        {VoiceStatusViewState::Recorded, QStringLiteral("录音时长:12秒"),
         QStringLiteral("录音时长:12秒")},
        // Playing keeps the text until a length comes; stopping brings the length back.
        {VoiceStatusViewState::Playing, QStringLiteral("录音时长:12秒"),
         QStringLiteral("正在播放:7秒")},
        {VoiceStatusViewState::PlayStopped, QStringLiteral("录音时长:12秒"),
         QStringLiteral("录音时长:12秒")},
        {VoiceStatusViewState::CancelArmed, QStringLiteral("录音时长:12秒"),
         QStringLiteral("录音时长:12秒")},
        {VoiceStatusViewState::ReachedMax, QStringLiteral("录音时长:12秒"),
         QStringLiteral("录音时长:12秒")},
    };
    for (const auto& c : lengths) {
        overlay.setState(c.state);
        if (!c.before.isNull()) {
            EXPECT_EQ(overlay.timeLabel()->text(), c.before) << c.state;
        }
        overlay.setLength(7);
        EXPECT_EQ(overlay.timeLabel()->text(), c.after) << c.state;
    }

    // The levels fit seven steps cut to a whole number and held between 1 and 7: 0.5 * 7 = 3.5
    // gives 3, 0.1 * 7 = 0.7 is raised to 1, and 3 stops at 7. NaN fails ordinary comparisons, so
    // its level is pinned down too: the lowest.
    const struct {
        float meters;
        int level;
    } meters[] = {{0, 1}, {-0.5f, 1}, {0.1f, 1}, {0.3f, 2}, {0.5f, 3}, {0.99f, 6}, {1, 7},
                  {3, 7}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& m : meters) {
        overlay.setMeters(m.meters);
        EXPECT_EQ(overlay.meterShown(), m.level) << m.meters;
        EXPECT_TRUE(shows(overlay.metersView(), QStringLiteral("RecordingSignal00%1").arg(m.level)));
    }
}

TEST_F(InputAreaViewsTest, OverlayButtonsTellTheirChoiceByState)
{
    QEVVoiceStatusView overlay(QRect(0, 0, 375, 603), window.get());
    QSignalSpy plays(&overlay, &QEVVoiceStatusView::doPlay);
    QSignalSpy stops(&overlay, &QEVVoiceStatusView::doStopPlay);
    QSignalSpy cancels(&overlay, &QEVVoiceStatusView::doCancel);
    QSignalSpy sends(&overlay, &QEVVoiceStatusView::doSend);
    // The control button means play in three of these states and stop in Playing, which gives the
    // 3 and 1 below. The state is set anew before a click, so the counts do not depend on what a
    // click does to it.
    for (const qint64 state : {VoiceStatusViewState::Recorded, VoiceStatusViewState::Playing,
                               VoiceStatusViewState::PlayStopped, VoiceStatusViewState::ReachedMax}) {
        overlay.setState(state);
        QTest::mouseClick(overlay.controlButton(), Qt::LeftButton);
    }
    EXPECT_EQ(plays.size(), 3);
    EXPECT_EQ(stops.size(), 1);
    QTest::mouseClick(overlay.cancelButton(), Qt::LeftButton);
    QTest::mouseClick(overlay.sendButton(), Qt::LeftButton);
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(sends.size(), 1);
}
