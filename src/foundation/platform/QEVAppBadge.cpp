/*
 * Keeps the badge number in memory and writes it to the debug log.
 */
#include "foundation/platform/QEVAppBadge.h"

#include "foundation/QEVLog.h"

namespace {

class LoggedBadge final : public QEVAppBadge {
public:
    void setBadgeNumber(int number) override
    {
        // The number starts at 0, so a first call with 0 logs nothing.
        if (number == m_number)
            return;
        m_number = number;
        qCDebug(lcFalen) << "badge: icon number" << number;
    }
    int badgeNumber() const override { return m_number; }

private:
    int m_number = 0;
};

} // namespace

std::shared_ptr<QEVAppBadge> QEVAppBadge::createDefault()
{
    return std::make_shared<LoggedBadge>();
}
