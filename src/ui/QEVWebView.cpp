#include "ui/QEVWebView.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVUserToken.h"
#include "ui/QEVWebEngineModule.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebLoadFailedView.h"

#include <QCoreApplication>

namespace {

QEVWebView::Factory& factory()
{
    static QEVWebView::Factory f;
    return f;
}

} // namespace

QEVWebView::QEVWebView(QWidget* parent)
    : QWidget(parent)
    , m_loadFailedView(new QEVWebLoadFailedView(this))
{
    m_loadFailedView->hide();
    connect(this, &QEVWebView::didStartLoad, m_loadFailedView, &QWidget::hide);
    connect(this, &QEVWebView::didFinishLoad, this, [this] {
        m_shownPage = true;
        m_refusedAsked = false;
    });
    connect(this, &QEVWebView::didFailLoad, m_loadFailedView, [this] {
        m_shownPage = true;
        m_refusedAsked = false;
        m_loadFailedView->setAddressRefused(std::exchange(m_failsForAddress, false));
        m_loadFailedView->setGeometry(rect());
        m_loadFailedView->show();
        m_loadFailedView->raise();
    });
}

QEVWebView::~QEVWebView() = default;

void QEVWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_loadFailedView->setGeometry(rect());
}

bool QEVWebView::decideNavigation(const QEVWebNavigation& navigation)
{
    if (!isLoadableAddress(navigation.url)
        || (isBundledAddress(navigation.url) && !navigation.byOwner)) {
        qCInfo(lcFalen) << "web: refused" << navigation.url.scheme() << "address"
                        << QEVUserToken::redacted(navigation.url.toString());
        refused(navigation, true);
        return false;
    }
    const bool allowed = !m_decider || m_decider(navigation);
    if (!allowed)
        refused(navigation, false);
    return allowed && !isCompleteRPCURL(navigation.url);
}

void QEVWebView::refused(const QEVWebNavigation& navigation, bool unloadable)
{
    if (!isAsked(navigation))
        return;
    // The screen's own load, or a server's answer to it, sent to an address no page shows may
    // leave the view with nothing to show: its load then ends as one that failed, never as a
    // blank page. What the screen refuses on purpose is no failure: the screen says why.
    if (unloadable && (navigation.byOwner || navigation.followsAsked))
        m_refusedAsked = true;
    // The parent is told of a link she tapped that cannot open, and of where a server's answer
    // sent what she or the screen asked for; what the screen refuses of her taps on purpose (it
    // does something else with them) says nothing here.
    if ((unloadable && !navigation.byOwner) || navigation.followsAsked)
        Q_EMIT linkRefused(navigation.url);
}

void QEVWebView::failForAddress()
{
    m_failsForAddress = true;
    Q_EMIT didFailLoad(linkRefusedNote());
}

bool QEVWebView::isParentsOwn(const QEVWebNavigation& navigation)
{
    return navigation.type == QEVWebNavigationType::LinkClicked
           || navigation.type == QEVWebNavigationType::FormSubmitted;
}

void QEVWebView::redirectRefused(const QUrl& url, bool asked)
{
    qCInfo(lcFalen) << "web: refused" << url.scheme() << "address"
                    << QEVUserToken::redacted(url.toString());
    QEVWebNavigation navigation{url, QEVWebNavigationType::Other, true, false, QUrl()};
    navigation.followsAsked = asked;
    refused(navigation, true);
}

bool QEVWebView::isAsked(const QEVWebNavigation& navigation)
{
    return navigation.isMainFrame
           && (navigation.byOwner || navigation.followsAsked || isParentsOwn(navigation));
}

bool QEVWebView::isCompleteRPCURL(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded) == QLatin1String(kCompleteRPCURL);
}

bool QEVWebView::isLoadableAddress(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (isBundledAddress(url))
        return true;
    return isCompleteRPCURL(url);
}

bool QEVWebView::isBundledAddress(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0;
}

QEVWebView* QEVWebView::create(QWidget* parent)
{
    if (factory())
        return factory()(parent);
    return QEVWebEngineModule::createView(parent);
}

void QEVWebView::setFactory(Factory f)
{
    factory() = std::move(f);
}

void QEVWebView::prepareEngine()
{
    if (factory() || QEVWebEngineView::isEnginePrepared())
        return;
    QEVWebEngineModule::loadInBackground(QCoreApplication::instance(), [] {
        if (!factory())
            QEVWebEngineView::prepareEngine();
    });
}
