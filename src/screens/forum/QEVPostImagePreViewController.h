#pragma once

#include "ui/QEVViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <memory>

class QEVPageControl;
class QEVPagingScrollView;
class QEVZoomingPageView;

//! The chosen pictures of a new topic full screen, one page each, with a delete button. It
//! works on the posting screen's own list.
class QEVPostImagePreViewController : public QEVViewController {
    Q_OBJECT
public:
    explicit QEVPostImagePreViewController(QWidget* parent = nullptr);
    ~QEVPostImagePreViewController() override;

    //! The picture shown after the one at `current` was deleted and `remaining` are left.
    static qint64 indexAfterDeletion(qint64 current, int remaining);

    void setImages(std::shared_ptr<QList<QImage>> images) { m_images = std::move(images); }
    qint64 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }
    QEVPagingScrollView* scrollView() const { return m_scrollView; }
    QEVPageControl* pageControl() const { return m_pageControl; }

    //! "删除": asks, then removes the picture shown.
    void deleteCurrentImage();
    //! The confirmed deletion.
    void removeCurrentImage();

    QEVBarButtonItem* rightBarButtonItem() override;

Q_SIGNALS:
    //! A picture was removed from the shared list; `index` is the place it had.
    void deleteImageWithIndex(qint64 index);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;
    //! Black behind the pictures (the base screen paints its grey).
    void paintEvent(QPaintEvent* event) override;

private:
    void showImages();
    void updateTitle();
    void placePage(QEVZoomingPageView* page, int index);

    std::shared_ptr<QList<QImage>> m_images;
    qint64 m_currentIndex = 0;
    QEVPagingScrollView* m_scrollView = nullptr;
    QEVPageControl* m_pageControl = nullptr;
};
