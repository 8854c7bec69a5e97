/*
 * Matches navigations to taps: pressed opens a numbered press, targetFound and released complete
 * it in either order, and judge spends it. One earlier tap is held beside the current press, so
 * two can await their navigations at once.
 */
#include "ui/QEVWebPressGate.h"

quint64 QEVWebPressGate::pressed() {
    m_earlierTap.reset();
    // Reads the flags of the previous press, so it must run before they are reset below.
    if (isTapPending())
        m_earlierTap = m_target;
    m_target = Target();
    m_found = false;
    m_released = false;
    m_tapped = false;
    m_used = false;
    return ++m_press;
}

bool QEVWebPressGate::targetFound(quint64 press, const Target& target) {
    if (press != m_press || m_found)
        return false;
    m_target = target;
    m_found = true;
    return true;
}

void QEVWebPressGate::released(bool tapped) {
    if (m_used || m_released)
        return;
    m_released = true;
    m_tapped = tapped;
}

QEVWebPressGate::Verdict QEVWebPressGate::judge(const QUrl& url, Start start) {
    // The engine starts taps in their order: the earlier one's navigation comes first.
    if (m_earlierTap && leadsTo(*m_earlierTap, url, start)) {
        // Emptying the slot lets the earlier tap allow one navigation only; the current press
        // stays unspent.
        m_allowed = *std::exchange(m_earlierTap, std::nullopt);
        return Verdict::Parent;
    }
    if (m_used || !m_released || !m_tapped)
        return Verdict::Page;
    if (!m_found)
        return Verdict::Undecided;
    // A mismatch does not spend the press: a later navigation to its target can still match.
    if (!leadsTo(m_target, url, start))
        return Verdict::Page;
    m_used = true;
    m_allowed = m_target;
    return Verdict::Parent;
}

void QEVWebPressGate::forget() {
    // Also makes released ignore the lift of a press begun before the new document.
    m_used = true;
    m_earlierTap.reset();
}

bool QEVWebPressGate::leadsTo(const Target& target, const QUrl& url, Start start) {
    if (!url.isValid() || !target.url.isValid())
        return false;
    switch (target.kind) {
    case Target::Kind::Link:
        return start == Start::Link &&
               url.toString(QUrl::FullyEncoded) == target.url.toString(QUrl::FullyEncoded);
    case Target::Kind::Form: {
        if (start != Start::Form)
            return false;
        // A form sent by address replaces the query with its fields.
        const auto base = [post = target.post](const QUrl& address) {
            return (post ? address.adjusted(QUrl::RemoveFragment)
                         : address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))
                .toString(QUrl::FullyEncoded);
        };
        // Unless posted, /find?a=1 matches /find?q=x, since both reduce to /find; when posted, the
        // queries must agree too.
        return base(url) == base(target.url);
    }
    default:
        return false;
    }
}
