/*
 * Shows the study portal and decides what a clicked portal link opens. shouldStartLoad() sorts
 * links by markers in their address: a partner app, the photo question screen or, for all others,
 * a browser page pushed on top. The portal page itself stays where it is in these cases. A partner
 * link takes the longest path: its payload is decrypted, the service is asked for permission and
 * then for the app's details, and at last the installed app is answered or its download page
 * opened. The factory for the photo screen is shared by all instances.
 */
#include "screens/web/QEVStudyViewController.h"

#include "connection/QEVSupportAppHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVURLOpener.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "network/QEVHttpEngine.h"
#include "partner/QPHClientApi.h"
#include "partner/QPHResponse.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWebView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

namespace {

// The local static is created on first use, so the factory can be set from anywhere without
// depending on the order in which globals are initialised. It is empty until
// setPhotoAnswerFactory() fills it.
QEVStudyViewController::PhotoAnswerFactory& photoAnswerFactory()
{
    static QEVStudyViewController::PhotoAnswerFactory factory;
    return factory;
}

// A member of the launch payload or a reply as text: a string as it is, a number as its digits.
QString textMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // The number 42 and the string "42" both give "42". A missing member, a boolean or an object
    // gives an empty string.
    return value.isDouble() ? value.toVariant().toString() : value.toString();
}

// An array or broken JSON gives nullopt, while an empty object is still a value, so callers must
// expect members to be missing.
std::optional<QJsonObject> jsonObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QEVStudyViewController::QEVStudyViewController(QWidget* parent)
    : QEVPortalViewController(QStringLiteral("学习"), parent)
{
}

QString QEVStudyViewController::portalAddress()
{
    return QEVPortalViewController::portalAddress(QEVSetting::sharedSetting()->pxURL(),
                                                  kDefaultPortalPath);
}

void QEVStudyViewController::didSelectTabBar()
{
    QEVAppMsgDataHandler::handler()->setUnreadStudyAppMsgCount(0);
}

void QEVStudyViewController::setPhotoAnswerFactory(PhotoAnswerFactory factory)
{
    // Replaces the factory for every study screen. An empty function switches the photo screen
    // off, as loadPhotoAnswerPage() then finds no entry.
    photoAnswerFactory() = std::move(factory);
}

bool QEVStudyViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    // True lets the web view load the address itself. Redirects, scripted loads and links that
    // leave the portal therefore pass untouched.
    if (navigation.type != QEVWebNavigationType::LinkClicked || !isOnPortal(navigation))
        return true;
    const QString address = navigation.url.toString(QUrl::FullyEncoded);
    const qsizetype openApp = address.indexOf(QLatin1String(kOpenAppMarker));
    // The payload is everything behind the marker, still percent-encoded: a marker of 8 characters
    // found at 30 makes it start at 38. This test comes first, so a link with both markers counts
    // as a partner link.
    if (openApp >= 0) {
        requestAppInfoWithEncrpytString(address.mid(openApp + qsizetype(strlen(kOpenAppMarker))));
        return false;
    }
    // The screens change after the page's decision, never inside it.
    if (address.contains(QLatin1String(kPhotoAnswerMarker))) {
        QMetaObject::invokeMethod(this, [this] { loadPhotoAnswerPage(); }, Qt::QueuedConnection);
        return false;
    }
    const QEVURLRequest request{navigation.url};
    // Evaluated at the click and copied into the queued call. The share browser needs a signed-in
    // user with at least one board; everyone else gets the plain browser.
    const bool withBoards = QEVSetting::sharedSetting()->userId() != 0
                            && !QEVForumModel::shareForumModel()->forumArray().isEmpty();
    // With this as the context object, Qt drops the queued call if the screen is destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this,
        [this, request, withBoards] {
            if (withBoards) {
                pushWithBottomBarHidden(new QEVShareWebViewController(request));
                return;
            }
            auto* page = new QEVWebViewController(request);
            page->setShowActionButton(true);
            pushWithBottomBarHidden(page);
        },
        Qt::QueuedConnection);
    return false;
}

void QEVStudyViewController::loadPhotoAnswerPage()
{
    // The first pair of parentheses fetches the stored function and the second calls it. A factory
    // may also return null, which is treated like having none.
    QEVViewController* entry = photoAnswerFactory() ? photoAnswerFactory()() : nullptr;
    if (!entry) {
        qCInfo(lcFalen) << "study: photo questions are not available";
        return;
    }
    QEVViewController* presenter = navigationController();
    if (!presenter)
        presenter = this;
    presenter->presentViewController(new QEVNavigationViewController(entry), true);
}

void QEVStudyViewController::requestAppInfoWithEncrpytString(const QString& payload)
{
    const QString tokenKey = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
    const std::optional<QString> plain =
        Utils::webSafeAES256DecryptWithCipherText(payload, tokenKey, tokenKey);
    // A failed decryption and a plain text that is no JSON object end in the same nullopt, so one
    // check covers both.
    const std::optional<QJsonObject> app = plain ? jsonObject(plain->toUtf8()) : std::nullopt;
    if (!app) {
        qCInfo(lcFalen) << "study: a partner link without a readable payload";
        return;
    }
    const QString appId = textMember(*app, QStringLiteral("appId"));
    const QString appKey = textMember(*app, QStringLiteral("appkey"));
    showWait();
    // User id and province are copied once, so both requests carry the same values even if the
    // settings change between them.
    const QEVSetting* setting = QEVSetting::sharedSetting();
    const qint64 userId = setting->userId();
    const QString province = setting->province();
    QPointer<QEVStudyViewController> self = this;
    // Once showWait() has run, each way the chain can end must call this, or the wait display
    // would stay up.
    auto stop = [self] {
        if (self)
            self->hideWait();
    };
    QEVHttpEngine::authAppWithAppid(
        appId, appKey, userId, province, setting->phoneNumber(),
        [self, stop, appId, appKey, userId, province](const QByteArray& body) {
            if (!self)
                return;
            // The details are requested after permission is granted; a refusal ends the chain
            // without a message.
            if (!QEVSupportAppHandler::authorityGranted(body)) {
                stop();
                return;
            }
            QEVHttpEngine::getAppDetailWithAppid(
                appId, appKey, userId, province,
                [self, stop, appId](const QByteArray& detail) {
                    stop();
                    const std::optional<QJsonObject> reply = jsonObject(detail);
                    if (self && reply)
                        self->openAppWithAppId(appId, textMember(*reply, QStringLiteral("ipaUrl")));
                },
                [stop](const QEVHttpError&) { stop(); });
        },
        [stop](const QEVHttpError&) { stop(); });
}

void QEVStudyViewController::openAppWithAppId(const QString& appId, const QString& appURL)
{
    // An installed app is launched by sending it a response with the signed-in user's data, and
    // appURL is then not used at all.
    if (QPHClientApi::isAppInstalledWithAppID(appId)) {
        QPHResponse response;
        response.appID = appId;
        response.type = kLaunchType;
        response.qphAppID = QString::fromLatin1(kOwnAppID);
        response.errorCode = 0;
        response.errorMessage = QString();
        response.responseString = QEVSupportAppHandler::replyTextForSignedInUser();
        QPHClientApi::sendResponse(response);
        return;
    }
    // The download address comes from the service's reply; only a web page is opened.
    const QUrl download(appURL);
    // A relative address such as "apps/one" has an empty scheme and is refused here along with
    // schemes like ftp.
    const QString scheme = download.scheme().toLower();
    if (!download.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCInfo(lcFalen) << "study: the partner's download address is no web page";
        return;
    }
    if (QEVPlatform::urlOpener()->openURL(download))
        return;
    // No program of the desktop shows web pages: the download page shows in the app's browser.
    auto* page = new QEVWebViewController(QEVURLRequest{download});
    page->setShowActionButton(true);
    pushWithBottomBarHidden(page);
}
