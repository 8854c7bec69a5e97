#pragma once

#include <QObject>

#include <functional>

//! Runs the screens' short animations and delayed steps. Tests switch it to manual mode, where
//! animations finish at once and delayed steps wait for runPendingForTesting(), so no test sleeps.
class QEVAnimator {
public:
    using Step = std::function<void(qreal progress)>;
    using Done = std::function<void()>;

    //! Calls step with progress from 0 to 1 over msec, then done; both die with context.
    static void animate(QObject* context, int msec, Step step, Done done = {});
    //! Calls fn once after msec unless context is gone by then.
    static void after(QObject* context, int msec, Done fn);

    //! Test-only: animations jump to their end and delayed steps queue until run.
    static void setManualForTesting(bool manual);
    static bool isManual();
    //! Test-only: runs every queued delayed step (also those queued while running); returns how many.
    static int runPendingForTesting();
    static int pendingCountForTesting();
};
