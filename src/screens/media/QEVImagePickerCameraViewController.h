#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QEVCamera;
class QEVImagePickerCameraMaskView;

//! The still camera for a phone held in landscape: the live picture full screen under a turned
//! overlay; a shot, or a picture from the album, goes to the crop screen, which hands the
//! finished picture to cropFinishBlock. The camera runs only while this screen shows.
class QEVImagePickerCameraViewController : public QEVViewController {
    Q_OBJECT
public:
    using CropFinishBlock = std::function<void(const QImage& image)>;

    explicit QEVImagePickerCameraViewController(QWidget* parent = nullptr);
    ~QEVImagePickerCameraViewController() override;

    //! Handed unchanged to every crop screen this camera opens.
    CropFinishBlock cropFinishBlock;

    //! The live picture behind the overlay (black where the camera has none).
    QWidget* cameraShowView();
    QEVImagePickerCameraMaskView* cameraMaskView();
    //! The last live frame shown.
    QImage previewFrame() const;

    void takePhoto();
    //! An unlit torch is lit, a lit one put out; nothing where there is no torch.
    void switchLight();
    bool isLightOn() const;
    //! A picture file through the access check and the chooser, then its crop screen.
    void openAlbumImagePicker();
    //! The crop screen for a still (`shot`) or a picture from the album.
    void openCropViewWithImage(const QImage& image, bool shot);
    //! Closes the camera's stack; cropFinishBlock is not called.
    void cancel();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    QEVBarButtonItem* leftBarButtonItem() override { return nullptr; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    //! A picture that came back from the camera (`shot`) or the chooser: null means it could
    //! not be read.
    void pictureArrived(const QImage& picture, bool shot);

    std::shared_ptr<QEVCamera> m_camera;
    class PreviewView;
    QPointer<PreviewView> m_cameraShowView;
    QPointer<QEVImagePickerCameraMaskView> m_cameraMaskView;
};
