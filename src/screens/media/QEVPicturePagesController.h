#pragma once

#include "ui/QEVViewController.h"

class QEVImagePickerPhotoView;
class QEVPagingScrollView;
class QEVZoomingPageView;

//! The black full-screen pager the picture previews share: one zoomable page a picture, the
//! screen opening at the current one and following the page in view, a single tap on a page
//! showing or hiding the screen's bars. A screen says how many pictures there are, puts each on
//! its page, and updates its bars when the current picture changes.
class QEVPicturePagesController : public QEVViewController {
    Q_OBJECT
public:
    static constexpr int kChromeFadeMsec = 250;

    explicit QEVPicturePagesController(QWidget* parent = nullptr);
    ~QEVPicturePagesController() override;

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index) { m_currentIndex = index; }
    QEVPagingScrollView* scrollView() const { return m_scrollView; }
    //! The page in view showing `index`, or null.
    QEVImagePickerPhotoView* photoViewAt(int index) const;

    //! Hides the screen's bars (fading) when they show, else shows them.
    virtual void toggleChrome() = 0;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    virtual int pictureCount() const = 0;
    //! Puts picture `index` (within the count) on `page`.
    virtual void placePicture(QEVImagePickerPhotoView* page, int index) = 0;
    //! The page in view became the current picture.
    virtual void currentPictureChanged() {}
    //! Lays out the screen's own bars over the pages.
    virtual void layoutChrome() {}

    //! The pager as many pages long as there are pictures, at the current one, which is placed
    //! straight away (so the pages on the way are not read).
    void showCurrentPage();
    //! As showCurrentPage(), and the pages in view show their pictures again: pictures moved
    //! along the list under them.
    void reloadPages();
    bool isCurrentIndexValid() const
    {
        return m_currentIndex >= 0 && m_currentIndex < pictureCount();
    }

private:
    void scrollViewDidScroll();
    void scrollToCurrentPage();

    int m_currentIndex = 0;
    bool m_trackScroll = false;
    QEVPagingScrollView* m_scrollView = nullptr;
};
