#pragma once

#include "foundation/platform/QEVCamera.h"

//! The client's camera where the machine has none: taking a picture or a video asks for a file.
class QEVFilePickCamera final : public QEVCamera {
public:
    bool isCameraAvailable() const override { return true; }
    QEVAuthorizationStatus authorizationStatus() const override
    {
        return QEVAuthorizationStatus::Authorized;
    }
    void takePicture(QObject* context, Completion done) override;
    void recordVideo(QObject* context, int maximumDuration, VideoCompletion done) override;
};
