#pragma once

#include "foundation/platform/QEVPhotoLibrary.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QObject;

//! The camera. Where the machine has none (and in the headless core) it reports itself
//! unavailable, and the screens take their path for a device without a camera. A camera with a
//! live picture runs between start() and stop().
class QEVCamera {
public:
    //! The picture, or nothing when the user cancelled or the shot failed.
    using Completion = std::function<void(const std::optional<QImage>& picture)>;
    //! One live frame, on the main thread.
    using PreviewHandler = std::function<void(const QImage& frame)>;

    enum class TorchMode { Off, On };

    virtual ~QEVCamera() = default;
    virtual bool isCameraAvailable() const = 0;
    virtual QEVAuthorizationStatus authorizationStatus() const = 0;
    //! `done` is called once, later, on the main thread, unless `context` is gone by then.
    virtual void takePicture(QObject* context, Completion done) = 0;

    //! The recorded video's file, or an empty path when the user cancelled or it failed.
    using VideoCompletion = std::function<void(const QString& path)>;
    //! Records at most `maximumDuration` seconds; called like takePicture. Without a camera:
    //! nothing, reported as such.
    virtual void recordVideo(QObject* context, int maximumDuration, VideoCompletion done);

    //! Starts the live picture; frames go to `onFrame` until stop() or until `context` is gone.
    //! A camera without a live picture only remembers that it runs.
    virtual void start(QObject* context, PreviewHandler onFrame);
    virtual void stop();
    virtual bool isRunning() const { return m_running; }
    virtual bool hasPreview() const { return false; }

    virtual bool hasTorch() const { return false; }
    virtual TorchMode torchMode() const { return TorchMode::Off; }
    //! Ignored where there is no torch.
    virtual void setTorchMode(TorchMode mode);

    virtual bool isContinuousFocusSupported() const { return false; }
    //! Ignored where focusing is not supported.
    virtual void setContinuousFocus();

    static std::shared_ptr<QEVCamera> createDefault();

protected:
    bool m_running = false;
};
