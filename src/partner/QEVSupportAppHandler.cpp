#include "partner/QEVSupportAppHandler.h"

#include "foundation/QEVLog.h"

#include <QTimer>

#include <memory>

namespace {
std::unique_ptr<QEVSupportAppHandler>& instanceStorage()
{
    static std::unique_ptr<QEVSupportAppHandler> instance;
    return instance;
}
} // namespace

QEVSupportAppHandler* QEVSupportAppHandler::handler()
{
    auto& instance = instanceStorage();
    if (!instance)
        instance.reset(new QEVSupportAppHandler());
    return instance.get();
}

void QEVSupportAppHandler::resetForTesting()
{
    instanceStorage().reset();
}

void QEVSupportAppHandler::retainRequest(const QPHRequest& request,
                                         const std::function<bool()>& ready)
{
    m_pending = request;
    if (ready && ready())
        QTimer::singleShot(kHandleDelayMs, this, &QEVSupportAppHandler::handleQPHRequest);
}

void QEVSupportAppHandler::handleQPHRequest()
{
    if (!m_pending)
        return;
    const QPHRequest request = *m_pending;
    m_pending.reset();
    qCInfo(lcFalen) << "partner request handled";
    Q_EMIT requestHandled(request);
}
