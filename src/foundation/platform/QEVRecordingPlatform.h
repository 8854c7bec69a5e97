#pragma once

// Recording fakes of the platform stand-ins, for tests: they keep what they were asked to do and
// let the test play the platform's part (deliver a token, finish a camera shot, answer as
// WeChat).

#include "foundation/platform/QEVAlbumSaver.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVAppBadge.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVCamera.h"
#include "foundation/platform/QEVPhotoLibrary.h"
#include "foundation/platform/QEVPushService.h"
#include "foundation/platform/QEVSystemSounds.h"
#include "foundation/platform/QEVURLOpener.h"
#include "foundation/platform/QEVWeChatApi.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <vector>

class QEVRecordingPushService final : public QEVPushService {
public:
    void registerForRemoteNotifications(int kinds, TokenHandler tokenHandler) override;
    //! Hands the token to the last registration's handler.
    void deliverToken(const QByteArray& token);
    QList<int> registeredKinds;
    TokenHandler handler;
};

class QEVRecordingAnalytics final : public QEVAnalytics {
public:
    void startWithAppKey(const QString& appKey) override { appKeys << appKey; }
    void event(const QString& eventId) override { events << eventId; }
    QStringList appKeys;
    QStringList events;
};

class QEVRecordingSystemSounds final : public QEVSystemSounds {
public:
    void playAlertSound(int index) override { played << index; }
    QList<int> played;
};

class QEVRecordingURLOpener final : public QEVURLOpener {
public:
    bool canOpenURL(const QUrl& url) const override;
    bool openURL(const QUrl& url) override;
    //! Schemes that count as openable.
    QStringList schemes = {QStringLiteral("http"), QStringLiteral("https")};
    //! The handler is named but does not start: nothing opens.
    bool failsToOpen = false;
    QList<QUrl> opened;
};

class QEVRecordingPhotoLibrary final : public QEVPhotoLibrary {
public:
    bool isSourceAvailable() const override { return available; }
    QEVAuthorizationStatus authorizationStatus() const override { return status; }
    void requestAuthorization(std::function<void(QEVAuthorizationStatus)> done) override;
    QList<QEVPhotoAlbum> albums() const override { return albumList; }
    QString rootPath() const override { return root; }
    bool available = true;
    QEVAuthorizationStatus status = QEVAuthorizationStatus::Authorized;
    //! What a pending request turns into.
    QEVAuthorizationStatus grantedStatus = QEVAuthorizationStatus::Authorized;
    int authorizationRequests = 0;
    QList<QEVPhotoAlbum> albumList;
    QString root;
};

class QEVRecordingCamera final : public QEVCamera {
public:
    bool isCameraAvailable() const override { return available; }
    QEVAuthorizationStatus authorizationStatus() const override { return status; }
    void takePicture(QObject* context, Completion done) override;
    //! Ends the oldest pending shot with the picture (nothing: cancelled). False when none waits.
    bool finish(const std::optional<QImage>& picture);
    int pendingShots() const { return int(m_pending.size()); }

    void start(QObject* context, PreviewHandler onFrame) override;
    void stop() override;
    bool hasPreview() const override { return true; }
    //! Hands the frame to the running preview; false when the camera is not running.
    bool deliverPreviewFrame(const QImage& frame);

    bool hasTorch() const override { return torch; }
    TorchMode torchMode() const override { return m_torchMode; }
    void setTorchMode(TorchMode mode) override;
    bool isContinuousFocusSupported() const override { return focusSupported; }
    void setContinuousFocus() override;

    bool available = true;
    QEVAuthorizationStatus status = QEVAuthorizationStatus::Authorized;
    bool torch = false;
    bool focusSupported = false;
    bool continuousFocus = false;
    int shotsRequested = 0;
    int starts = 0;

private:
    struct Pending {
        QPointer<QObject> context;
        Completion done;
    };
    std::vector<Pending> m_pending;
    QPointer<QObject> m_previewContext;
    PreviewHandler m_onFrame;
    TorchMode m_torchMode = TorchMode::Off;
};

class QEVRecordingAlbumSaver final : public QEVAlbumSaver {
public:
    QString saveImage(const QImage& image, QString* error) override;
    QList<QImage> saved;
    //! When set, every save fails with this text.
    QString failure;
};

class QEVRecordingWeChat final : public QEVWeChatApi {
public:
    bool registerApp(const QString& appId, const QString& description) override;
    //! A URL whose scheme is the registered application id is WeChat's: the queued requests and
    //! responses are handed to the receiver.
    bool handleOpenURL(const QUrl& url, QEVWeChatReceiver* receiver) override;
    bool isWXAppInstalled() const override { return installed; }
    bool isWXAppSupportApi() const override { return installed && supportsApi; }
    bool sendReq(const QEVWeChatRequest& request) override;
    bool sendResp(const QEVWeChatGetMessageResponse& response) override;
    bool installed = true;
    bool supportsApi = true;
    QString appId;
    QString description;
    QList<QUrl> handledURLs;
    std::vector<QEVWeChatRequest> sent;
    std::vector<QEVWeChatGetMessageResponse> sentResponses;
    std::vector<QEVWeChatIncomingRequest> queuedRequests;
    std::vector<QEVWeChatResponse> queuedResponses;
};

class QEVRecordingAppBadge final : public QEVAppBadge {
public:
    void setBadgeNumber(int number) override { numbers << number; }
    int badgeNumber() const override { return numbers.isEmpty() ? 0 : numbers.last(); }
    QList<int> numbers;
};

class QEVRecordingAudioSession final : public QEVAudioSession {
public:
    void setCategory(Category category) override;
    Category category() const override { return current; }
    void setActive(bool isActive) override { active = isActive; }
    std::optional<RecordPermission> recordPermission() const override { return permission; }
    bool canRequestRecordPermission() const override { return canRequest; }
    //! Keeps the request until answerRecordPermission().
    void requestRecordPermission(std::function<void(bool)> answer) override;
    //! The user's choice in the system's question: answers every request kept so far, on the
    //! calling thread.
    void answerRecordPermission(bool granted);
    Category current = Category::Playback;
    QList<Category> categories;
    bool active = false;
    std::optional<RecordPermission> permission = RecordPermission::Granted;
    bool canRequest = true;
    int requests = 0;
    std::vector<std::function<void(bool)>> pendingAnswers;
};

//! Installs a recording fake for every platform service while it lives, then restores the
//! desktop implementations.
struct QEVRecordingPlatform {
    QEVRecordingPlatform();
    ~QEVRecordingPlatform();
    QEVRecordingPlatform(const QEVRecordingPlatform&) = delete;
    QEVRecordingPlatform& operator=(const QEVRecordingPlatform&) = delete;

    std::shared_ptr<QEVRecordingPushService> push;
    std::shared_ptr<QEVRecordingAnalytics> analytics;
    std::shared_ptr<QEVRecordingSystemSounds> sounds;
    std::shared_ptr<QEVRecordingURLOpener> urlOpener;
    std::shared_ptr<QEVRecordingPhotoLibrary> photoLibrary;
    std::shared_ptr<QEVRecordingCamera> camera;
    std::shared_ptr<QEVRecordingAlbumSaver> albumSaver;
    std::shared_ptr<QEVRecordingWeChat> weChat;
    std::shared_ptr<QEVRecordingAppBadge> badge;
    std::shared_ptr<QEVRecordingAudioSession> audioSession;
};
