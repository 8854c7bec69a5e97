/*
 * Keeps one shared instance of each service type behind typed getters and setters. The templates
 * give each type its own slot and factory: get fills an empty slot on first use, put replaces it
 * at once, and putFactory empties it until the next get. A single mutex guards all slots and
 * factories. Getters return a copy of the shared_ptr, so a service that a caller already holds
 * outlives its replacement.
 */
#include "foundation/platform/QEVPlatform.h"

#include "foundation/platform/QEVPushService.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVSystemSounds.h"
#include "foundation/platform/QEVURLOpener.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVAlbumSaver.h"
#include "foundation/platform/QEVWeChatApi.h"
#include "foundation/platform/QEVAppBadge.h"
#include "foundation/platform/QEVAudioSession.h"

#include <QMutex>

#include <utility>

namespace {

// Services may be asked for from the scheduler's queue as well as the main thread.
QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

// Each T has its own static, so the type is the key. The reference may be used only while lock()
// is held.
template <typename T>
std::shared_ptr<T>& slot()
{
    static std::shared_ptr<T> service;
    return service;
}

//! What makes the service on first use in place of its desktop implementation, if anything.
template <typename T>
std::function<std::shared_ptr<T>()>& factory()
{
    static std::function<std::shared_ptr<T>()> make;
    return make;
}

// The service is made with the mutex held, so two threads cannot both make it. The mutex is not
// recursive: a factory or createDefault that asks QEVPlatform for a service would block forever.
template <typename T>
std::shared_ptr<T> get()
{
    QMutexLocker locker(&lock());
    auto& service = slot<T>();
    if (!service) {
        // Taken out before it runs, so a factory is tried once. If it returns null, the desktop
        // implementation fills the slot and stays there.
        auto make = std::exchange(factory<T>(), {});
        service = make ? make() : nullptr;
        if (!service)
            service = T::createDefault();
    }
    return service;
}

template <typename T>
void put(std::shared_ptr<T> service)
{
    QMutexLocker locker(&lock());
    // An installed service wins over a factory that has not run yet, and what the factory captured
    // is released.
    factory<T>() = {};
    // If the slot held the last reference, the old service is destroyed here under the mutex, so
    // its destructor must not call back into QEVPlatform.
    slot<T>() = service ? std::move(service) : T::createDefault();
}

template <typename T>
void putFactory(std::function<std::shared_ptr<T>()> make)
{
    QMutexLocker locker(&lock());
    factory<T>() = std::move(make);
    slot<T>().reset();
}

} // namespace

std::shared_ptr<QEVPushService> QEVPlatform::pushService()
{
    return get<QEVPushService>();
}

void QEVPlatform::setPushService(std::shared_ptr<QEVPushService> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVAnalytics> QEVPlatform::analytics()
{
    return get<QEVAnalytics>();
}

void QEVPlatform::setAnalytics(std::shared_ptr<QEVAnalytics> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVSystemSounds> QEVPlatform::systemSounds()
{
    return get<QEVSystemSounds>();
}

void QEVPlatform::setSystemSounds(std::shared_ptr<QEVSystemSounds> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVURLOpener> QEVPlatform::urlOpener()
{
    return get<QEVURLOpener>();
}

void QEVPlatform::setURLOpener(std::shared_ptr<QEVURLOpener> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVPhotoLibrary> QEVPlatform::photoLibrary()
{
    return get<QEVPhotoLibrary>();
}

void QEVPlatform::setPhotoLibrary(std::shared_ptr<QEVPhotoLibrary> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVCamera> QEVPlatform::camera()
{
    return get<QEVCamera>();
}

void QEVPlatform::setCamera(std::shared_ptr<QEVCamera> service)
{
    put(std::move(service));
}

// A camera already made leaves the slot too: the next camera() makes a new one, while holders of
// the old one keep it.
void QEVPlatform::setCameraFactory(std::function<std::shared_ptr<QEVCamera>()> make)
{
    putFactory(std::move(make));
}

std::shared_ptr<QEVAlbumSaver> QEVPlatform::albumSaver()
{
    return get<QEVAlbumSaver>();
}

void QEVPlatform::setAlbumSaver(std::shared_ptr<QEVAlbumSaver> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVWeChatApi> QEVPlatform::weChat()
{
    return get<QEVWeChatApi>();
}

void QEVPlatform::setWeChat(std::shared_ptr<QEVWeChatApi> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVAppBadge> QEVPlatform::appBadge()
{
    return get<QEVAppBadge>();
}

void QEVPlatform::setAppBadge(std::shared_ptr<QEVAppBadge> service)
{
    put(std::move(service));
}

std::shared_ptr<QEVAudioSession> QEVPlatform::audioSession()
{
    return get<QEVAudioSession>();
}

void QEVPlatform::setAudioSession(std::shared_ptr<QEVAudioSession> service)
{
    put(std::move(service));
}

// Null makes put build each desktop implementation right away, and also drops a camera factory
// still waiting. The types are spelled out because nullptr gives the template nothing to deduce
// them from.
void QEVPlatform::resetForTesting()
{
    put<QEVPushService>(nullptr);
    put<QEVAnalytics>(nullptr);
    put<QEVSystemSounds>(nullptr);
    put<QEVURLOpener>(nullptr);
    put<QEVPhotoLibrary>(nullptr);
    put<QEVCamera>(nullptr);
    put<QEVAlbumSaver>(nullptr);
    put<QEVWeChatApi>(nullptr);
    put<QEVAppBadge>(nullptr);
    put<QEVAudioSession>(nullptr);
}
