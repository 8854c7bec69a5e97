#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>

class QEVPagingScrollView;
class QEVZoomingPageView;

//! Pages through pictures a screen has chosen, with a delete button: deleting takes the
//! picture out of the caller's own list and tells the caller; the last one deleted pops the
//! screen. The title shows the position and the count.
class QEVSelectedImagePreviewController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kChromeFadeMsec = 250;
    using ImageList = QList<QImage>;

    explicit QEVSelectedImagePreviewController(QWidget* parent = nullptr);
    ~QEVSelectedImagePreviewController() override;

    //! The caller's list, shared: deleting removes from it. A different list replaces the pages.
    void setSelectedImages(std::shared_ptr<ImageList> images);
    const std::shared_ptr<ImageList>& selectedImages() const { return m_selectedImages; }
    const ImageList& images() const { return m_images; }
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    bool isHidenNavigationBar() const { return m_hidenNavigationBar; }

    //! After each deletion, before the pages are rebuilt.
    std::function<void()> imageDidChangeBlock;

    QEVPagingScrollView* scrollView() const { return m_scrollView; }
    //! Asks "要删除这张照片吗？" about the picture on screen; ignored outside the list.
    void queryDelete();
    //! Deletes the picture on screen.
    void toggleDelete();
    //! Fades the navigation bar out, or back in.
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
    void reloadPhotoViews();
    void setNavigationBarOpacity(qreal opacity);

    std::shared_ptr<ImageList> m_selectedImages;
    ImageList m_images;
    int m_currentIndex = 0;
    bool m_hidenNavigationBar = false;
    bool m_trackScroll = false;
    int m_chromeGeneration = 0;
    QEVPagingScrollView* m_scrollView = nullptr;
};
