#include "ui/QEVWebEngineView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <atomic>

#include <unistd.h>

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
    DecidingPage(QEVWebEngineView* owner, QEVWebView::Decider newWindow)
        : m_owner(owner)
        , m_newWindow(std::move(newWindow))
    {
    }

    //! The next main-frame load of exactly this address was decided already.
    QUrl approved;
    //! The next main-frame load is the document given as text.
    bool htmlApproved = false;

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
        return m_owner->decideNavigation({url, navigationType(type), isMainFrame});
    }

    // A link that wants a window of its own: the address it opens is offered to this view as a
    // tapped link; the page made for it never shows.
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    QEVWebEngineView* m_owner;
    QEVWebView::Decider m_newWindow;
};

class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(QObject* parent, QEVWebView::Decider open)
        : QWebEnginePage(parent)
        , m_open(std::move(open))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_open) {
            const auto open = std::exchange(m_open, {});
            open({url, QEVWebNavigationType::LinkClicked, true});
            deleteLater();
        }
        return false;
    }

private:
    QEVWebView::Decider m_open;
};

QWebEnginePage* DecidingPage::createWindow(WebWindowType)
{
    return new WindowCatcher(this, m_newWindow);
}

// Outside content reaches the network only: a local file, a bundled resource or any other
// scheme is refused before it is read.
class RemoteOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme == QLatin1String("data"))
            return;
        info.block(true);
        refused.fetch_add(1);
    }
    std::atomic<int> refused{0};
};

} // namespace

QEVWebEngineView::QEVWebEngineView(QWidget* parent)
    : QEVWebView(parent)
    , m_view(new QWebEngineView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    QPointer<QEVWebEngineView> self = this;
    auto* page = new DecidingPage(this, [self](const QEVWebNavigation& navigation) {
        if (!self || !self->decideNavigation(navigation))
            return false;
        static_cast<DecidingPage*>(self->m_page.get())->approved = navigation.url;
        self->m_view->load(navigation.url);
        return true;
    });
    m_page.reset(page);
    m_view->setPage(page);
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

void QEVWebEngineView::prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox"))
        return;
    flags = flags.isEmpty() ? QByteArrayLiteral("--no-sandbox") : flags + " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void QEVWebEngineView::loadRequest(const QUrl& url)
{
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
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, !outside);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !outside);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, !outside);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    if (outside && !m_interceptor) {
        m_interceptor = std::make_unique<RemoteOnlyInterceptor>();
        m_page->setUrlRequestInterceptor(m_interceptor.get());
    } else if (!outside && m_interceptor) {
        m_page->setUrlRequestInterceptor(nullptr);
        m_interceptor.reset();
    }
}

int QEVWebEngineView::refusedResourceCount() const
{
    return m_interceptor ? static_cast<RemoteOnlyInterceptor*>(m_interceptor.get())->refused.load()
                         : 0;
}

void QEVWebEngineView::reload()
{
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
