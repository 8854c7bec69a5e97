#pragma once

#include "ui/QEVZoomingPageView.h"

#include <QString>

#include <functional>

class QImage;

//! One page of the picker's preview: a picture of the library fitted into the page, zoomable up
//! to 1.5×. A picture asked for earlier and arriving after the page moved on is dropped.
class QEVImagePickerPhotoView : public QEVZoomingPageView {
    Q_OBJECT
public:
    static constexpr qreal kMaximumZoomScale = 1.5;

    explicit QEVImagePickerPhotoView(QWidget* parent = nullptr);

    //! Shows the picture file's screen-sized picture once it is read.
    void setAsset(const QString& asset);
    QString asset() const { return m_asset; }
    //! Shows a picture in memory at once.
    void setImage(const QImage& image);
    void prepareForReuse() override;

    std::function<void()> tapBlock;

protected:
    void handleSingleTap() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();

    QString m_asset;
};
