#pragma once

#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVPicturePagesController.h"

#include <QStringList>

#include <functional>
#include <memory>

class QEVImagePickerBottomBar;
class QEVImagePickerHeaderBar;

//! The picker's full-screen preview: pages of pictures with a back arrow and the tick of the
//! picture on screen at the top, the count and "完成" at the bottom; a single tap hides or shows
//! both bars. Ticks go into the grid's own list, under the same limit.
class QEVImagePickerPreviewController : public QEVPicturePagesController {
    Q_OBJECT
public:
    explicit QEVImagePickerPreviewController(QWidget* parent = nullptr);
    ~QEVImagePickerPreviewController() override;

    const QStringList& assets() const { return m_assets; }
    void setAssets(const QStringList& assets) { m_assets = assets; }
    const std::shared_ptr<QStringList>& selectedAssets() const { return m_selectedAssets; }
    void setSelectedAssets(std::shared_ptr<QStringList> selected);
    int maxImageCount() const { return m_maxImageCount; }
    void setMaxImageCount(int count) { m_maxImageCount = count; }

    //! "完成" was tapped.
    std::function<void()> selectedFinishBlock;
    QEVImagePickerController::SeletedLimitBlock seletedLimitBlock;

    QEVImagePickerHeaderBar* headerView() const { return m_headerView; }
    QEVImagePickerBottomBar* footerView() const { return m_footerView; }

    //! The tick of the current picture changed to `checked` by the user.
    void checkPhotoView(bool checked);
    void toggleChrome() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int pictureCount() const override { return int(m_assets.size()); }
    void placePicture(QEVImagePickerPhotoView* page, int index) override;
    void currentPictureChanged() override { updateHeaderView(); }
    void layoutChrome() override;

private:
    void updateHeaderView();
    void updateFooterView();
    void setChromeOpacity(qreal opacity);

    QStringList m_assets;
    std::shared_ptr<QStringList> m_selectedAssets;
    int m_maxImageCount = QEVImagePickerController::kDefaultMaxImageCount;
    int m_chromeGeneration = 0;
    QEVImagePickerHeaderBar* m_headerView = nullptr;
    QEVImagePickerBottomBar* m_footerView = nullptr;
};
