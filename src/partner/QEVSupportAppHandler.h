#pragma once

#include "partner/QPHClientApi.h"

#include <QObject>

#include <functional>
#include <optional>

//! Keeps the partner-app request that arrived through an opened URL until the user is signed in
//! and connected. One shared instance.
class QEVSupportAppHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandleDelayMs = 1000;

    static QEVSupportAppHandler* handler();
    //! Test-only: drops the instance.
    static void resetForTesting();

    //! Keeps the request, replacing an earlier one. When `ready` says the user is signed in,
    //! the main shell is shown and the connection is up, it is handled a second later; otherwise
    //! it waits for the sign-in chain's board-list reply.
    void retainRequest(const QPHRequest& request, const std::function<bool()>& ready = {});
    //! Handles the pending request, if any, and forgets it.
    void handleQPHRequest();
    const std::optional<QPHRequest>& pendingRequest() const { return m_pending; }

Q_SIGNALS:
    //! A pending request was handled.
    void requestHandled(const QPHRequest& request);

private:
    QEVSupportAppHandler() = default;
    std::optional<QPHRequest> m_pending;
};
