#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

namespace falen::test {

//! The longest stretch, in milliseconds, in which the calling thread's event loop did not turn
//! while this lives.
class LoopGaps {
public:
    LoopGaps()
    {
        m_clock.start();
        m_timer.callOnTimeout([this] { m_longest = qMax(m_longest, m_clock.restart()); });
        m_timer.start(5);
    }
    qint64 longestMs() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace falen::test
