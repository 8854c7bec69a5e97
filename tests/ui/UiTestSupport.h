#pragma once

#include "ui/QEVAnimator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

namespace falen::test {

//! Animations end at once and delayed steps wait for runPending(), for one test's lifetime.
struct ManualAnimations {
    ManualAnimations() { QEVAnimator::setManualForTesting(true); }
    ~ManualAnimations() { QEVAnimator::setManualForTesting(false); }
    static int runPending() { return QEVAnimator::runPendingForTesting(); }
};

//! Runs the deletions queued with deleteLater.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

//! A finger drag on `widget` from `from` to `to` (widget coordinates) in `steps` moves.
inline void drag(QWidget* widget, QPoint from, QPoint to, int steps = 6)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

//! A drag that is not released yet.
inline void dragWithoutRelease(QWidget* widget, QPoint from, QPoint to, int steps = 6)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(widget, from + (to - from) * i / steps);
}

} // namespace falen::test
