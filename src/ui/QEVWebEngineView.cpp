#include "ui/QEVWebEngineView.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVUserToken.h"
#include "foundation/QEVTimer.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVWebPressGate.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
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

// What lies under a point of the page (in CSS pixels of the viewport), and the address of the page
// itself: a link and its address, or a form's submit button and where the form goes, when the
// parent can see it. It runs in a world of its own, whose objects the page's scripts can neither
// see nor replace. What the parent cannot see is nothing: the element under the finger hidden or
// all but transparent (its own opacity times its ancestors', their opacity filters included),
// or the link (button) covering most of the screen, as a veil laid over the page would.
constexpr char kTargetScript[] = R"((function(x, y) {
  var none = {kind: 'none', page: location.href};
  var vw = window.innerWidth, vh = window.innerHeight;
  if (!(x >= 0 && y >= 0 && x < vw && y < vh)) return none;
  var e = document.elementFromPoint(x, y);
  if (!e) return none;
  var found = e.closest('a[href], area[href]'), answer;
  if (found) {
    var href = found.href;
    if (typeof href !== 'string') href = href.baseVal;
    answer = {kind: 'link', url: new URL(href, document.baseURI).href, page: location.href};
  } else {
    found = e.closest('button, input');
    if (!found || !found.form || found.disabled
        || (found.type !== 'submit' && found.type !== 'image')) return none;
    var action = found.hasAttribute('formaction') ? found.formAction : found.form.action;
    var method = found.hasAttribute('formmethod') ? found.formMethod : found.form.method;
    answer = {kind: 'form', url: action, post: method === 'post', page: location.href};
  }
  var style = getComputedStyle(e);
  if (style.visibility !== 'visible') return none;
  var opacity = 1;
  for (var n = e; n; n = n.parentElement || (n.getRootNode().host || null)) {
    var s = getComputedStyle(n);
    opacity *= parseFloat(s.opacity);
    var filters = /opacity\(\s*([0-9.]+)(%?)\s*\)/g, m;
    while ((m = filters.exec(s.filter)) !== null)
      opacity *= parseFloat(m[1]) / (m[2] ? 100 : 1);
  }
  if (!(opacity >= %3)) return none;
  var r = found.getBoundingClientRect();
  if (r.width * r.height === 0) r = e.getBoundingClientRect();
  var w = Math.min(r.right, vw) - Math.max(r.left, 0);
  var h = Math.min(r.bottom, vh) - Math.max(r.top, 0);
  if (w <= 0 || h <= 0 || w * h > vw * vh * %4) return none;
  return answer;
})(%1, %2))";
// Less opaque than this, what lies under the finger is not what the parent sees.
constexpr double kLeastOpacity = 0.2;
// A link covering more than this share of the screen is a veil, not a link the parent picks.
constexpr double kLargestShare = 0.5;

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
    target.page = QUrl(map.value(QStringLiteral("page")).toString());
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

    //! The parent's finger went down at `at` (the view's coordinates); `answered` runs once the
    //! page said what lies there.
    void pressed(const QPointF& at, std::function<void()> answered)
    {
        const quint64 press = m_gate.pressed();
        m_held.reset();
        const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1;
        const QString script = QString::fromLatin1(kTargetScript)
                                   .arg(at.x() / zoom, 0, 'f', 1)
                                   .arg(at.y() / zoom, 0, 'f', 1)
                                   .arg(kLeastOpacity)
                                   .arg(kLargestShare);
        runJavaScript(script, QWebEngineScript::ApplicationWorld,
                      [this, alive = m_alive, press,
                       answered = std::move(answered)](const QVariant& answer) {
                          if (!*alive)
                              return;
                          targetFound(press, targetFrom(answer));
                          answered();
                      });
    }
    //! The finger lifted; `tapped` whether the press was still a tap.
    void released(bool tapped)
    {
        m_gate.released(tapped);
        refuseTappedElsewhere();
    }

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
    //! Whether the screen or the parent asked for the main-frame navigation under way.
    bool isAskedUnderWay() const { return m_askedUnderWay; }
    //! Whether the refusal of where a server's answer sent that navigation, `url`, was told.
    bool isRefusalTold(const QUrl& url) const { return url == m_told; }
    //! Tells the view that a load it was not told of goes on as the parent's.
    std::function<void()> revealStart;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && !approved.isEmpty() && url == approved) {
            approved.clear();
            underWay(url, std::exchange(m_approvedAsked, false));
            return true;
        }
        if (isMainFrame && htmlApproved && url.scheme() == QLatin1String("data")) {
            htmlApproved = false;
            underWay(url, true);
            return true;
        }
        const bool byOwner = isMainFrame && !ownerLoad.isEmpty() && url == ownerLoad;
        if (byOwner)
            ownerLoad.clear();
        QEVWebNavigationType kind = navigationType(type);
        QUrl source;
        if (kind == QEVWebNavigationType::LinkClicked
            || kind == QEVWebNavigationType::FormSubmitted) {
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
            if (verdict == QEVWebPressGate::Verdict::Parent)
                source = m_gate.allowedTarget().page;
            else
                kind = QEVWebNavigationType::Other;
        }
        QEVWebNavigation navigation{url, kind, isMainFrame, byOwner, source};
        // What the main frame is sent to while a navigation the screen or the parent asked for
        // has not reached its page yet is a server's answer to it, however the engine names it
        // (a redirect, or as it named the navigation answered). A script of the page the asked
        // navigation reached is named a redirect too, but that page is shown by then.
        navigation.followsAsked = isMainFrame && !byOwner && !QEVWebView::isParentsOwn(navigation)
                                  && type != NavigationTypeBackForward && m_askedUnderWay
                                  && history()->currentItem().url() != m_askedAt;
        const bool allowed = m_owner->decideNavigation(navigation);
        if (allowed && isMainFrame) {
            // A new document starts without any press.
            m_gate.forget();
            underWay(url, QEVWebView::isAsked(navigation));
        }
        // A server's answer starts no load of its own, and the view has told of its refusal.
        if (!allowed && navigation.followsAsked)
            m_told = url;
        else if (!allowed)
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

    //! The main frame goes to `url` now; `asked` whether the screen or the parent asked for it.
    void underWay(const QUrl& url, bool asked)
    {
        m_askedUnderWay = asked;
        m_askedAt = url;
    }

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
        if (!m_gate.targetFound(press, target))
            return;
        refuseTappedElsewhere();
        if (!m_held)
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

    //! The parent tapped a link to an address no page shows (another program's, a local file,
    //! a page written into the address): the engine itself blocks some of them without a word,
    //! so she is told here, and the link starts nothing more.
    void refuseTappedElsewhere()
    {
        if (!m_gate.isTapPending())
            return;
        const QEVWebPressGate::Target& target = m_gate.target();
        if (target.kind != QEVWebPressGate::Target::Kind::Link
            || QEVWebView::isLoadableAddress(target.url)
            || target.url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
            return;
        const QUrl url = target.url;
        const QUrl page = target.page;
        if (m_gate.judge(url, QEVWebPressGate::Start::Link) == QEVWebPressGate::Verdict::Parent)
            m_owner->decideNavigation({url, QEVWebNavigationType::LinkClicked, true, false, page});
    }

    //! Starts a navigation that was held back, as decided now. The engine goes on with the load
    //! it reported for the held one, whose start the view was not told of yet.
    void start(const QUrl& url, QEVWebNavigationType kind)
    {
        const QEVWebNavigation navigation{url, kind, true, false,
                                          kind == QEVWebNavigationType::LinkClicked
                                              ? m_gate.allowedTarget().page
                                              : QUrl()};
        if (!m_owner->decideNavigation(navigation))
            return;
        m_gate.forget();
        approved = url;
        m_approvedAsked = QEVWebView::isAsked(navigation);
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
    //! The main-frame navigation under way is one the screen or the parent asked for, and where
    //! it goes now.
    bool m_askedUnderWay = false;
    QUrl m_askedAt;
    //! Where a server's answer was refused last.
    QUrl m_told;
    bool m_approvedAsked = false;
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

// One press on the page, from the finger going down to its lift, and the finger's events that
// wait for the page to say what lies under it.
struct QEVWebEngineView::Press {
    //! Tells presses apart.
    quint64 number = 0;
    QPointer<QWidget> surface;
    QPointF start;
    //! Went past the drag distance: it scrolls the page.
    bool moved = false;
    //! Held still past a long press's minimum.
    bool held = false;
    bool lifted = false;
    //! The page has not said yet what lies under the press; until it does the engine hears
    //! nothing of it, so no handler of the page runs before the target was taken.
    bool waiting = true;
    struct Touch {
        QEvent::Type type;
        //! Where the finger is, in the surface's coordinates and the screen's.
        QEventPoint point;
        quint64 timestamp;
    };
    std::vector<Touch> queued;
    QEVTimer holdTimer;
};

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
    // The profile is shared: each view takes the files its own page is sent.
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this,
            [this, page](QWebEngineDownloadRequest* download) {
                if (download->page() != page)
                    return;
                // Nothing is saved from a page: a file is no page to show here, and the parent
                // hears so when she or the screen asked for it.
                qCInfo(lcFalen) << "web: a file is not opened:" << download->mimeType() << "at"
                                << QEVUserToken::redacted(download->url().toString());
                download->cancel();
                redirectRefused(download->url(), page->isAskedUnderWay());
            });
    connect(page, &QWebEnginePage::titleChanged, this, &QEVWebView::titleChanged);
}

QEVWebEngineView::~QEVWebEngineView()
{
    // The owner hears nothing more: what the page does while it goes down is not a page event.
    *m_alive = false;
    blockSignals(true);
}

namespace {

// How long the engine's part of a press waits for the page's answer at most; a page too busy to
// answer is too busy for the press as well.
constexpr int kAnswerWaitMsec = 1000;

// The touch screen the engine hears every press on a page from.
const QPointingDevice* fingerDevice()
{
    static QPointingDevice* device = [] {
        auto* d = new QPointingDevice(QStringLiteral("falen page finger"), 0x66696e,
                                      QInputDevice::DeviceType::TouchScreen,
                                      QPointingDevice::PointerType::Finger,
                                      QInputDevice::Capability::Position, 1, 0, QString(),
                                      QPointingDeviceUniqueId(), qApp);
        return d;
    }();
    return device;
}

} // namespace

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
    } else if (watched->isWidgetType() && followPress(static_cast<QWidget*>(watched), event)) {
        return true;
    }
    return QEVWebView::eventFilter(watched, event);
}

bool QEVWebEngineView::followPress(QWidget* surface, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // What the system made of a touch screen's finger comes as the finger's own events.
        if (mouse->source() != Qt::MouseEventNotSynthesized)
            return true;
        const bool down = m_press && !m_press->lifted;
        if (event->type() == QEvent::MouseMove) {
            // A mouse moving over the page without a press is hover, the page's to show.
            if (!down)
                return false;
            if (mouse->buttons() & Qt::LeftButton)
                pressMoved(mouse->points().constFirst(), mouse->timestamp());
            return true;
        }
        // One finger: other buttons touch nothing.
        if (mouse->button() != Qt::LeftButton)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            if (down)
                pressEnded(mouse->points().constFirst(), mouse->timestamp(),
                           QEVTapRule::isTap(surface, mouse));
        } else if (!down) {
            pressBegan(surface, mouse->points().constFirst(), mouse->timestamp());
        }
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        if (m_sendingTouch)
            return false;
        // A touch screen's finger goes the same way as the mouse; a second finger is not heard.
        const auto* touchEvent = static_cast<const QTouchEvent*>(event);
        const bool down = m_press && !m_press->lifted;
        if (event->type() == QEvent::TouchCancel) {
            if (down)
                pressEnded(QEventPoint(), touchEvent->timestamp(), false);
            return true;
        }
        if (touchEvent->points().isEmpty())
            return true;
        const QEventPoint& at = touchEvent->points().constFirst();
        if (event->type() == QEvent::TouchBegin) {
            if (!down)
                pressBegan(surface, at, touchEvent->timestamp());
        } else if (down) {
            if (event->type() == QEvent::TouchEnd)
                pressEnded(at, touchEvent->timestamp(), !m_press->moved);
            else
                pressMoved(at, touchEvent->timestamp());
        }
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void QEVWebEngineView::pressBegan(QWidget* surface, const QEventPoint& point, quint64 timestamp)
{
    const QPointF global = point.globalPosition();
    m_press = std::make_unique<Press>();
    Press* press = m_press.get();
    press->number = ++m_pressCount;
    press->surface = surface;
    press->start = global;
    press->holdTimer.setSingleShot(true);
    connect(&press->holdTimer, &QEVTimer::timeout, this, [this, press] {
        if (press->moved || press->lifted)
            return;
        // The app's long press: the press is no tap, here as on a list's row.
        press->held = true;
        if (QEVTapRule::mayBeginLongPress())
            QEVTapRule::longPressBegan();
    });
    press->holdTimer.start(QEVLongPressRecognizer::kMinimumPressDurationMsec);
    const quint64 number = press->number;
    QTimer::singleShot(kAnswerWaitMsec, this, [this, number] { pressAnswered(number); });
    QPointer<QEVWebEngineView> self = this;
    static_cast<DecidingPage*>(m_page.get())
        ->pressed(m_view->mapFromGlobal(global), [self, number] {
            if (self)
                self->pressAnswered(number);
        });
    touch(QEvent::TouchBegin, point, timestamp);
}

void QEVWebEngineView::pressMoved(const QEventPoint& point, quint64 timestamp)
{
    if (QEVTapRule::isPastDragDistance(point.globalPosition() - m_press->start))
        m_press->moved = true;
    touch(QEvent::TouchUpdate, point, timestamp);
}

void QEVWebEngineView::pressEnded(const QEventPoint& point, quint64 timestamp, bool tapped)
{
    Press* press = m_press.get();
    press->lifted = true;
    press->holdTimer.stop();
    tapped = tapped && !press->moved && !press->held;
    static_cast<DecidingPage*>(m_page.get())->released(tapped);
    // A press that is no tap ends as none in the page too: no click, and a drag leaves the page
    // where the finger left it, as a list does.
    touch(tapped ? QEvent::TouchEnd : QEvent::TouchCancel, point, timestamp);
}

void QEVWebEngineView::pressAnswered(quint64 number)
{
    if (!m_press || m_press->number != number || !m_press->waiting)
        return;
    m_press->waiting = false;
    const std::vector<Press::Touch> queued = std::exchange(m_press->queued, {});
    QPointer<QWidget> surface = m_press->surface;
    for (const Press::Touch& t : queued)
        sendTouch(surface, t.type, t.point, t.timestamp);
}

void QEVWebEngineView::touch(QEvent::Type type, const QEventPoint& point, quint64 timestamp)
{
    if (m_press->waiting) {
        m_press->queued.push_back({type, point, timestamp});
        return;
    }
    sendTouch(m_press->surface, type, point, timestamp);
}

void QEVWebEngineView::sendTouch(QWidget* surface, QEvent::Type type, const QEventPoint& point,
                                 quint64 timestamp)
{
    if (!surface)
        return;
    // The point as the mouse or the screen gave it, with its place in the surface: the engine's
    // view reads that place, which a point made here would not have.
    QList<QEventPoint> points;
    if (type != QEvent::TouchCancel)
        points << point;
    QTouchEvent event(type, fingerDevice(), Qt::NoModifier, points);
    event.setTimestamp(timestamp);
    m_sendingTouch = true;
    QCoreApplication::sendEvent(surface, &event);
    m_sendingTouch = false;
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
    auto* deciding = static_cast<DecidingPage*>(page);
    const bool hidden = deciding->hidesEnd(url);
    const bool ended = info.status() != QWebEngineLoadingInfo::LoadSucceededStatus;
    // A server's answer that sends the navigation to another program's address ends it in the
    // engine, before anything asks this view.
    if (ended && !hidden && !QEVWebView::isLoadableAddress(url) && !deciding->isRefusalTold(url))
        redirectRefused(url, deciding->isAskedUnderWay());
    // What the screen asked for was refused before anything showed: the load failed, and says
    // so, rather than leave the screen blank.
    const bool refused = ended && takeRefusedAsked() && !hasShownPage();
    if (hidden && !refused)
        return;
    m_loading = false;
    if (refused) {
        if (hidden)
            Q_EMIT didStartLoad();
        // "刷新" asks for the screen's address again.
        m_failedURL = m_ownerURL;
        failForAddress();
        return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_failedURL.clear();
        Q_EMIT didFinishLoad();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_failedURL = url;
        Q_EMIT didFailLoad(info.errorString());
        break;
    default:
        Q_EMIT didStopLoad();
        break;
    }
}

void QEVWebEngineView::loadRequest(const QUrl& url)
{
    // An address no page shows (a script, another program's) never reaches the engine, which
    // would run it in the page shown or hand it on without a word: the load fails at once, and
    // "刷新" asks for it again.
    if (!isLoadableAddress(url)) {
        qCInfo(lcFalen) << "web: not loaded:" << url.scheme() << "address";
        m_ownerURL = url;
        m_failedURL = url;
        m_loading = false;
        QTimer::singleShot(0, this, [this] {
            Q_EMIT didStartLoad();
            failForAddress();
        });
        return;
    }
    m_ownerURL = url;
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
    // A page that failed never showed: the engine would load again the one before it.
    if (!m_failedURL.isEmpty()) {
        loadRequest(m_failedURL);
        return;
    }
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

bool QEVWebEngineView::hasShownPage() const
{
    return QEVWebView::hasShownPage() || m_view->history()->count() > 0;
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
