#include "screens/web/QEVFindViewController.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVUserToken.h"
#include "model/QEVSetting.h"
#include "model/QEVWebToken.h"
#include "model/handler/QEVAppMsgDataHandler.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVWebView.h"
#include "ui/UtilsUI.h"

#include <QMetaObject>

QEVFindViewController::QEVFindViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(QStringLiteral("发现"));
}

QEVFindViewController::~QEVFindViewController()
{
    // The view outlives this screen's own part by a moment: it must not call back into it.
    if (m_webView) {
        m_webView->setDecider({});
        m_webView->disconnect(this);
    }
}

QString QEVFindViewController::portalAddress()
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    QString base = setting->appURL();
    if (base.isEmpty()) {
        base = QEVWebToken::portalBase();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        base += QLatin1String(kDefaultPortalPath);
    }
    if (setting->userId() < 1)
        return base;
    return QEVUserToken::addressWithUserToken(
        base, QEVWebToken::signedInUserFields(),
        FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
}

QEVWebView* QEVFindViewController::webView()
{
    if (!m_webView) {
        m_webView = QEVWebView::create(this);
        m_webView->setDecider(
            [this](const QEVWebNavigation& navigation) { return shouldStartLoad(navigation); });
        connect(m_webView, &QEVWebView::didStartLoad, this, [this] { showWait(); });
        connect(m_webView, &QEVWebView::didFinishLoad, this, [this] { hideWait(); });
        connect(m_webView, &QEVWebView::didFailLoad, this, [this] { hideWait(); });
    }
    return m_webView;
}

void QEVFindViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    webView()->setGeometry(rect());
    webView()->show();
}

void QEVFindViewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    webView()->setGeometry(rect());
}

void QEVFindViewController::viewDidAppear(bool animated)
{
    QEVViewController::viewDidAppear(animated);
    // Every appearance starts from the portal's first page; whoever is signed in now is who the
    // portal is told about.
    webView()->loadRequest(QUrl(portalAddress()));
}

void QEVFindViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}

QEVBarButtonItem* QEVFindViewController::leftBarButtonItem()
{
    if (QEVSetting::sharedSetting()->userId() >= 1)
        return nullptr;
    return UtilsUI::backItemWith(this, [this] { backToLoginView(); });
}

QEVBarButtonItem* QEVFindViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonRefresh"),
                                            QStringLiteral("NavigationButtonRefreshHL"), this,
                                            [this] { reloadWebView(); });
}

void QEVFindViewController::reloadWebView()
{
    if (webView()->isLoading())
        webView()->stopLoading();
    else
        webView()->reload();
}

void QEVFindViewController::backToLoginView()
{
    QEVAppRouter::router().loadLoginPage();
}

void QEVFindViewController::didSelectTabBar()
{
    QEVAppMsgDataHandler::handler()->setUnreadFindAppMsgCount(0);
}

bool QEVFindViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    if (navigation.type != QEVWebNavigationType::LinkClicked)
        return true;
    // The tab keeps its page; the link opens on a page of its own, as it is (no token: the
    // link may lead anywhere).
    const QEVURLRequest request{navigation.url};
    QMetaObject::invokeMethod(
        this, [this, request] { pushWithBottomBarHidden(new QEVWXPayWebViewController(request)); },
        Qt::QueuedConnection);
    return false;
}
