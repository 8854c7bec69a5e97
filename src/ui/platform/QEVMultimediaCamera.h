#pragma once

#include "foundation/platform/QEVCamera.h"

#include <QPointer>

#include <map>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

//! A webcam through Qt Multimedia: the back-facing camera when there is one, else the first
//! video input; live frames while running and a still from the running session.
class QEVMultimediaCamera final : public QEVCamera {
public:
    QEVMultimediaCamera();
    ~QEVMultimediaCamera() override;

    //! Whether the machine lists any video input.
    static bool hasVideoInput();
    //! The client's camera: this one where a video input exists, else none (the headless
    //! core's stand-in, which reports the camera unavailable).
    static std::shared_ptr<QEVCamera> createClientCamera();

    bool isCameraAvailable() const override;
    QEVAuthorizationStatus authorizationStatus() const override;
    //! Fails (nothing) when the camera is not running or not ready for a still.
    void takePicture(QObject* context, Completion done) override;

    void start(QObject* context, PreviewHandler onFrame) override;
    void stop() override;
    bool hasPreview() const override { return true; }

    bool hasTorch() const override;
    TorchMode torchMode() const override;
    void setTorchMode(TorchMode mode) override;
    bool isContinuousFocusSupported() const override;
    void setContinuousFocus() override;

private:
    struct Pending {
        QPointer<QObject> context;
        Completion done;
    };
    //! Builds the capture chain on first use; false when there is no video input.
    bool ensureChain();
    void finishShot(int id, const std::optional<QImage>& picture);
    void frameArrived(const QVideoFrame& frame);

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QImageCapture> m_capture;
    std::unique_ptr<QVideoSink> m_sink;
    QPointer<QObject> m_previewContext;
    PreviewHandler m_onFrame;
    std::map<int, Pending> m_pending;
};
