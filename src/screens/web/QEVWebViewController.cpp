#include "screens/web/QEVWebViewController.h"

#include "foundation/QEVLog.h"
#include "foundation/QEVSafeDictionary.h"
#include "foundation/QEVUserToken.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVWeChatApi.h"
#include "model/QEVSetting.h"
#include "model/QEVWebToken.h"
#include "partner/WXApiRequestHandler.h"
#include "screens/web/QEVWXPayWebViewController.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVBarButtonItem.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWebLoadFailedView.h"
#include "ui/QEVWebLoadingView.h"
#include "ui/QEVWebView.h"
#include "ui/UtilsUI.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {

constexpr char kReadyStateScript[] = "document.readyState";
constexpr char kTitleScript[] = "document.title";
constexpr char kShareScript[] = "getShareToWeChat()";
// Asks the page to request the completion address from a hidden frame once its load event fires.
constexpr char kCompletionScript[] =
    "window.addEventListener('load',function() { var iframe = document.createElement('iframe');"
    "iframe.style.display = 'none';iframe.src = '%1';document.body.appendChild(iframe);}, false);";

// The more menu's items.
enum MenuItem : qint64 { WXSession = 0, WXTimeLine = 1, Refresh = 3, BackHome = 4 };

const QColor kBarColor(0, 110, 255);

// The service's in-app pay request, which only WeChat can answer.
bool isPayRequest(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded).startsWith(QEVWXPayWebViewController::appPayAddress());
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The share data a page hands back: a JSON text, or an object when the page returns one.
std::optional<QJsonObject> shareObject(const QVariant& result)
{
    if (result.typeId() == QMetaType::QString) {
        const QJsonDocument document = QJsonDocument::fromJson(result.toString().toUtf8());
        if (document.isObject())
            return document.object();
        return std::nullopt;
    }
    if (result.typeId() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(result.toMap());
    return std::nullopt;
}

// A member the page left out is the empty text, not an absent one.
QString memberText(const QJsonObject& object, const QString& key)
{
    const QString text = stringValueForKey(object, key);
    return text.isNull() ? QStringLiteral("") : text;
}

QPushButton* leftButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFixedSize(QEVWebViewController::kLeftButtonWidth,
                         QEVWebViewController::kLeftButtonHeight);
    button->setFont(QEVAppStyle::systemFont(16));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Tapped only: focus handed on through the window must not ring it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border: none; background: transparent; padding: 0; }"));
    return button;
}

} // namespace

float QEVWebLoadProgress::incremented() const
{
    const float ceiling = interactive ? kFinalProgress : kInteractiveProgress;
    // Before any load started there is no share to take; the bar stays where it is.
    const float remaining = maxLoadCount > 0 ? float(loadingCount) / float(maxLoadCount) : 0.0f;
    const float next = loadingProgress + (ceiling - loadingProgress) * remaining;
    return std::min(next, ceiling);
}

bool QEVWebLoadProgress::isComplete(float progress)
{
    return progress >= 1.0f - 1.0f / float(1 << 23);
}

QEVWebViewController::QEVWebViewController(QWidget* parent)
    : QEVViewController(parent)
{
    setup();
}

QEVWebViewController::QEVWebViewController(const QString& urlString, QWidget* parent)
    : QEVWebViewController(QUrl(urlString), false, parent)
{
}

QEVWebViewController::QEVWebViewController(const QString& urlString, bool hasUserInfo,
                                           QWidget* parent)
    : QEVWebViewController(QUrl(urlString), hasUserInfo, parent)
{
}

QEVWebViewController::QEVWebViewController(const QUrl& url, bool hasUserInfo, QWidget* parent)
    : QEVViewController(parent)
{
    setup();
    setRequest(requestWithURL(url, hasUserInfo));
}

QEVWebViewController::QEVWebViewController(const QEVURLRequest& request, QWidget* parent)
    : QEVViewController(parent)
{
    setup();
    setRequest(request);
}

QEVWebViewController::~QEVWebViewController()
{
    // The view outlives this screen's own part by a moment: it must not call back into it.
    if (m_webView) {
        m_webView->setDecider({});
        m_webView->disconnect(this);
    }
}

void QEVWebViewController::setup()
{
    m_showActionButton = false;
}

QEVURLRequest QEVWebViewController::requestWithURL(const QUrl& url, bool hasUserInfo)
{
    // The token goes only to the service's own pages: a link posted on a board or an advert
    // elsewhere must not learn who the user is.
    return {hasUserInfo ? QEVWebToken::urlWithUserToken(url) : url};
}

void QEVWebViewController::setRequest(const QEVURLRequest& request)
{
    if (request.url != m_request.url || m_url.isEmpty())
        m_url = request.url;
    m_request = request;
}

QEVNavigationBar* QEVWebViewController::navigationBar() const
{
    QEVNavigationViewController* nav = navigationController();
    return nav ? nav->navigationBar() : nullptr;
}

void QEVWebViewController::setSpecifiedTitle(const QString& title)
{
    m_specifiedTitle = title;
    showTitle(title);
}

QEVBarButtonItem* QEVWebViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonDetail"),
                                            QStringLiteral("NavigationButtonDetailHL"), this,
                                            [this] { tapMore(); });
}

void QEVWebViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    if (!m_specifiedTitle.isNull())
        showTitle(m_specifiedTitle);

    m_webView = QEVWebView::create(this);
    m_webView->setDecider(
        [this](const QEVWebNavigation& navigation) { return shouldStartLoad(navigation); });
    connect(m_webView, &QEVWebView::didStartLoad, this, [this] { webViewDidStartLoad(); });
    connect(m_webView, &QEVWebView::didFinishLoad, this, [this] { webViewDidFinishLoad(); });
    connect(m_webView, &QEVWebView::didFailLoad, this,
            [this](const QString& error) { webViewDidFailLoad(error); });
    connect(m_webView, &QEVWebView::didStopLoad, this, [this] { webViewDidStopLoad(); });
    connect(m_webView, &QEVWebView::linkRefused, this, [this] {
        // After the view's decision; whether the page showed is what it was at the refusal.
        const bool shown = m_webView->hasShownPage();
        QMetaObject::invokeMethod(
            this, [this, shown] { linkRefused(shown); }, Qt::QueuedConnection);
    });
    m_webView->setGeometry(rect());
    m_webView->show();

    // Shown by the first load.
    m_loadingBarView = new QEVWebLoadingView(this);
    m_loadingBarView->setGeometry(0, 0, width(), kLoadingBarHeight);
    m_loadingBarView->setTintColor(kBarColor);
    m_loadingBarView->setAlpha(1);
    m_loadingBarView->hide();

    if (!m_request.url.isEmpty())
        m_webView->loadRequest(m_request.url);
    refreshButtonsState();
}

void QEVWebViewController::linkRefused(bool pageShown)
{
    // The page stays as it was, and the note says why nothing opened. A screen that never
    // showed its page leaves: the parent is back where she tapped, and told there.
    QEVNavigationViewController* nav = navigationController();
    if (!pageShown && nav && nav->topViewController() == this
        && nav->viewControllers().size() > 1) {
        QEVViewController* previous = nav->viewControllers().at(nav->viewControllers().size() - 2);
        nav->popViewController(true);
        previous->showInfoMessage(QEVWebView::linkRefusedNote());
        return;
    }
    showInfoMessage(QEVWebView::linkRefusedNote());
}

void QEVWebViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
    if (m_loadingBarView)
        placeLoadingBar(m_progress.loadingProgress);
}

void QEVWebViewController::placeLoadingBar(float progress)
{
    m_loadingBarView->setGeometry(int(width() * progress) - width(), 0, width(),
                                  kLoadingBarHeight);
}

bool QEVWebViewController::shouldStartLoad(const QEVWebNavigation& navigation)
{
    const QUrl& url = navigation.url;
    if (QEVWebView::isCompleteRPCURL(url)) {
        finishLoadProgress();
        return false;
    }
    // Only the payment page pays: here the pay request would show the payment host's bare page.
    // Where a server's answer sent it the view tells the parent itself.
    if (isPayRequest(url)) {
        if (m_webView && QEVWebView::isAsked(navigation) && !navigation.followsAsked) {
            const bool shown = m_webView->hasShownPage();
            QMetaObject::invokeMethod(
                this, [this, shown] { linkRefused(shown); }, Qt::QueuedConnection);
        }
        return false;
    }
    const QString current = m_webView ? m_webView->currentURL().toString(QUrl::FullyEncoded)
                                      : QString();
    const bool isFragmentJump =
        url.hasFragment()
        && url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded) == current;
    if (navigation.type != QEVWebNavigationType::BackForward && navigation.isMainFrame
        && !isFragmentJump && isWebScheme(url)) {
        m_url = url;
        resetLoadProgress();
    }
    return true;
}

void QEVWebViewController::webViewDidStartLoad()
{
    m_showsFailedLoad = false;
    ++m_progress.loadingCount;
    m_progress.maxLoadCount = std::max(m_progress.maxLoadCount, m_progress.loadingCount);
    startLoadProgress();
    refreshButtonsState();
}

void QEVWebViewController::webViewDidFinishLoad()
{
    m_showsFailedLoad = false;
    // The page's answers come back in order: the title rule runs after what the ready state
    // decided, so a fixed title wins over the document's at every finished load.
    handleLoadRequestCompletion([this] {
        refreshButtonsState();
        if (!m_specifiedTitle.isNull())
            showTitle(m_specifiedTitle);
        else
            setTitleFromDocument();
        parseShareInfo();
    });
}

void QEVWebViewController::webViewDidFailLoad(const QString& error)
{
    qCInfo(lcFalen) << "web: load failed:" << error << "at"
                    << QEVUserToken::redacted(m_url.toString());
    m_showsFailedLoad = true;
    // The bar runs to its end and goes: the view says the page could not be opened.
    handleLoadRequestCompletion([this] { finishLoadProgress(); });
}

void QEVWebViewController::webViewDidStopLoad()
{
    handleLoadRequestCompletion([this] {
        if (m_progress.loadingCount <= 0)
            finishLoadProgress();
        else
            refreshButtonsState();
    });
}

void QEVWebViewController::showTitle(const QString& title)
{
    ++m_titleRequest;
    setTitle(title);
}

void QEVWebViewController::setTitleFromDocument()
{
    // A load that failed shows no document of its own: the title stays what it was (the
    // opener's fixed title, or none), never the address the engine puts in its place.
    if (!m_webView || m_showsFailedLoad)
        return;
    // A title set after this request was made is newer than the document's answer.
    const quint64 request = ++m_titleRequest;
    m_webView->evaluateJavaScript(QString::fromLatin1(kTitleScript), this,
                                  [this, request](const QVariant& title) {
                                      if (request == m_titleRequest && !m_showsFailedLoad)
                                          setTitle(title.toString());
                                  });
}

void QEVWebViewController::handleLoadRequestCompletion(std::function<void()> then)
{
    --m_progress.loadingCount;
    incrementLoadProgress();
    if (!m_webView) {
        if (then)
            then();
        return;
    }
    m_webView->evaluateJavaScript(
        QString::fromLatin1(kReadyStateScript), this, [this, then](const QVariant& result) {
            const QString readyState = result.toString();
            if (readyState == QLatin1String("interactive")) {
                m_progress.interactive = true;
                m_webView->evaluateJavaScript(QString::fromLatin1(kCompletionScript)
                                                  .arg(QLatin1String(QEVWebView::kCompleteRPCURL)),
                                              this, {});
                setTitleFromDocument();
            }
            if (!m_url.isEmpty() && m_url == m_webView->currentURL()
                && readyState == QLatin1String("complete"))
                finishLoadProgress();
            if (then)
                then();
        });
}

void QEVWebViewController::resetLoadProgress()
{
    m_progress = QEVWebLoadProgress();
    setLoadingProgress(0);
}

void QEVWebViewController::startLoadProgress()
{
    if (!(m_progress.loadingProgress < QEVWebLoadProgress::kInitialProgress) || !m_loadingBarView)
        return;
    placeLoadingBar(0);
    m_loadingBarView->setAlpha(1);
    m_loadingBarView->show();
    m_loadingBarView->raise();
    setLoadingProgress(QEVWebLoadProgress::kInitialProgress);
}

void QEVWebViewController::incrementLoadProgress()
{
    setLoadingProgress(m_progress.incremented());
}

void QEVWebViewController::finishLoadProgress()
{
    refreshButtonsState();
    setLoadingProgress(1.0f);
    setTitleFromDocument();
}

void QEVWebViewController::setLoadingProgress(float progress)
{
    if (!(progress == 0 || progress > m_progress.loadingProgress))
        return;
    m_progress.loadingProgress = progress;
    Q_EMIT loadingProgressChanged(progress);
    if (!m_loadingBarView)
        return;
    // A newer step takes the bar over; an older animation neither moves it nor fades it.
    const quint64 animation = ++m_barAnimation;
    QPointer<QEVWebViewController> self = this;
    const int fromX = m_loadingBarView->x();
    const int toX = int(width() * progress) - width();
    auto current = [self, animation] { return self && self->m_barAnimation == animation; };
    QEVAnimator::animate(
        this, kBarAnimationMsec,
        [self, current, fromX, toX](qreal t) {
            if (current())
                self->m_loadingBarView->move(int(fromX + (toX - fromX) * t),
                                             self->m_loadingBarView->y());
        },
        [self, current, progress] {
            if (!current() || !QEVWebLoadProgress::isComplete(progress))
                return;
            QEVAnimator::animate(
                self, kBarAnimationMsec,
                [self, current](qreal t) {
                    if (current())
                        self->m_loadingBarView->setAlpha(1 - t);
                },
                [self, current] {
                    if (current())
                        Q_EMIT self->loadingBarFaded();
                });
        });
}

void QEVWebViewController::refreshButtonsState()
{
    if (!m_leftView) {
        m_leftView = new QWidget(this);
        m_leftView->hide();
        auto* row = new QHBoxLayout(m_leftView);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_backButton = leftButton(QStringLiteral("返回"), m_leftView);
        m_backButton->setIcon(QIcon(QEVImages::named(QStringLiteral("NavigationButtonWebBack"))));
        m_backButton->setIconSize(QSize(12, 20));
        m_closeButton = leftButton(QStringLiteral("关闭"), m_leftView);
        row->addWidget(m_backButton);
        row->addWidget(m_closeButton);
        connect(m_backButton, &QPushButton::clicked, this, [this] { backTapped(); });
        connect(m_closeButton, &QPushButton::clicked, this, [this] { goBack(); });
        m_leftItem = QEVBarButtonItem::withCustomView(m_leftView, this);
    }
    m_backGoesBackInPage = m_webView && m_webView->canGoBack();
    m_closeButton->setVisible(m_backGoesBackInPage);
    m_leftView->setFixedSize(kLeftButtonWidth * (m_backGoesBackInPage ? 2 : 1),
                             kLeftButtonHeight);
    setNavigationLeftItem(m_leftItem);
}

void QEVWebViewController::backTapped()
{
    if (m_backGoesBackInPage && m_webView)
        m_webView->goBack();
    else
        goBack();
}

void QEVWebViewController::parseShareInfo()
{
    if (!m_webView)
        return;
    m_webView->evaluateJavaScript(
        QString::fromLatin1(kShareScript), this, [this](const QVariant& result) {
            const std::optional<QJsonObject> share = shareObject(result);
            if (!share) {
                m_shareTitle = QString();
                m_shareURLString = QString();
                return;
            }
            m_shareTitle = memberText(*share, QStringLiteral("title"));
            m_shareURLString = memberText(*share, QStringLiteral("url"));
        });
}

void QEVWebViewController::tapMore()
{
    // After a failed load the page shown is the note, with nothing of its own to share: the
    // share data left is the previous page's.
    const bool showsFailure = m_webView && !m_webView->loadFailedView()->isHidden();
    const bool canShare = QEVSetting::sharedSetting()->userId() >= 1
                          && !m_shareURLString.isEmpty() && !showsFailure;
    auto* sheet = new QEVWebActionSheet(canShare ? 1 : 0, window());
    QPointer<QEVWebViewController> self = this;
    sheet->setActionBlock([self](qint64 type) {
        if (!self)
            return;
        switch (type) {
        case WXSession:
            self->shareToWXSession();
            break;
        case WXTimeLine:
            self->shareToWXTimeLine();
            break;
        default:
            self->handleSheetItem(type);
            break;
        }
    });
    sheet->show();
}

bool QEVWebViewController::handleSheetItem(qint64 type)
{
    switch (type) {
    case Refresh:
        if (m_webView)
            m_webView->reload();
        return true;
    case BackHome:
        // Leaves the stack's first screen where it is.
        if (QEVNavigationViewController* nav = navigationController();
            nav && nav->topViewController() == this && nav->viewControllers().size() > 1)
            nav->popViewController(true);
        return true;
    default:
        return false;
    }
}

bool QEVWebViewController::canShareToWX()
{
    if (QEVPlatform::weChat()->isWXAppInstalled())
        return true;
    UtilsUI::showAlert(QStringLiteral("您尚未安装微信，不可使用此功能"));
    return false;
}

void QEVWebViewController::shareToWXSession()
{
    shareToWX(int(QEVWeChatScene::Session));
}

void QEVWebViewController::shareToWXTimeLine()
{
    shareToWX(int(QEVWeChatScene::Timeline));
}

void QEVWebViewController::shareToWX(int scene)
{
    if (!canShareToWX())
        return;
    const QImage thumb = QEVImages::named(QStringLiteral("ParentAppIcon60x60@2x")).toImage();
    WXApiRequestHandler::sendLinkURL(m_shareURLString, QString(), m_shareTitle, QString(), thumb,
                                     QEVWeChatScene(scene));
}
