#include "ui/QEVWebEngineView.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVUserToken.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>

// Pages' console messages: off unless debugging turns them on
// (QT_LOGGING_RULES="falen.web.console.debug=true").
Q_LOGGING_CATEGORY(lcWebConsole, "falen.web.console", QtWarningMsg)

namespace {

QEVWebNavigationType navigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return QEVWebNavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeBackForward:
        return QEVWebNavigationType::BackForward;
    default:
        return QEVWebNavigationType::Other;
    }
}

// Every navigation of the page, the first load included, goes through the owner's decision.
class DecidingPage : public QWebEnginePage {
public:
    DecidingPage(QEVWebEngineView* owner, QWebEngineProfile* profile)
        : QWebEnginePage(profile)
        , m_owner(owner)
    {
    }

    //! The next main-frame load of exactly this address was decided already.
    QUrl approved;
    //! The next main-frame load is the document given as text.
    bool htmlApproved = false;
    //! The next main-frame load of exactly this address is the screen's own.
    QUrl ownerLoad;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && !approved.isEmpty() && url == approved) {
            approved.clear();
            return true;
        }
        if (isMainFrame && htmlApproved && url.scheme() == QLatin1String("data")) {
            htmlApproved = false;
            return true;
        }
        const bool byOwner = isMainFrame && !ownerLoad.isEmpty() && url == ownerLoad;
        if (byOwner)
            ownerLoad.clear();
        QEVWebNavigationType kind = navigationType(type);
        // The engine calls a script's own navigation a followed link as well: only one the
        // user's press, tap or key started takes a tapped link's way.
        if (kind == QEVWebNavigationType::LinkClicked && !m_owner->takeUserActivation())
            kind = QEVWebNavigationType::Other;
        const bool allowed = m_owner->decideNavigation({url, kind, isMainFrame, byOwner});
        // A new document starts without the user's press.
        if (allowed && isMainFrame)
            m_owner->takeUserActivation();
        return allowed;
    }

    // Windows open through newWindowRequested or not at all.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                  int line, const QString& source) override
    {
        qCDebug(lcWebConsole).noquote() << QEVWebEngineView::consoleLogLine(source, line, message);
    }

private:
    QEVWebEngineView* m_owner;
};

// What a page may request besides its navigations. A bundled page is read only for a bundled
// page the screen opened itself, a local file never; outside content reaches the network only.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (allows(info.requestUrl(), info.firstPartyUrl()))
            return;
        info.block(true);
        refused.fetch_add(1);
    }

    std::atomic<bool> outside{false};
    std::atomic<int> refused{0};

private:
    bool allows(const QUrl& url, const QUrl& topPage) const
    {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("data"))
            return true;
        if (outside.load() || scheme == QLatin1String("file"))
            return false;
        if (QEVWebView::isBundledAddress(url))
            return QEVWebView::isBundledAddress(topPage);
        return true;
    }
};

// The profile pages are made with: the folder the provider names, kept while pages use it.
struct Profiles {
    QString folder;
    std::shared_ptr<QWebEngineProfile> current;
    //! Profiles still used by pages, by folder: a folder is never opened twice at once.
    QHash<QString, std::weak_ptr<QWebEngineProfile>> inUse;
};

Profiles& profiles()
{
    static Profiles p;
    return p;
}

std::shared_ptr<QWebEngineProfile> makeProfile(const QString& folder)
{
    QWebEngineProfile* profile = nullptr;
    if (folder.isEmpty()) {
        profile = new QWebEngineProfile();
    } else {
        QEVEnvironment::makePrivateDirectory(folder);
        profile = new QWebEngineProfile(QStringLiteral("falen-%1").arg(qHash(folder)));
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder + QStringLiteral("/Cache"));
    }
    return std::shared_ptr<QWebEngineProfile>(profile, [](QWebEngineProfile* p) {
        // Its last page is gone. Once the application object is gone, so is the engine, and
        // the profile with it.
        if (QCoreApplication::instance())
            delete p;
    });
}

std::shared_ptr<QWebEngineProfile> profileForNewPage()
{
    Profiles& p = profiles();
    const QString folder = QEVWebEngineView::profileFolder();
    if (!p.current || folder != p.folder) {
        p.current = folder.isEmpty() ? nullptr : p.inUse.value(folder).lock();
        if (!p.current) {
            p.current = makeProfile(folder);
            if (!folder.isEmpty())
                p.inUse.insert(folder, p.current);
        }
        p.folder = folder;
    }
    return p.current;
}

// What a press, tap or key in the page is: the user's own input, which a script cannot make.
bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    case QEvent::KeyPress:
        return static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Escape;
    default:
        return false;
    }
}

void endProfileSession()
{
    Profiles& p = profiles();
    if (!p.current)
        return;
    QWebEngineProfile* profile = p.current.get();
    if (profile->isOffTheRecord()) {
        profile->cookieStore()->deleteAllCookies();
        profile->clearHttpCache();
    } else {
        profile->cookieStore()->deleteSessionCookies();
    }
    profile->clearAllVisitedLinks();
    p.current.reset();
    p.folder.clear();
}

} // namespace

// The library's entry points, which QEVWebEngineModule looks up by name when it loads it.

extern "C" Q_DECL_EXPORT QEVWebView* falenWebEngineCreateView(QWidget* parent)
{
    return new QEVWebEngineView(parent);
}

extern "C" Q_DECL_EXPORT void falenWebEngineStart()
{
    // Qt Quick, under the engine's views, draws in software (QEVWebEngineView::prepareEngine).
    // The engine says it was started from a plugin, without OpenGL: so it was, on purpose.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QWebEngineProfile::defaultProfile();
}

extern "C" Q_DECL_EXPORT void falenWebEngineEndProfileSession()
{
    endProfileSession();
}

QEVWebEngineView::QEVWebEngineView(QWidget* parent)
    : QEVWebView(parent)
    , m_view((prepareEngine(), new QWebEngineView(this)))
    , m_profile(profileForNewPage())
    , m_interceptor(std::make_unique<RequestGuard>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // The engine puts its input surface into the view when the page first renders, and a new
    // one when the page moves to another process.
    m_view->installEventFilter(this);
    // The page takes the focus from a tap only. Focus handed on through the window (a field of
    // the screen went away) would reach it as if by the Tab key, and the engine would then ring
    // the page's first link. The surface the engine shows comes later, and gets the same policy.
    m_view->setFocusPolicy(Qt::ClickFocus);
    auto* page = new DecidingPage(this, m_profile.get());
    m_page.reset(page);
    page->setUrlRequestInterceptor(m_interceptor.get());
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // A page that cannot load stays blank, as on the phone: never the engine's own English
    // error page, whose title would also become the screen's.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                // A window the user asked for shows here, as a tapped link; a script's is dropped.
                const QUrl url = request.requestedUrl();
                if (!request.isUserInitiated() || !takeUserActivation()) {
                    qCInfo(lcFalen) << "web: dropped a window the page opened by itself";
                    return;
                }
                // After the engine's call: the decision may load a page or change screens.
                QMetaObject::invokeMethod(
                    this,
                    [this, url] {
                        const QEVWebNavigation navigation{url, QEVWebNavigationType::LinkClicked,
                                                          true};
                        if (!decideNavigation(navigation))
                            return;
                        static_cast<DecidingPage*>(m_page.get())->approved = url;
                        m_view->load(url);
                    },
                    Qt::QueuedConnection);
            });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_loading = true;
        Q_EMIT didStartLoad();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        if (ok)
            Q_EMIT didFinishLoad();
        else
            Q_EMIT didFailLoad(QStringLiteral("the page did not load"));
    });
    connect(page, &QWebEnginePage::titleChanged, this, &QEVWebView::titleChanged);
}

QEVWebEngineView::~QEVWebEngineView()
{
    // The owner hears nothing more: what the page does while it goes down is not a page event.
    *m_alive = false;
    blockSignals(true);
}

bool QEVWebEngineView::takeUserActivation()
{
    const bool active = !m_userActivation.hasExpired();
    m_userActivation = QDeadlineTimer();
    return active;
}

bool QEVWebEngineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::ChildPolished) {
            if (auto* surface = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                surface->setFocusPolicy(Qt::ClickFocus);
        }
    } else if (isUserInput(event)) {
        m_userActivation.setRemainingTime(kUserActivationMs);
    }
    return QEVWebView::eventFilter(watched, event);
}

void QEVWebEngineView::loadRequest(const QUrl& url)
{
    static_cast<DecidingPage*>(m_page.get())->ownerLoad = url;
    m_view->load(url);
}

void QEVWebEngineView::loadHTMLString(const QString& html)
{
    static_cast<DecidingPage*>(m_page.get())->htmlApproved = true;
    m_page->setHtml(html);
}

void QEVWebEngineView::setOutsideContent(bool outside)
{
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, !outside);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, !outside);
    static_cast<RequestGuard*>(m_interceptor.get())->outside = outside;
}

int QEVWebEngineView::refusedResourceCount() const
{
    return static_cast<RequestGuard*>(m_interceptor.get())->refused.load();
}

void QEVWebEngineView::reload()
{
    static_cast<DecidingPage*>(m_page.get())->ownerLoad = m_view->url();
    m_view->reload();
}

void QEVWebEngineView::stopLoading()
{
    m_view->stop();
}

void QEVWebEngineView::goBack()
{
    m_view->back();
}

bool QEVWebEngineView::canGoBack() const
{
    return m_view->history()->canGoBack();
}

QUrl QEVWebEngineView::currentURL() const
{
    return m_view->url();
}

void QEVWebEngineView::evaluateJavaScript(const QString& script, QObject* context,
                                          ScriptResult done)
{
    QPointer<QObject> receiver = context;
    m_page->runJavaScript(script, [alive = m_alive, receiver,
                                   done = std::move(done)](const QVariant& v) {
        if (*alive && receiver && done)
            done(v);
    });
}
