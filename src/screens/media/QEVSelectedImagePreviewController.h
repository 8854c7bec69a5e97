#pragma once

#include "screens/media/QEVPicturePagesController.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>

//! Pages through pictures a screen has chosen, with a delete button: deleting takes the
//! picture out of the caller's own list and tells the caller; the last one deleted pops the
//! screen. The title shows the position and the count.
class QEVSelectedImagePreviewController : public QEVPicturePagesController {
    Q_OBJECT
public:
    using ImageList = QList<QImage>;

    explicit QEVSelectedImagePreviewController(QWidget* parent = nullptr);
    ~QEVSelectedImagePreviewController() override;

    //! The caller's list, shared: deleting removes from it. A different list replaces the pages.
    void setSelectedImages(std::shared_ptr<ImageList> images);
    const std::shared_ptr<ImageList>& selectedImages() const { return m_selectedImages; }
    const ImageList& images() const { return m_images; }
    bool isHidenNavigationBar() const { return m_hidenNavigationBar; }

    //! After each deletion, before the pages are rebuilt.
    std::function<void()> imageDidChangeBlock;

    //! Asks "要删除这张照片吗？" about the picture on screen; ignored outside the list.
    void queryDelete();
    //! Deletes the picture on screen.
    void toggleDelete();
    //! Fades the navigation bar out, or back in.
    void toggleChrome() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int pictureCount() const override { return int(m_images.size()); }
    void placePicture(QEVImagePickerPhotoView* page, int index) override;
    void currentPictureChanged() override { updateHeaderView(); }

private:
    void updateHeaderView();
    void setNavigationBarOpacity(qreal opacity);

    std::shared_ptr<ImageList> m_selectedImages;
    ImageList m_images;
    bool m_hidenNavigationBar = false;
    int m_chromeGeneration = 0;
};
