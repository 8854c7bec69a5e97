/*
 * Shows a portal page in a web view and loads it anew each time the screen appears.
 * viewDidAppear() asks the subclass for the address, remembers it in m_portal and starts the load;
 * the view then puts its navigations to the subclass's shouldStartLoad(), which can use
 * isOnPortal() to compare the page a link came from with that remembered address. The view's load
 * signals show and hide the wait indicator, except while a note is on screen.
 */
#include "screens/web/QEVPortalViewController.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVUserToken.h"
#include "model/QEVSetting.h"
#include "model/QEVWebToken.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVWebLoadFailedView.h"
#include "ui/QEVWebView.h"
#include "ui/UtilsUI.h"

QEVPortalViewController::QEVPortalViewController(const QString& title, QWidget* parent)
    : QEVViewController(parent)
{
    setTitle(title);
}

QEVPortalViewController::~QEVPortalViewController()
{
    // The view outlives this screen's own part by a moment: it must not call back into it.
    if (m_webView) {
        // The subclass part is already gone when this destructor runs, so a decision asked for now
        // would end in the pure virtual shouldStartLoad().
        m_webView->setDecider({});
        m_webView->disconnect(this);
    }
}

// A base named by the service is used as it is; only the fallback host is trimmed.
QString QEVPortalViewController::portalAddress(const QString& serviceBase, const char* defaultPath)
{
    QString base = serviceBase;
    if (base.isEmpty()) {
        base = QEVWebToken::portalBase();
        // The default path brings its own leading slash, so every trailing one is cut: a host
        // ending in "//" loses both and the joined address has a single slash.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        base += QLatin1String(defaultPath);
    }
    // Ids below 1 mean a guest, who gets the bare address. A signed-in user whose token fails gets
    // an empty string instead, so the two cases stay distinct for loadPortal().
    if (QEVSetting::sharedSetting()->userId() < 1)
        return base;
    const std::optional<QString> token = QEVUserToken::make(
        QEVWebToken::signedInUserFields(),
        FalenConfig::instance().string(QStringLiteral("crypto/tokenKey")));
    return token ? QEVUserToken::addressWithToken(base, *token) : QString();
}

// Creates the view on first use and wires it once; later calls return the same one.
QEVWebView* QEVPortalViewController::webView()
{
    if (!m_webView) {
        m_webView = QEVWebView::create(this);
        m_webView->setDecider(
            [this](const QEVWebNavigation& navigation) { return shouldStartLoad(navigation); });
        // A note the parent is reading (a link that could not open, back on the tab that
        // loads afresh) stays over the wait for the page.
        const auto noteShown = [this] {
            const QEVProgressHUD* last = QEVProgressHUD::lastIn(this);
            return last && last->mode() == QEVProgressHUD::Mode::Note;
        };
        connect(m_webView, &QEVWebView::didStartLoad, this, [this, noteShown] {
            if (!noteShown())
                showWait();
        });
        // Both signals have the same type, so one loop can connect them: a stopped load ends the
        // wait just as a finished one does.
        for (auto ended : {&QEVWebView::didFinishLoad, &QEVWebView::didStopLoad}) {
            connect(m_webView, ended, this, [this, noteShown] {
                if (!noteShown())
                    hideWait();
            });
        }
        connect(m_webView, &QEVWebView::didFailLoad, this, [this, noteShown] {
            if (!noteShown())
                hideWait();
        });
        // Queued, so the note appears after the view has returned from its own handling of the
        // link.
        connect(
            m_webView, &QEVWebView::linkRefused, this,
            [this] { showInfoMessage(QEVWebView::linkRefusedNote()); }, Qt::QueuedConnection);
    }
    return m_webView;
}

// Only places the view; the first load waits for viewDidAppear().
void QEVPortalViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    webView()->setGeometry(rect());
    webView()->show();
}

void QEVPortalViewController::viewWillAppear(bool animated)
{
    QEVViewController::viewWillAppear(animated);
    webView()->setGeometry(rect());
}

void QEVPortalViewController::viewDidAppear(bool animated)
{
    QEVViewController::viewDidAppear(animated);
    // Every appearance starts from the portal's first page; whoever is signed in now is who the
    // portal is told about.
    loadPortal();
}

void QEVPortalViewController::loadPortal()
{
    // An empty address leaves both the page on show and m_portal as they were.
    const QString address = currentPortalAddress();
    if (address.isEmpty())
        return;
    // Set before the load starts, so that decisions made during it already compare with the new
    // portal.
    m_portal = QUrl(address);
    webView()->loadRequest(m_portal);
}

bool QEVPortalViewController::isOnPortal(const QEVWebNavigation& navigation) const
{
    // Looks at the page the navigation came from, not at its target: a portal link to another site
    // still counts as on the portal.
    return QEVUserToken::isOnOriginOf(navigation.source, {m_portal});
}

void QEVPortalViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // Tests the member so that a resize before viewDidLoad() does not create the view.
    if (m_webView)
        m_webView->setGeometry(rect());
}

QEVBarButtonItem* QEVPortalViewController::leftBarButtonItem()
{
    if (QEVSetting::sharedSetting()->userId() >= 1)
        return nullptr;
    return UtilsUI::backItemWith(this, [this] { backToLoginView(); });
}

QEVBarButtonItem* QEVPortalViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonRefresh"),
                                            QStringLiteral("NavigationButtonRefreshHL"), this,
                                            [this] { reloadWebView(); });
}

void QEVPortalViewController::reloadWebView()
{
    // While a load runs the button only stops it; loading again takes a second press.
    if (webView()->isLoading()) {
        webView()->stopLoading();
        return;
    }
    // A portal that could not be opened is asked for afresh: the service may name another one
    // by now.
    if (!webView()->loadFailedView()->isHidden()) {
        loadPortal();
        return;
    }
    webView()->reload();
}

void QEVPortalViewController::backToLoginView()
{
    QEVAppRouter::router().loadLoginPage();
}
