#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QEVViewController;

//! The one way a screen gets pictures. The screen makes a facade, sets the source and a result
//! block, and hands it to presentImagePickerInViewController: the facade checks that the source
//! exists and that access is granted, opens the matching picker over the screen, bounds the
//! size of what comes back, closes the picker and only then gives the pictures to the block.
//! The last facade presented is kept alive until the next one is presented, so callers keep no
//! reference.
//!
//! Sources: 0 the multi-select album picker; 1 one picture from the same album picker (the
//! system album's stand-in); 2 one picture from the camera; 3 one video from the camera; 4 the
//! landscape camera with crop, or where there is no camera its album path (one picture from the
//! album picker, then the same crop). Any other value opens nothing.
class QEVImagePickerController : public QObject {
    Q_OBJECT
public:
    using SelectedFinishBlock = std::function<void(const QList<QImage>& images)>;
    //! (the limit, the flag that shows the standard alert: true on entry).
    using SeletedLimitBlock = std::function<void(int limit, bool* showAlert)>;
    //! (file path, size in KB, thumbnail, duration in whole seconds).
    using PickVideoFinishBlock = std::function<void(const QString& path, qint64 sizeKB,
        const QImage& thumbnail, int duration)>;
    using CropFinishBlock = std::function<void(const QImage& image)>;

    static constexpr int kDefaultMaxImageCount = 9;
    static constexpr int kDefaultVideoMaximumDuration = 60;

    //! The defaults: source 0, at most 9 pictures, the screen in pixels as the upper bound,
    //! 160 × 160 as the lower, scale 0 (the size rule), 60 s of video.
    QEVImagePickerController();
    ~QEVImagePickerController() override;

    //! Keeps `picker` (releasing the facade kept before), remembers `parent` weakly and opens
    //! the source. Returns the kept facade.
    static QEVImagePickerController* presentImagePickerInViewController(
        std::unique_ptr<QEVImagePickerController> picker, QEVViewController* parent);
    //! The facade kept now, or null.
    static QEVImagePickerController* instance();

    //! The album picker over `parent`, for one picture: `picked` gets it unscaled once the
    //! picker has closed (a null picture when its file cannot be read); a cancel calls nothing.
    static void presentSinglePictureAlbums(QEVViewController* parent,
        std::function<void(const QImage& picture)> picked);

    static bool isCameraAvailable();
    static bool isPhotosLibraryAvailable();

    //! The screen's size in points times its scale: the default upper bound.
    static QSizeF defaultScaleAspectFitSize(const QSizeF& screenPoints, qreal screenScale);
    //! "视频压缩后文件大小为…, 确定要发送吗？": in KB up to 1023 KB, else in MB with two decimals.
    static QString videoSizeMessage(qint64 sizeKB);
    //! Ticks or unticks the asset among the picks. A tick beyond the limit is refused: the limit
    //! block hears of it, and the standard alert shows unless the block says not to. False when
    //! refused.
    static bool togglePick(QStringList& picks, const QString& asset, bool checked, int limit,
                           const SeletedLimitBlock& limitBlock);

    int sourceType = 0;
    SelectedFinishBlock selectedFinishBlock;
    int maxImageCount = kDefaultMaxImageCount;
    bool allowsEditing = false;
    QSizeF scaleAspectFitSize;
    QSizeF minScaleAspectFillSize{160, 160};
    //! 0 selects the size rule between the two bounds; anything else scales by exactly that.
    qreal scale = 0;
    int videoMaximumDuration = kDefaultVideoMaximumDuration;
    PickVideoFinishBlock pickVideoFinishBlock;
    SeletedLimitBlock seletedLimitBlock;
    CropFinishBlock cropFinishBlock;

    QEVViewController* parentController() const { return m_parentController; }
    //! Folder of exported videos: documents/"Cache", created on first read.
    QString defaultCachePath();
    void setDefaultCachePath(const QString& path) { m_defaultCachePath = path; }

    //! A picture came back from the single-picture source: scaled, then handed over once the
    //! picker has closed. Nothing happens without a result block or when scaling gives nothing.
    void processImage(const QImage& image);
    //! A video came back: copied into the cache, announced with its size, sent on "发送".
    void processVideoWithURL(const QString& path);

private:
    void open();
    void openMultiImagePicker();
    void openAlbumImagePicker();
    void openCameraImagePicker();
    void openVideoImagePicker();
    void openCustomCameraPicker();
    //! Without a camera: one picture from the album picker, then the camera's crop screen.
    void openCropAlbumPicker();
    //! The access check, then the album picker over the parent for one picture: `picked` gets
    //! it once the picker has closed, while this facade lives; a picture that cannot be read is
    //! said so instead.
    void pickOnePicture(std::function<void(const QImage& picture)> picked);
    //! A single picture from a source: through the square editor when editing is on.
    void pickedImage(const QImage& image);
    void deliverImages(const QList<QImage>& images);

    QPointer<QEVViewController> m_parentController;
    QPointer<QEVViewController> m_editor;
    QString m_defaultCachePath;
};
