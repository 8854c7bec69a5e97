/*
 * Replaces the one-shot timers with ones that ignore the interval and run only when a test fires
 * them. Timers enter themselves in a shared state on construction and leave it on destruction; the
 * factory and each timer hold that state too, so it can outlive the ManualTimers object.
 */
#include "model/ManualTimers.h"

#include <functional>

namespace falen::test {

namespace {
class ManualTimer;
}

struct ManualTimers::State {
    QList<ManualTimer*> timers;
};

namespace {
class ManualTimer final : public QEVOneShotTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimers::State> state) : m_state(std::move(state))
    {
        m_state->timers.append(this);
    }
    ~ManualTimer() override { m_state->timers.removeOne(this); }
    void start(int, std::function<void()> onTimeout) override
    {
        m_onTimeout = std::move(onTimeout);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire()
    {
        if (!m_active)
            return;
        // Cleared before the callback runs, so a callback that starts the timer again leaves it
        // active.
        m_active = false;
        // A copy, because the callback may restart or destroy this timer while it runs.
        auto onTimeout = m_onTimeout;
        onTimeout();
    }

private:
    std::shared_ptr<ManualTimers::State> m_state;
    std::function<void()> m_onTimeout;
    bool m_active = false;
};
} // namespace

ManualTimers::ManualTimers() : m_state(std::make_shared<State>())
{
    auto state = m_state;
    QEVOneShotTimer::setFactoryForTesting([state] { return std::make_unique<ManualTimer>(state); });
}

ManualTimers::~ManualTimers()
{
    QEVOneShotTimer::setFactoryForTesting({});
}

void ManualTimers::fireAll()
{
    // A callback may create or destroy timers, hence the copy and the check below.
    const QList<ManualTimer*> timers = m_state->timers;
    for (ManualTimer* timer : timers) {
        if (m_state->timers.contains(timer))
            timer->fire();
    }
}

int ManualTimers::activeCount() const
{
    int count = 0;
    for (const ManualTimer* timer : m_state->timers)
        count += timer->isActive() ? 1 : 0;
    return count;
}

} // namespace falen::test
