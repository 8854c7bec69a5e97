#pragma once

#include "foundation/QEVManualTimeline.h"
#include "ui/QEVLongPressRecognizer.h"

#include <QCoreApplication>
#include <QPoint>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace falen::test {

//! A finger on a top-level window. Every event goes to the window's QWindow at a point, so Qt
//! finds the widget under it, gives that widget the mouse on press and sends the moves and the
//! release to it, as on the screen: what lies on top, what takes the mouse and what a drag
//! cancels are part of what a test sees. Points are in the window's own coordinates; the helpers
//! that take a widget only turn its point into a window point.
class WindowPointer {
public:
    //! How long `longPress` holds: past the recognisers' minimum press.
    static constexpr int kLongPressMsec = QEVLongPressRecognizer::kMinimumPressDurationMsec + 100;

    //! The finger on the window that holds `widget` (the widget itself when it is the window).
    explicit WindowPointer(QWidget* widget)
        : m_window(widget ? widget->window() : nullptr)
    {
    }

    QWidget* window() const { return m_window; }

    //! The window point of `at` in `widget` (its middle when `at` is left out).
    QPoint pointOf(const QWidget* widget, QPoint at = QPoint(-1, -1)) const
    {
        const QPoint local = at.x() < 0 ? widget->rect().center() : at;
        return widget->mapTo(m_window, local);
    }

    void press(QPoint point)
    {
        m_down = true;
        m_last = point;
        QTest::mousePress(handle(), Qt::LeftButton, {}, point);
        m_lastPressAt = QTest::lastMouseTimestamp;
        QCoreApplication::processEvents();
    }

    //! Moves the finger (pressed or not) to `point` in one step.
    void move(QPoint point)
    {
        m_last = point;
        QTest::mouseMove(handle(), point);
        QCoreApplication::processEvents();
    }

    void release(QPoint point)
    {
        m_down = false;
        m_last = point;
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    }

    //! A press and a release at one point.
    void tap(QPoint point)
    {
        press(point);
        release(point);
    }
    void tap(const QWidget* widget, QPoint at = QPoint(-1, -1)) { tap(pointOf(widget, at)); }
    //! A tap whose press the events' own clock puts `msec` after the last press of this finger,
    //! however long the test took in between: within the double-tap interval, the second tap of
    //! a double tap. (Between other taps it leaves more than that interval.)
    void tapSoonAfter(QPoint point, int msec)
    {
        // A press is stamped a millisecond after the stamp before it.
        QTest::lastMouseTimestamp = m_lastPressAt + msec - 1;
        tap(point);
    }

    //! Lets `msec` pass with the finger where it is: on the test's manual timeline when one
    //! runs (so the timers due fire), else in real time.
    static void wait(int msec)
    {
        if (QEVManualTimeline* timeline = QEVManualTimeline::current())
            timeline->advance(msec);
        else
            QTest::qWait(msec);
        QCoreApplication::processEvents();
    }

    //! A press at `point` held still for `msec`; the finger stays down.
    void hold(QPoint point, int msec = kLongPressMsec)
    {
        press(point);
        wait(msec);
    }
    //! A press held still long enough to be a long press, then released where it was.
    void longPress(QPoint point, int msec = kLongPressMsec)
    {
        hold(point, msec);
        release(point);
    }
    void longPress(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        longPress(pointOf(widget, at));
    }

    //! A pressed finger moved from `from` to `to` in `steps` even moves; it stays down unless
    //! `release` says otherwise.
    void drag(QPoint from, QPoint to, int steps = 8, bool releaseAtEnd = true)
    {
        press(from);
        moveTo(to, steps);
        if (releaseAtEnd)
            release(to);
    }

    //! The finger, pressed or not, moved from where it is to `to` in `steps` even moves.
    void moveTo(QPoint to, int steps = 8)
    {
        const QPoint from = m_last;
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
    }

    //! Whether the finger is down now.
    bool isDown() const { return m_down; }

private:
    QWindow* handle() const
    {
        Q_ASSERT(m_window);
        // A window that was never shown has no platform window yet; make one so it can be hit.
        if (!m_window->windowHandle())
            m_window->winId();
        return m_window->windowHandle();
    }

    QPointer<QWidget> m_window;
    QPoint m_last;
    bool m_down = false;
    //! When the last press went down, as its event was stamped.
    int m_lastPressAt = 0;
};

} // namespace falen::test
