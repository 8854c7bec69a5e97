#include "connection/QEVConnectionBackoff.h"

#include <algorithm>

int QEVConnectionBackoff::reconnectDelay(int configuredMs) const {
    const qint64 base = std::max(1, configuredMs);
    const qint64 last = std::max<qint64>(base, kReconnectLastMs);
    // The first attempt after a failed one still comes after the configured delay.
    return int(std::min(base << std::clamp(m_failedAttempts - 1, 0, 20), last));
}

bool QEVConnectionBackoff::isNewDelay(int delayMs) {
    if (delayMs == m_loggedDelay)
        return false;
    m_loggedDelay = delayMs;
    return true;
}

qint64 QEVConnectionBackoff::restartAllowedAt(qint16 kind, qint64 nowMs) const {
    const auto it = m_series.constFind(kind);
    if (it == m_series.cend() || nowMs - it->lastAt >= kUnansweredSeriesMs)
        return nowMs;
    return it->lastAt + it->gapMs;
}

int QEVConnectionBackoff::restarted(qint16 kind, int firstGapMs, qint64 nowMs) {
    Series& series = m_series[kind];
    if (series.restarts > 0 && nowMs - series.lastAt >= kUnansweredSeriesMs)
        series = Series{};
    // The first restart for a kind comes at once; only a kind lost again after it backs off.
    const qint64 first = std::max(1, firstGapMs);
    const qint64 last = std::max<qint64>(first, kUnansweredRestartLastMs);
    series.gapMs = std::min(first << std::min(series.restarts, 20), last);
    series.lastAt = nowMs;
    return ++series.restarts;
}

int QEVConnectionBackoff::pullRefused() {
    m_pullRetryMs =
        m_pullRetryMs == 0 ? kPullRetryFirstMs : std::min(m_pullRetryMs * 2, kPullRetryLastMs);
    return m_pullRetryMs;
}
