#pragma once

#include <functional>
#include <memory>

//! A cancellable one-shot timer on the main thread. The delivery watchdogs run on it so that tests
//! can replace the factory and fire timers by hand instead of waiting.
class QEVOneShotTimer {
public:
    using Factory = std::function<std::unique_ptr<QEVOneShotTimer>()>;

    virtual ~QEVOneShotTimer() = default;
    //! (Re)starts the timer; `onTimeout` runs once on expiry unless stop() comes first.
    virtual void start(int msecs, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    //! A new timer from the installed factory (a QTimer-based one by default).
    static std::unique_ptr<QEVOneShotTimer> create();
    //! Test-only: installs a factory; an empty one restores the default.
    static void setFactoryForTesting(Factory factory);
};
