#pragma once

#include "screens/settings/QEVAvatarChanger.h"
#include "ui/QEVTableViewController.h"

#include <QStringList>

class QEVImageView;
class QEVUserInfoUpdateNewProtocol;
class QImage;

//! The signed-in parent's account as the school keeps it: the avatar (viewed full size, or
//! replaced from the camera or the album), the child's name, the parent's identity, the growth
//! motto (edited in its own screen) and the child's classes.
class QEVUserChildViewController : public QEVTableViewController {
    Q_OBJECT
public:
    //! Action-sheet tags: with a camera ("拍照", "手机相册"), without one ("手机相册").
    static constexpr int kSheetWithCamera = QEVAvatarChanger::kSheetWithCamera;
    static constexpr int kSheetAlbumOnly = QEVAvatarChanger::kSheetAlbumOnly;

    explicit QEVUserChildViewController(QWidget* parent = nullptr);
    ~QEVUserChildViewController() override;

    //! One row per class name of `childClassInfo` (names joined by ","), each "-" turned into a
    //! line break; an empty value still gives one empty row.
    static QStringList classRows(const QString& childClassInfo);
    //! The avatar change the service takes: type 1, the name field "webp", the WebP bytes.
    static QEVUserInfoUpdateNewProtocol avatarUpdateRequest(const QByteArray& webp);

    QStringList classInfos() const { return m_classInfos; }
    //! Cache file name of the avatar picture last sent and not yet answered; empty otherwise.
    QString imageName() const;

    void viewAvatar(const QString& avatarURL, QEVImageView* fromImageView);
    //! The sheet to take a new avatar from the camera or the album.
    void changeAvatarInfo();
    void actionSheetDidDismiss(int tag, int buttonIndex);
    void goCapture();
    void goPhotoLibrary();
    void goModifySign();
    //! The chosen picture: encoded on a worker thread, then sent.
    void sendAvatar(const QImage& picture);

    int numberOfSectionsInTableView(QEVTableView* tableView) override { return 3; }
    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

protected:
    QWidget* footerView() override;

private:
    void reloadIfLoaded();

    QStringList m_classInfos;
    QEVAvatarChanger* m_avatarChanger;
};
