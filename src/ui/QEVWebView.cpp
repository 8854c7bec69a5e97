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
    connect(this, &QEVWebView::didFailLoad, m_loadFailedView, [this] {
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
        if (isParentsOwn(navigation) && navigation.isMainFrame)
            Q_EMIT linkRefused(navigation.url);
        return false;
    }
    const bool allowed = !m_decider || m_decider(navigation);
    return allowed && !isCompleteRPCURL(navigation.url);
}

bool QEVWebView::isParentsOwn(const QEVWebNavigation& navigation)
{
    return navigation.type == QEVWebNavigationType::LinkClicked
           || navigation.type == QEVWebNavigationType::FormSubmitted;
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
