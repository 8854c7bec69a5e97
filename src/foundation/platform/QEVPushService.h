#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

//! Remote-notification registration: asks for the device token that the message server is told
//! (command 0x1257). The token arrives later, on the main thread.
class QEVPushService {
public:
    using TokenHandler = std::function<void(const QByteArray& deviceToken)>;
    //! The notification kinds asked for: badge, sound and alert.
    static constexpr int kAllKinds = 7;

    virtual ~QEVPushService() = default;
    virtual void registerForRemoteNotifications(int kinds, TokenHandler tokenHandler) = 0;

    //! The desktop stand-in: a stable 32-byte token of this machine, delivered asynchronously.
    static std::shared_ptr<QEVPushService> createDefault();
};
