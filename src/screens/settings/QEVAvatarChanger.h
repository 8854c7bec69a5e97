#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QByteArray;
class QEVImageView;
class QEVReplyWait;
class QEVTableViewCell;
class QEVUserInfoUpdateNewProtocol;
class QEVViewController;
class QImage;

//! The own avatar's change, shared by the profile screens: the sheet "修改头像" ("拍照" where
//! there is a camera, then "手机相册"), the picker with square editing, the picture encoded as
//! WebP on a worker thread and sent (type 1). On the server's confirmation the record takes the
//! address its reply carries (without one the profile is asked again); a refusal shows the
//! server's text. Only a change this object sent is acted on.
class QEVAvatarChanger : public QObject {
    Q_OBJECT
public:
    //! Action-sheet tags: with a camera ("拍照", "手机相册"), without one ("手机相册").
    static constexpr int kSheetWithCamera = 1001;
    static constexpr int kSheetAlbumOnly = 1002;

    //! The sheet and the picker are shown over `host`, which also owns this object.
    explicit QEVAvatarChanger(QEVViewController* host);
    ~QEVAvatarChanger() override;

    //! The avatar change the service takes: type 1, the name field "webp", the WebP bytes.
    static QEVUserInfoUpdateNewProtocol avatarUpdateRequest(const QByteArray& webp);
    //! The avatar full size, zooming out of `fromImageView`; the default picture without one.
    static void viewAvatar(QWidget* window, const QString& avatarURL, QEVImageView* fromImageView);
    //! The row "头像" with the own avatar (`placeholder` until it loads); a tap on the picture
    //! shows it full size over `host`'s window.
    static QEVTableViewCell* avatarRow(QWidget* host, const QString& placeholder);

    //! Cache file name of the avatar picture last sent and not yet answered; empty otherwise.
    QString imageName() const { return m_imageName; }

    //! The sheet to take a new avatar from the camera or the album.
    void changeAvatarInfo();
    void actionSheetDidDismiss(int tag, int buttonIndex);
    void goCapture();
    void goPhotoLibrary();
    //! The chosen picture: encoded on a worker thread, then sent.
    void sendAvatar(const QImage& picture);

Q_SIGNALS:
    //! The record took a new avatar address.
    void avatarChanged();

private:
    void openPicker(int sourceType);
    void modifyAvatarNotify(const QString& avatarURL);
    void modifyAvatarFailed(const QString& text);

    QPointer<QEVViewController> m_host;
    QString m_imageName;
    //! The picture sent, until the service answers it.
    QEVReplyWait* m_saveWait = nullptr;
};
