#include "ui/QEVWebEngineView.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVUserToken.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWebPressGate.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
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
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return QEVWebNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return QEVWebNavigationType::BackForward;
    default:
        return QEVWebNavigationType::Other;
    }
}

// What lies under a point of the page (in CSS pixels of the viewport): a link and its address, or
// a form's submit button and where the form goes. It runs in a world of its own, whose objects
// the page's scripts can neither see nor replace.
constexpr char kTargetScript[] = R"((function(x, y) {
  var e = document.elementFromPoint(x, y);
  if (!e) return null;
  var a = e.closest('a[href], area[href]');
  if (a) {
    var href = a.href;
    if (typeof href !== 'string') href = href.baseVal;
    return {kind: 'link', url: new URL(href, document.baseURI).href};
  }
  var b = e.closest('button, input');
  if (!b || !b.form || b.disabled || (b.type !== 'submit' && b.type !== 'image')) return null;
  var action = b.hasAttribute('formaction') ? b.formAction : b.form.action;
  var method = b.hasAttribute('formmethod') ? b.formMethod : b.form.method;
  return {kind: 'form', url: action, post: method === 'post'};
})(%1, %2))";

QEVWebPressGate::Target targetFrom(const QVariant& answer)
{
    const QVariantMap map = answer.toMap();
    const QString kind = map.value(QStringLiteral("kind")).toString();
    QEVWebPressGate::Target target;
    if (kind == QLatin1String("link"))
        target.kind = QEVWebPressGate::Target::Kind::Link;
    else if (kind == QLatin1String("form"))
        target.kind = QEVWebPressGate::Target::Kind::Form;
    else
        return target;
    target.url = QUrl(map.value(QStringLiteral("url")).toString());
    target.post = map.value(QStringLiteral("post")).toBool();
    return target;
}

// Every navigation of the page, the first load included, goes through the owner's decision.
// A link or a form is the parent's only when the parent's tap on it started the navigation; the
// engine names a script's own navigation a followed link as well.
class DecidingPage : public QWebEnginePage {
public:
    DecidingPage(QEVWebEngineView* owner, QWebEngineProfile* profile, std::shared_ptr<bool> alive)
        : QWebEnginePage(profile)
        , m_owner(owner)
        , m_alive(std::move(alive))
    {
    }

    //! The next main-frame load of exactly this address was decided already.
    QUrl approved;
    //! The next main-frame load is the document given as text.
    bool htmlApproved = false;
    //! The next main-frame load of exactly this address is the screen's own.
    QUrl ownerLoad;

    //! The parent's finger went down at `at` (the view's coordinates).
    void pressed(const QPointF& at)
    {
        const quint64 press = m_gate.pressed();
        m_held.reset();
        const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1;
        const QString script = QString::fromLatin1(kTargetScript)
                                   .arg(at.x() / zoom, 0, 'f', 1)
                                   .arg(at.y() / zoom, 0, 'f', 1);
        runJavaScript(script, QWebEngineScript::ApplicationWorld,
                      [this, alive = m_alive, press](const QVariant& answer) {
                          if (*alive)
                              targetFound(press, targetFrom(answer));
                      });
    }
    //! The finger lifted; `tapped` whether the press was still a tap.
    void released(bool tapped) { m_gate.released(tapped); }

    //! A window the page asks to open: only the parent's tap on its link opens it, here.
    void windowRequested(const QUrl& url, bool userInitiated)
    {
        const QEVWebPressGate::Verdict verdict =
            userInitiated ? m_gate.judge(url, QEVWebPressGate::Start::Link)
                          : QEVWebPressGate::Verdict::Page;
        if (verdict == QEVWebPressGate::Verdict::Undecided) {
            m_held = Held{url, true};
            return;
        }
        if (verdict != QEVWebPressGate::Verdict::Parent) {
            qCInfo(lcFalen) << "web: dropped a window the page opened by itself";
            return;
        }
        // After the engine's call: the decision may load a page or change screens.
        QMetaObject::invokeMethod(
            this, [this, url] { start(url, QEVWebNavigationType::LinkClicked); },
            Qt::QueuedConnection);
    }

    //! A load the engine reports as started for `url`: whether it is one not to report, being
    //! refused here or no page at all (an address of another program). Its end is not reported
    //! either (hidesEnd).
    bool hidesStart(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        const bool page = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                          || scheme == QLatin1String("about") || scheme == QLatin1String("data")
                          || QEVWebView::isBundledAddress(url);
        if (!m_refused.removeOne(url) && page)
            return false;
        m_hidden.append(url);
        return true;
    }
    bool hidesEnd(const QUrl& url) { return m_hidden.removeOne(url); }
    //! Tells the view that a load it was not told of goes on as the parent's.
    std::function<void()> revealStart;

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
        if (QEVWebView::isParentsOwn({url, kind})) {
            const QEVWebPressGate::Verdict verdict =
                !isMainFrame ? QEVWebPressGate::Verdict::Page
                             : m_gate.judge(url, kind == QEVWebNavigationType::LinkClicked
                                                     ? QEVWebPressGate::Start::Link
                                                     : QEVWebPressGate::Start::Form);
            // A tapped link whose target the page has not told yet waits for it; a form cannot
            // be sent again, and is the page's.
            if (verdict == QEVWebPressGate::Verdict::Undecided
                && kind == QEVWebNavigationType::LinkClicked) {
                m_held = Held{url, false};
                refuse(url, isMainFrame);
                return false;
            }
            if (verdict != QEVWebPressGate::Verdict::Parent)
                kind = QEVWebNavigationType::Other;
        }
        const bool allowed = m_owner->decideNavigation({url, kind, isMainFrame, byOwner});
        // A new document starts without any press.
        if (allowed && isMainFrame)
            m_gate.forget();
        if (!allowed)
            refuse(url, isMainFrame);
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
    //! A navigation waiting for what lay under the press.
    struct Held {
        QUrl url;
        bool window = false;
    };

    void refuse(const QUrl& url, bool isMainFrame)
    {
        if (!isMainFrame)
            return;
        // The engine reports a load for it all the same, before or after asking.
        m_refused.append(url);
        if (m_refused.size() > 8)
            m_refused.removeFirst();
    }

    void targetFound(quint64 press, const QEVWebPressGate::Target& target)
    {
        if (!m_gate.targetFound(press, target) || !m_held)
            return;
        const Held held = *std::exchange(m_held, std::nullopt);
        const bool parents = m_gate.judge(held.url, QEVWebPressGate::Start::Link)
                             == QEVWebPressGate::Verdict::Parent;
        if (held.window && !parents) {
            qCInfo(lcFalen) << "web: dropped a window the page opened by itself";
            return;
        }
        start(held.url, parents ? QEVWebNavigationType::LinkClicked : QEVWebNavigationType::Other);
    }

    //! Starts a navigation that was held back, as decided now. The engine goes on with the load
    //! it reported for the held one, whose start the view was not told of yet.
    void start(const QUrl& url, QEVWebNavigationType kind)
    {
        if (!m_owner->decideNavigation({url, kind, true}))
            return;
        m_gate.forget();
        approved = url;
        if (!m_refused.removeOne(url) && m_hidden.removeOne(url) && revealStart)
            revealStart();
        load(url);
    }

    QEVWebEngineView* m_owner;
    std::shared_ptr<bool> m_alive;
    QEVWebPressGate m_gate;
    std::optional<Held> m_held;
    //! Main-frame addresses refused lately, whose loads the engine still reports.
    QList<QUrl> m_refused;
    //! Loads under way that the view was not told of.
    QList<QUrl> m_hidden;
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
    QEVTapRule::install();
    auto* page = new DecidingPage(this, m_profile.get(), m_alive);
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
            [page](QWebEngineNewWindowRequest& request) {
                page->windowRequested(request.requestedUrl(), request.isUserInitiated());
            });
    page->revealStart = [this] {
        m_loading = true;
        Q_EMIT didStartLoad();
    };
    connect(page, &QWebEnginePage::loadingChanged, this,
            [this, page](const QWebEngineLoadingInfo& info) { loadingChanged(page, info); });
    connect(page, &QWebEnginePage::titleChanged, this, &QEVWebView::titleChanged);
}

QEVWebEngineView::~QEVWebEngineView()
{
    // The owner hears nothing more: what the page does while it goes down is not a page event.
    *m_alive = false;
    blockSignals(true);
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
    } else {
        followPress(watched, event);
    }
    return QEVWebView::eventFilter(watched, event);
}

void QEVWebEngineView::followPress(QObject* surface, const QEvent* event)
{
    auto* page = static_cast<DecidingPage*>(m_page.get());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            page->pressed(m_view->mapFromGlobal(mouse->globalPosition()));
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            page->released(QEVTapRule::isTap(static_cast<QWidget*>(surface), mouse));
        break;
    }
    // A finger on a touch screen: a tap stays within the drag distance.
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto* touch = static_cast<const QTouchEvent*>(event);
        if (touch->points().isEmpty())
            break;
        const QPointF at = touch->points().constFirst().globalPosition();
        if (event->type() == QEvent::TouchBegin) {
            m_touchStart = at;
            m_touchMoved = false;
            page->pressed(m_view->mapFromGlobal(at));
        } else if (QEVTapRule::isPastDragDistance(at - m_touchStart)) {
            m_touchMoved = true;
        }
        if (event->type() == QEvent::TouchEnd)
            page->released(!m_touchMoved);
        break;
    }
    default:
        break;
    }
}

void QEVWebEngineView::loadingChanged(QWebEnginePage* page, const QWebEngineLoadingInfo& info)
{
    const QUrl url = info.url();
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // A refused navigation, or another program's address, leaves the page as it was.
        if (static_cast<DecidingPage*>(page)->hidesStart(url))
            return;
        m_loading = true;
        Q_EMIT didStartLoad();
        return;
    }
    if (static_cast<DecidingPage*>(page)->hidesEnd(url))
        return;
    m_loading = false;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        Q_EMIT didFinishLoad();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        Q_EMIT didFailLoad(info.errorString());
        break;
    default:
        Q_EMIT didStopLoad();
        break;
    }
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
