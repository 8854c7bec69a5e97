#pragma once

#include "model/entity/QEVOneShotTimer.h"

#include <QList>

#include <memory>

namespace falen::test {

//! Installs one-shot timers that only fire when a test says so; restores the real ones on exit.
class ManualTimers {
public:
    ManualTimers();
    ~ManualTimers();
    //! Fires every active timer once, as if their time had come.
    void fireAll();
    int activeCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace falen::test
