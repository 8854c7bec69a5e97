#include "UiTestSupport.h"
#include "support/QuietCheck.h"

#include "foundation/QEVManualTimeline.h"
#include "ui/QEVLongPressRecognizer.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

using State = QEVLongPressRecognizer::State;

// A view with a child label (presses land on the child) and a parent that counts the clicks
// the recogniser lets through.
class Host : public QWidget {
public:
    Host()
    {
        resize(200, 100);
        view = new QWidget(this);
        view->setGeometry(0, 0, 200, 60);
        child = new QLabel(QStringLiteral("行"), view);
        child->setGeometry(10, 10, 100, 40);
        recognizer = new QEVLongPressRecognizer(view);
        show();
    }
    int releases = 0;
    QWidget* view;
    QLabel* child;
    QEVLongPressRecognizer* recognizer;

protected:
    void mousePressEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(QEVLongPressRecognizerTest, BeginsAfterHalfASecondAndSwallowsItsRelease)
{
    QEVManualTimeline timeline;
    Host host;
    QSignalSpy states(host.recognizer, &QEVLongPressRecognizer::stateChanged);
    QSignalSpy began(host.recognizer, &QEVLongPressRecognizer::pressBegan);
    QTest::mousePress(host.child, Qt::LeftButton, {}, QPoint(20, 20));
    timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec - 1);
    EXPECT_TRUE(states.isEmpty());
    timeline.advance(1);
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.at(0).at(0).value<State>(), State::Began);
    timeline.advance(2000); // holding longer begins nothing more
    EXPECT_EQ(states.size(), 1);
    QTest::mouseRelease(host.child, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states.at(1).at(0).value<State>(), State::Ended);
    EXPECT_EQ(began.size(), 1); // once, at Began only
    EXPECT_EQ(host.releases, 0); // the held press is no tap
    falen::test::expectScreensAtRest();
}

TEST(QEVLongPressRecognizerTest, ShortPressesMovesAndOtherViewsBeginNothing)
{
    QEVManualTimeline timeline;
    Host host;
    QSignalSpy states(host.recognizer, &QEVLongPressRecognizer::stateChanged);
    // Let go early: a plain tap.
    QTest::mousePress(host.child, Qt::LeftButton, {}, QPoint(20, 20));
    timeline.advance(300);
    QTest::mouseRelease(host.child, Qt::LeftButton, {}, QPoint(20, 20));
    timeline.advance(1000);
    EXPECT_EQ(host.releases, 1);
    // Moved more than 10 points (a scroll or a swipe).
    QTest::mousePress(host.child, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(host.child, QPoint(20, 32));
    timeline.advance(1000);
    QTest::mouseRelease(host.child, Qt::LeftButton, {}, QPoint(20, 32));
    // Outside the watched view.
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(20, 80));
    timeline.advance(1000);
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(20, 80));
    EXPECT_TRUE(states.isEmpty());
    falen::test::expectScreensAtRest();
}

} // namespace
