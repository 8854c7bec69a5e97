/*
 * Runs a webcam through a Qt capture session that feeds both a live preview and still pictures.
 * start() builds the chain on first use, and later starts reuse it. Frames go from the video sink
 * through frameArrived() to the preview handler. A still is asked for in takePicture(), stored in
 * m_pending under its capture id, and answered by finishShot() when Qt reports a picture or an
 * error for that id.
 */
#include "ui/platform/QEVMultimediaCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMetaObject>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Takes the first device that says it faces back: with a front and then a back camera listed, the
// second is chosen. The result is null when there is no camera, which ensureChain() checks.
QCameraDevice backCamera()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    for (const QCameraDevice& device : inputs) {
        if (device.position() == QCameraDevice::BackFace)
            return device;
    }
    // A desktop webcam rarely says where it faces: the system's default one then.
    return QMediaDevices::defaultVideoInput();
}

// Queued, so the caller has returned from takePicture() before the failure arrives. Qt drops the
// call if the context is destroyed first.
void failLater(QObject* context, const QEVCamera::Completion& done)
{
    if (!context || !done)
        return;
    QMetaObject::invokeMethod(
        context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
}

} // namespace

QEVMultimediaCamera::QEVMultimediaCamera() = default;

QEVMultimediaCamera::~QEVMultimediaCamera()
{
    if (m_camera)
        m_camera->stop();
}

bool QEVMultimediaCamera::hasVideoInput()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

std::shared_ptr<QEVCamera> QEVMultimediaCamera::createClientCamera()
{
    // Decided once, at creation, whereas isCameraAvailable() asks the system again on each call
    // and so notices a webcam being unplugged.
    if (hasVideoInput())
        return std::make_shared<QEVMultimediaCamera>();
    // No camera at all: the screens take their path for a device without one.
    return QEVCamera::createDefault();
}

bool QEVMultimediaCamera::isCameraAvailable() const
{
    return hasVideoInput();
}

QEVAuthorizationStatus QEVMultimediaCamera::authorizationStatus() const
{
    // The desktop grants a video input to every program that can open it.
    return QEVAuthorizationStatus::Authorized;
}

bool QEVMultimediaCamera::ensureChain()
{
    // m_camera doubles as the mark that the chain exists, so it may only be set once a device has
    // been found.
    if (m_camera)
        return true;
    const QCameraDevice device = backCamera();
    if (device.isNull())
        return false;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(device);
    m_capture = std::make_unique<QImageCapture>();
    m_capture->setFileFormat(QImageCapture::JPEG);
    m_sink = std::make_unique<QVideoSink>();
    // The session does not own these parts; the unique_ptr members keep them alive.
    m_session->setCamera(m_camera.get());
    m_session->setImageCapture(m_capture.get());
    m_session->setVideoSink(m_sink.get());
    QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
        [this](const QVideoFrame& frame) { frameArrived(frame); });
    QObject::connect(m_capture.get(), &QImageCapture::imageCaptured, m_capture.get(),
        [this](int id, const QImage& picture) { finishShot(id, picture); });
    QObject::connect(m_capture.get(), &QImageCapture::errorOccurred, m_capture.get(),
        [this](int id, QImageCapture::Error, const QString&) { finishShot(id, std::nullopt); });
    return true;
}

void QEVMultimediaCamera::start(QObject* context, PreviewHandler onFrame)
{
    if (!ensureChain())
        return;
    // The base call comes first because the handler is moved away just after. This class reads
    // m_running but does not set it, so the base calls here and in stop() have to stay.
    QEVCamera::start(context, onFrame);
    m_previewContext = context;
    m_onFrame = std::move(onFrame);
    m_camera->start();
}

void QEVMultimediaCamera::stop()
{
    QEVCamera::stop();
    // The handler is cleared before the camera stops, so a late frame reaches nobody. Stills
    // already asked for remain in m_pending and can still be answered.
    m_previewContext = nullptr;
    m_onFrame = {};
    if (m_camera)
        m_camera->stop();
}

void QEVMultimediaCamera::frameArrived(const QVideoFrame& frame)
{
    // Checked before toImage(), which is costly to run on every frame.
    if (!m_running || !m_previewContext || !m_onFrame)
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        m_onFrame(image);
}

void QEVMultimediaCamera::takePicture(QObject* context, Completion done)
{
    if (!m_running || !m_capture || !m_capture->isReadyForCapture()) {
        failLater(context, done);
        return;
    }
    const int id = m_capture->capture();
    // A negative id means that no capture was begun, so no signal would answer it.
    if (id < 0) {
        failLater(context, done);
        return;
    }
    m_pending[id] = Pending{context, std::move(done)};
}

void QEVMultimediaCamera::finishShot(int id, const std::optional<QImage>& picture)
{
    const auto it = m_pending.find(id);
    // An id without an entry was already answered or never stored. This way an error and a picture
    // for the same shot call done only once.
    if (it == m_pending.end())
        return;
    // Copied and erased before done runs, because the callback may take another picture and change
    // the map.
    const Pending shot = it->second;
    m_pending.erase(it);
    if (!shot.context || !shot.done)
        return;
    // An empty still is a failed shot, not an unreadable file.
    if (picture && picture->isNull())
        shot.done(std::nullopt);
    else
        shot.done(picture);
}

// False until the first start() has built the chain, so setTorchMode() has no effect before then.
// The focus methods depend on m_camera in the same way.
bool QEVMultimediaCamera::hasTorch() const
{
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

QEVCamera::TorchMode QEVMultimediaCamera::torchMode() const
{
    return m_camera && m_camera->torchMode() == QCamera::TorchOn ? TorchMode::On
                                                                  : TorchMode::Off;
}

void QEVMultimediaCamera::setTorchMode(TorchMode mode)
{
    if (hasTorch())
        m_camera->setTorchMode(mode == TorchMode::On ? QCamera::TorchOn : QCamera::TorchOff);
}

bool QEVMultimediaCamera::isContinuousFocusSupported() const
{
    return m_camera && m_camera->isFocusModeSupported(QCamera::FocusModeAuto);
}

void QEVMultimediaCamera::setContinuousFocus()
{
    if (isContinuousFocusSupported())
        m_camera->setFocusMode(QCamera::FocusModeAuto);
}
