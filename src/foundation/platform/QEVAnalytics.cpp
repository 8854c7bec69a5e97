/*
 * Implements analytics by writing the start of the session and each event id to the application
 * log.
 */
#include "foundation/platform/QEVAnalytics.h"

#include "foundation/QEVLog.h"

namespace {

class LogAnalytics final : public QEVAnalytics {
public:
    void startWithAppKey(const QString& appKey) override
    {
        // The log tells whether a key was given, without showing the key.
        if (appKey.isEmpty())
            qCWarning(lcFalen) << "analytics: started without an application key";
        else
            qCInfo(lcFalen) << "analytics: started";
    }
    void event(const QString& eventId) override
    {
        qCInfo(lcFalen).noquote() << "analytics: event" << eventId;
    }
};

} // namespace

std::shared_ptr<QEVAnalytics> QEVAnalytics::createDefault()
{
    return std::make_shared<LogAnalytics>();
}
