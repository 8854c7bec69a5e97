#pragma once

#include "screens/media/QEVImagePickerAlbum.h"
#include "screens/media/QEVImagePickerSettings.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"

#include <QList>

//! The album list of the multi-select picker ("照片"). Once it has the albums it opens the grid of
//! the album with the most pictures without animation, so the user starts in that grid and
//! comes back here with the back button.
class QEVImagePickerAlbumsController : public QEVViewController,
                                       public QEVImagePickerSettings,
                                       private QEVTableViewDataSource,
                                       private QEVTableViewDelegate {
    Q_OBJECT
public:
    explicit QEVImagePickerAlbumsController(QWidget* parent = nullptr);
    ~QEVImagePickerAlbumsController() override;

    //! Presents the picker over `parent`: this list as the root of a navigation stack of its
    //! own, with `settings` handed down to the grids.
    static void presentFrom(QEVViewController* parent, const QEVImagePickerSettings& settings);

    //! The album opened first: the first with strictly the most pictures; -1 when none.
    static int firstAlbumIndex(const QList<int>& assetCounts);

    QEVTableView* table();
    const QList<QEVImagePickerAlbum>& albums() const { return m_albums; }
    void pushThumbPageWithAlbum(const QEVImagePickerAlbum& album, bool animated);
    void cancel();

protected:
    void viewDidLoad() override;
    QEVBarButtonItem* rightBarButtonItem() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepareData();
    void updateUI();

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

    QEVTableView* m_table = nullptr;
    QList<QEVImagePickerAlbum> m_albums;
};
