#pragma once

#include <functional>
#include <memory>

class QEVAlbumSaver;
class QEVAnalytics;
class QEVAppBadge;
class QEVAudioSession;
class QEVCamera;
class QEVPhotoLibrary;
class QEVPushService;
class QEVSystemSounds;
class QEVURLOpener;
class QEVWeChatApi;

//! The process's stand-ins for the phone platform's services. Each starts as the desktop
//! implementation; the client may install better ones at start-up and tests inject recording
//! fakes. Setting nullptr restores the desktop implementation.
class QEVPlatform {
public:
    QEVPlatform() = delete;

    static std::shared_ptr<QEVPushService> pushService();
    static void setPushService(std::shared_ptr<QEVPushService> service);
    static std::shared_ptr<QEVAnalytics> analytics();
    static void setAnalytics(std::shared_ptr<QEVAnalytics> analytics);
    static std::shared_ptr<QEVSystemSounds> systemSounds();
    static void setSystemSounds(std::shared_ptr<QEVSystemSounds> sounds);
    static std::shared_ptr<QEVURLOpener> urlOpener();
    static void setURLOpener(std::shared_ptr<QEVURLOpener> opener);
    static std::shared_ptr<QEVPhotoLibrary> photoLibrary();
    static void setPhotoLibrary(std::shared_ptr<QEVPhotoLibrary> library);
    static std::shared_ptr<QEVCamera> camera();
    static void setCamera(std::shared_ptr<QEVCamera> camera);
    //! The camera is made by `make` when it is first asked for: finding the machine's video
    //! inputs loads a media backend, which start-up need not wait for.
    static void setCameraFactory(std::function<std::shared_ptr<QEVCamera>()> make);
    static std::shared_ptr<QEVAlbumSaver> albumSaver();
    static void setAlbumSaver(std::shared_ptr<QEVAlbumSaver> saver);
    static std::shared_ptr<QEVWeChatApi> weChat();
    static void setWeChat(std::shared_ptr<QEVWeChatApi> weChat);
    static std::shared_ptr<QEVAppBadge> appBadge();
    static void setAppBadge(std::shared_ptr<QEVAppBadge> badge);
    static std::shared_ptr<QEVAudioSession> audioSession();
    static void setAudioSession(std::shared_ptr<QEVAudioSession> session);

    //! Test-only: every service back to its desktop implementation.
    static void resetForTesting();
};
