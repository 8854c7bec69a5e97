#pragma once

#include "screens/media/QEVImagePickerController.h"
#include "ui/QEVViewController.h"

#include <QStringList>

#include <functional>
#include <memory>

class QEVImagePickerBottomBar;
class QEVImagePickerHeaderBar;
class QEVImagePickerPhotoView;
class QEVPagingScrollView;
class QEVZoomingPageView;

//! The picker's full-screen preview: pages of pictures with a back arrow and the tick of the
//! picture on screen at the top, the count and "完成" at the bottom; a single tap hides or shows
//! both bars. Ticks go into the grid's own list, under the same limit.
class QEVImagePickerPreviewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kChromeFadeMsec = 250;

    explicit QEVImagePickerPreviewController(QWidget* parent = nullptr);
    ~QEVImagePickerPreviewController() override;

    const QStringList& assets() const { return m_assets; }
    void setAssets(const QStringList& assets) { m_assets = assets; }
    const std::shared_ptr<QStringList>& selectedAssets() const { return m_selectedAssets; }
    void setSelectedAssets(std::shared_ptr<QStringList> selected);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    int maxImageCount() const { return m_maxImageCount; }
    void setMaxImageCount(int count) { m_maxImageCount = count; }

    //! "完成" was tapped.
    std::function<void()> selectedFinishBlock;
    QEVImagePickerController::SeletedLimitBlock seletedLimitBlock;

    QEVPagingScrollView* scrollView() const { return m_scrollView; }
    QEVImagePickerHeaderBar* headerView() const { return m_headerView; }
    QEVImagePickerBottomBar* footerView() const { return m_footerView; }
    //! The page in view showing `index`, or null.
    QEVImagePickerPhotoView* photoViewAt(int index) const;

    //! The tick of the current picture changed to `checked` by the user.
    void checkPhotoView(bool checked);
    //! Hides both bars (fading) when they show, else shows them.
    void toggleChrome();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QEVZoomingPageView* makePhotoView();
    void placePhotoView(QEVZoomingPageView* page, int index);
    void scrollViewDidScroll();
    void updateScrollViewOffset();
    void updateHeaderView();
    void updateFooterView();
    void showMaxAlertView();
    void setChromeOpacity(qreal opacity);

    QStringList m_assets;
    std::shared_ptr<QStringList> m_selectedAssets;
    int m_currentIndex = 0;
    int m_maxImageCount = QEVImagePickerController::kDefaultMaxImageCount;
    bool m_trackScroll = false;
    int m_chromeGeneration = 0;
    QEVPagingScrollView* m_scrollView = nullptr;
    QEVImagePickerHeaderBar* m_headerView = nullptr;
    QEVImagePickerBottomBar* m_footerView = nullptr;
};
