#pragma once

#include "screens/media/QEVImagePickerAlbum.h"
#include "screens/media/QEVImagePickerSettings.h"
#include "ui/QEVCollectionView.h"
#include "ui/QEVViewController.h"

#include <QSizeF>
#include <QStringList>

#include <memory>

class QEVImagePickerBottomBar;

//! The grid of one album: four columns of thumbnails with a tick each, the newest at the bottom,
//! and the bar with "预览", "完成" and the count. Ticks are kept in the order they were made,
//! up to the limit; "完成" scales the ticked pictures, closes the picker and hands them over.
class QEVImagePickerThumbController : public QEVViewController,
                                      public QEVImagePickerSettings,
                                      private QEVCollectionViewDataSource,
                                      private QEVCollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 5;
    static constexpr int kColumns = 4;

    explicit QEVImagePickerThumbController(const QEVImagePickerAlbum& album,
        QWidget* parent = nullptr);
    ~QEVImagePickerThumbController() override;

    //! A grid item's side on a screen `screenWidth` points wide: four columns with 5-point gaps
    //! and 5-point margins fill the width.
    static qreal thumbSide(qreal screenWidth);

    const QStringList& assets() const { return m_assets; }
    //! The ticked pictures in the order ticked; the preview shares and changes the same list.
    const std::shared_ptr<QStringList>& selectedAssets() const { return m_selectedAssets; }
    QEVCollectionView* collectionView();
    QEVImagePickerBottomBar* footerView();

    //! A tick or untick of item `index` (the cell already shows the new state).
    void checkWithIndex(int index, bool checked);
    void previewPhotosWithIndex(int index);
    void previewSelectedPhotos();
    void finishSelect();
    void cancel();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QEVBarButtonItem* rightBarButtonItem() override;

private:
    void updateFooterView();
    void updateContentView();
    //! Brings the last row to the bottom edge of the grid.
    void scrollToNewest();
    void pushPreview(const QStringList& assets, int index, bool withLimitBlock);

    int numberOfItemsInSection(QEVCollectionView* collectionView, int section) override;
    QEVCollectionViewCell* cellForItemAtIndexPath(QEVCollectionView* collectionView,
        const QEVIndexPath& indexPath) override;
    void didSelectItemAtIndexPath(QEVCollectionView* collectionView,
        const QEVIndexPath& indexPath) override;
    void scrollViewDidScroll(QEVScrollView* scrollView) override;

    QStringList m_assets;
    std::shared_ptr<QStringList> m_selectedAssets;
    QEVCollectionView* m_collectionView = nullptr;
    QEVImagePickerBottomBar* m_footerView = nullptr;
    int m_appearGeneration = 0;
    //! The grid stands at the newest picture and stays there through later layouts (the stack's
    //! bar coming back, the window resized) until the user scrolls away.
    bool m_keepNewestInView = false;
};
