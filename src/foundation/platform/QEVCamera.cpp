/*
 * Supplies the camera for a machine that has none, together with the base-class behaviour for
 * cameras without video, live picture, torch or focus. Results are queued on the caller's context,
 * never delivered inside the call that asked for them.
 */
#include "foundation/platform/QEVCamera.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace {

class NoCamera final : public QEVCamera {
public:
    bool isCameraAvailable() const override { return false; }
    QEVAuthorizationStatus authorizationStatus() const override
    {
        return QEVAuthorizationStatus::Authorized;
    }
    void takePicture(QObject* context, Completion done) override
    {
        if (!context || !done)
            return;
        // Queued, so `done` runs after takePicture has returned; Qt drops the call if `context` is
        // destroyed first.
        QMetaObject::invokeMethod(
            context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
    }
};

} // namespace

void QEVCamera::recordVideo(QObject* context, int maximumDuration, VideoCompletion done)
{
    if (!context || !done)
        return;
    QMetaObject::invokeMethod(
        context, [done] { done(QString()); }, Qt::QueuedConnection);
}

void QEVCamera::start(QObject*, PreviewHandler)
{
    m_running = true;
}

void QEVCamera::stop()
{
    m_running = false;
}

void QEVCamera::setTorchMode(TorchMode) {}

void QEVCamera::setContinuousFocus() {}

std::shared_ptr<QEVCamera> QEVCamera::createDefault()
{
    return std::make_shared<NoCamera>();
}
