#pragma once

#include "foundation/platform/QEVPhotoLibrary.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class QObject;

//! Takes one picture. Where no camera exists the screen layer offers a picture file instead; the
//! headless core has neither and reports the camera unavailable.
class QEVCamera {
public:
    //! The picture, or nothing when the user cancelled or it failed.
    using Completion = std::function<void(const std::optional<QImage>& picture)>;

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

    static std::shared_ptr<QEVCamera> createDefault();
};
