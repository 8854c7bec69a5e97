#pragma once

#include "screens/web/QEVPortalViewController.h"

#include <functional>

//! "学习", root of the learning tab: the service's learning-resource portal. Its links launch a
//! partner app once the service authorised it (or send the user to the partner's download page),
//! start a photo question, or open on a browser page of their own.
class QEVStudyViewController : public QEVPortalViewController {
    Q_OBJECT
public:
    //! The portal on the web portal host when the service named none.
    static constexpr char kDefaultPortalPath[] = "/apps/resource/ResourceClient/index";
    //! In a tapped link: the rest of the address is a partner app's encrypted launch payload.
    static constexpr char kOpenAppMarker[] = "qph_open_app?";
    //! In a tapped link: start a photo question.
    static constexpr char kPhotoAnswerMarker[] = "take_photo_to_get_answer";
    //! This app's own id towards the partner apps it launches.
    static constexpr char kOwnAppID[] = "cn.falen.parent";
    //! The launch request's type.
    static constexpr qint64 kLaunchType = 4;

    //! The screen a photo question starts on (nothing: photo questions are not available).
    using PhotoAnswerFactory = std::function<QEVViewController*()>;

    explicit QEVStudyViewController(QWidget* parent = nullptr);

    //! The portal address for this appearance: the service's pxURL, else the default portal;
    //! with "/sid/" and the token for a signed-in user.
    static QString portalAddress();

    //! Choosing the tab marks its app messages read.
    void didSelectTabBar() override;
    //! Only links tapped on the portal are caught; the tab's own page never follows one.
    bool shouldStartLoad(const QEVWebNavigation& navigation) override;

    //! Presents the photo question's first screen in a navigation stack of its own.
    void loadPhotoAnswerPage();
    //! The launch flow: the payload's app id and key, the service's authority, the app's
    //! details, then the partner app or its download page. Every failure ends quietly.
    void requestAppInfoWithEncrpytString(const QString& payload);
    //! Opens the installed partner with the user's identity, else its download address (http or
    //! https only).
    void openAppWithAppId(const QString& appId, const QString& appURL);

    //! Installs the photo question's first screen (the photo-question screens do so).
    static void setPhotoAnswerFactory(PhotoAnswerFactory factory);

protected:
    QString currentPortalAddress() const override { return portalAddress(); }
};
