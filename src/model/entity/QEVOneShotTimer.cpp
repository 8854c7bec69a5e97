/*
 * Supplies one-shot timers, from an installed factory if there is one and otherwise built on
 * QTimer.
 */
#include "model/entity/QEVOneShotTimer.h"

#include <QTimer>

namespace {
class QtOneShotTimer final : public QEVOneShotTimer {
public:
    QtOneShotTimer() { m_timer.setSingleShot(true); }
    void start(int msecs, std::function<void()> onTimeout) override
    {
        // A restart must drop the earlier connection too; otherwise the previous callback would
        // run beside the new one on expiry.
        m_timer.stop();
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
        m_timer.start(msecs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

QEVOneShotTimer::Factory& installedFactory()
{
    // Built on first use and shared by create() and the setter; it starts empty, which create()
    // takes as the default.
    static QEVOneShotTimer::Factory factory;
    return factory;
}
} // namespace

std::unique_ptr<QEVOneShotTimer> QEVOneShotTimer::create()
{
    if (const auto& factory = installedFactory())
        return factory();
    return std::make_unique<QtOneShotTimer>();
}

void QEVOneShotTimer::setFactoryForTesting(Factory factory)
{
    installedFactory() = std::move(factory);
}
