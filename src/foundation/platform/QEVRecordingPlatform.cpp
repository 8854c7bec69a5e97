/*
 * Records what the client asks of the platform's services and lets a test play the system's part.
 * Push registrations, camera shots, preview handlers and microphone requests are stored until the
 * test calls the matching deliver, finish or answer method, which runs the callback directly.
 * Switches such as failsToOpen, installed and failure choose the outcome of the other calls.
 * Constructing QEVRecordingPlatform installs the whole set and destroying it restores the desktop
 * services, so the lifetimes of two must not overlap.
 */
#include "foundation/platform/QEVRecordingPlatform.h"

#include "foundation/platform/QEVPlatform.h"

void QEVRecordingPushService::registerForRemoteNotifications(int kinds, TokenHandler tokenHandler)
{
    registeredKinds << kinds;
    // A later registration replaces the handler. Delivery does not clear it, so a test can deliver
    // a second token to the same one.
    handler = std::move(tokenHandler);
}

void QEVRecordingPushService::deliverToken(const QByteArray& token)
{
    if (handler)
        handler(token);
}

bool QEVRecordingURLOpener::canOpenURL(const QUrl& url) const
{
    return url.isValid() && schemes.contains(url.scheme(), Qt::CaseInsensitive);
}

bool QEVRecordingURLOpener::openURL(const QUrl& url)
{
    // Refused URLs are not recorded: `opened` lists just those for which the caller got true.
    if (!canOpenURL(url) || failsToOpen)
        return false;
    opened << url;
    return true;
}

void QEVRecordingPhotoLibrary::requestAuthorization(
    std::function<void(QEVAuthorizationStatus)> done)
{
    ++authorizationRequests;
    // Each request is counted, but only the first undecided one takes on grantedStatus; a status
    // already decided is reported unchanged.
    if (status == QEVAuthorizationStatus::NotDetermined)
        status = grantedStatus;
    if (done)
        done(status);
}

void QEVRecordingCamera::takePicture(QObject* context, Completion done)
{
    ++shotsRequested;
    m_pending.push_back(Pending{context, std::move(done)});
}

// Answers the oldest waiting shot, one per call. True means that a shot was taken off the queue,
// even when a missing context or handler kept its callback from running.
bool QEVRecordingCamera::finish(const std::optional<QImage>& picture)
{
    if (m_pending.empty())
        return false;
    const Pending shot = m_pending.front();
    // Removed before the callback runs, as that may ask for another shot and change the queue.
    m_pending.erase(m_pending.begin());
    if (shot.context && shot.done)
        shot.done(picture);
    return true;
}

void QEVRecordingCamera::start(QObject* context, PreviewHandler onFrame)
{
    // The base sets m_running, without which deliverPreviewFrame refuses frames. It gets a copy of
    // the handler, which is moved into the member below.
    QEVCamera::start(context, onFrame);
    ++starts;
    m_previewContext = context;
    m_onFrame = std::move(onFrame);
}

void QEVRecordingCamera::stop()
{
    QEVCamera::stop();
    m_previewContext = nullptr;
    m_onFrame = {};
}

bool QEVRecordingCamera::deliverPreviewFrame(const QImage& frame)
{
    if (!m_running || !m_previewContext || !m_onFrame)
        return false;
    m_onFrame(frame);
    return true;
}

void QEVRecordingCamera::setTorchMode(TorchMode mode)
{
    if (torch)
        m_torchMode = mode;
}

void QEVRecordingCamera::setContinuousFocus()
{
    if (focusSupported)
        continuousFocus = true;
}

QString QEVRecordingAlbumSaver::saveImage(const QImage& image, QString* error)
{
    // A failure text set by the test takes precedence over the message for a null picture.
    if (!failure.isEmpty() || image.isNull()) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("no picture to save") : failure;
        return QString();
    }
    saved << image;
    // Counted after the append, so the first picture is recorded-1.jpg.
    return QStringLiteral("recorded-%1.jpg").arg(saved.size());
}

bool QEVRecordingWeChat::registerApp(const QString& id, const QString& text)
{
    appId = id;
    description = text;
    return true;
}

bool QEVRecordingWeChat::handleOpenURL(const QUrl& url, QEVWeChatReceiver* receiver)
{
    handledURLs << url;
    // The URL's scheme must equal the registered id, so before registerApp every URL is refused,
    // though it still appears in handledURLs.
    if (appId.isEmpty() || url.scheme().compare(appId, Qt::CaseInsensitive) != 0)
        return false;
    // Both queues are emptied before delivery, so a receiver that queues more does not disturb the
    // loops and nothing is delivered twice. Without a receiver the queued items are dropped.
    const auto requests = std::exchange(queuedRequests, {});
    const auto responses = std::exchange(queuedResponses, {});
    if (receiver) {
        for (const auto& request : requests)
            receiver->onReq(request);
        for (const auto& response : responses)
            receiver->onResp(response);
    }
    return true;
}

bool QEVRecordingWeChat::sendReq(const QEVWeChatRequest& request)
{
    if (!installed)
        return false;
    sent.push_back(request);
    return true;
}

bool QEVRecordingWeChat::sendResp(const QEVWeChatGetMessageResponse& response)
{
    if (!installed)
        return false;
    sentResponses.push_back(response);
    return true;
}

void QEVRecordingAudioSession::setCategory(Category category)
{
    current = category;
    // Repeats are kept as well, so a test can check the whole order of calls and not just the last
    // category.
    categories << category;
}

void QEVRecordingAudioSession::requestRecordPermission(std::function<void(bool)> answer)
{
    ++requests;
    pendingAnswers.push_back(std::move(answer));
}

void QEVRecordingAudioSession::answerRecordPermission(bool granted)
{
    std::vector<std::function<void(bool)>> answers;
    // Swapped out first: an answer may ask again, and its new request then waits for the next call
    // instead of growing the vector during the loop.
    answers.swap(pendingAnswers);
    // Set before the answers run, so that code reading it from within one sees the decision.
    permission = granted ? RecordPermission::Granted : RecordPermission::Denied;
    for (const auto& answer : answers)
        answer(granted);
}

QEVRecordingPlatform::QEVRecordingPlatform()
    : push(std::make_shared<QEVRecordingPushService>())
    , analytics(std::make_shared<QEVRecordingAnalytics>())
    , sounds(std::make_shared<QEVRecordingSystemSounds>())
    , urlOpener(std::make_shared<QEVRecordingURLOpener>())
    , photoLibrary(std::make_shared<QEVRecordingPhotoLibrary>())
    , camera(std::make_shared<QEVRecordingCamera>())
    , albumSaver(std::make_shared<QEVRecordingAlbumSaver>())
    , weChat(std::make_shared<QEVRecordingWeChat>())
    , badge(std::make_shared<QEVRecordingAppBadge>())
    , audioSession(std::make_shared<QEVRecordingAudioSession>())
{
    // QEVPlatform shares these objects with the members, so a test reads from the members what the
    // client did through QEVPlatform.
    QEVPlatform::setPushService(push);
    QEVPlatform::setAnalytics(analytics);
    QEVPlatform::setSystemSounds(sounds);
    QEVPlatform::setURLOpener(urlOpener);
    QEVPlatform::setPhotoLibrary(photoLibrary);
    QEVPlatform::setCamera(camera);
    QEVPlatform::setAlbumSaver(albumSaver);
    QEVPlatform::setWeChat(weChat);
    QEVPlatform::setAppBadge(badge);
    QEVPlatform::setAudioSession(audioSession);
}

QEVRecordingPlatform::~QEVRecordingPlatform()
{
    // Puts back every service, including one that a test replaced after construction.
    QEVPlatform::resetForTesting();
}
