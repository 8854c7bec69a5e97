/*
 * Shows an advert card over a dimmed window and remembers the day on which the user dealt with it.
 * requestAndShowAd checks the stored day and asks the server, adReplied reads the answer,
 * loadPicture fetches the picture, and showAd fades the view in once the picture is there. Closing
 * the card or opening its page stores the current day, which holds back further requests. A failed
 * request, a reply with the advert off or a missing picture stores nothing, so the next call asks
 * again.
 */
#include "screens/app/QEVAdViewController.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVSafeDictionary.h"
#include "foundation/QEVUserDefaults.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "screens/app/QEVAppImages.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kDayFormat = QStringLiteral("yyyyMMdd");
constexpr qint64 kDaySeconds = 86400;

// A QPointer becomes null when its object is deleted, so sharedInstance builds a new view instead
// of returning a dangling pointer.
QPointer<QEVAdViewController>& instanceRef()
{
    static QPointer<QEVAdViewController> instance;
    return instance;
}

} // namespace

QEVAdViewController::QEVAdViewController(QWidget* parent)
    : QEVViewController(parent)
{
    QEVAppImages::ensureLoaded();
    // The view is shared and shown again later, so closing it must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QEVAdViewController* QEVAdViewController::sharedInstance()
{
    QPointer<QEVAdViewController>& instance = instanceRef();
    if (!instance) {
        instance = new QEVAdViewController();
        instance->loadViewIfNeeded();
    }
    return instance;
}

// An empty or unreadable date counts as due. The stored day has no time of day, so the 86400
// seconds run from its start: an advert closed at 23:00 is due again at the following midnight,
// not at 23:00 the next day. A clock set back before the stored day gives a negative difference
// and no request.
bool QEVAdViewController::shouldRequestAd(const QString& lastOpenAdDate, const QDateTime& now)
{
    if (lastOpenAdDate.isEmpty())
        return true;
    const std::optional<QDateTime> day = Utils::dateFromString(lastOpenAdDate, kDayFormat);
    if (!day)
        return true;
    return day->secsTo(now) >= kDaySeconds;
}

void QEVAdViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    resize(QEVWindow::screenSize());
    // Starts clear and hidden, so that the fade in showAd begins from nothing.
    setAlpha(0);
    hide();

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("adCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#adCard { background: white; border-radius: 5px; }"));

    m_imageView = new QLabel(this);
    m_imageView->setScaledContents(true);

    // Sibling widgets stack in the order they are created, so this clear button lies over the
    // picture and takes its clicks. The close button is created last to stay on top.
    m_pictureButton = new QPushButton(this);
    m_pictureButton->setFlat(true);
    m_pictureButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(m_pictureButton, &QPushButton::clicked, this, &QEVAdViewController::goAddPage);

    m_closeButton = new QPushButton(this);
    m_closeButton->setFlat(true);
    const QPixmap closeNormal = QEVImages::named(QStringLiteral("AdCloseButton"));
    const QPixmap closeHighlighted = QEVImages::named(QStringLiteral("AdCloseButtonHL"));
    m_closeButton->setIcon(closeNormal);
    // The highlighted picture while the finger is down.
    connect(m_closeButton, &QPushButton::pressed, m_closeButton,
            [button = m_closeButton, closeHighlighted] { button->setIcon(closeHighlighted); });
    connect(m_closeButton, &QPushButton::released, m_closeButton,
            [button = m_closeButton, closeNormal] { button->setIcon(closeNormal); });
    m_closeButton->setIconSize(QSize(40, 40));
    m_closeButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(m_closeButton, &QPushButton::clicked, this, &QEVAdViewController::hidenAd);
    // The resize above came before the children existed, so they are placed here for the first
    // time.
    viewWillLayoutSubviews();
}

void QEVAdViewController::viewWillLayoutSubviews()
{
    // The card stays in the middle of the window, the close button on its corner.
    if (!m_card)
        return;
    m_card->setGeometry((width() - kCardWidth) / 2, (height() - kCardHeight) / 2, kCardWidth,
                        kCardHeight);
    // Picture and button share one rectangle, centred like the card: in a window 1000 wide, x is
    // (1000 - 240) / 2 = 380.
    m_imageView->setGeometry((width() - 240) / 2, (height() - 340) / 2, 240, 340);
    m_pictureButton->setGeometry(m_imageView->geometry());
    const QRect card = m_card->geometry();
    // Before rounding, the centre of the 40 by 40 button lies 2.5 left of the card's right edge
    // and 2.5 below its top.
    m_closeButton->setGeometry(qRound(card.x() + card.width() - 22.5), qRound(card.y() - 17.5),
                               40, 40);
}

void QEVAdViewController::paintEvent(QPaintEvent*)
{
    // The clear view dims the shell with a black layer of alpha 0.3.
    QPainter painter(this);
    // 0.3 of 255 is 76.5, rounded up to 77.
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
}

void QEVAdViewController::setAlpha(qreal alpha)
{
    // Kept so that hidenAd can start its fade from the opacity reached so far.
    m_alpha = alpha;
    UtilsUI::setOpacity(this, alpha);
}

void QEVAdViewController::requestAndShowAd()
{
    const QString last =
        QEVUserDefaults::standardUserDefaults().stringForKey(QEVUserDefaults::kLastOpenAdDateKey);
    if (!shouldRequestAd(last, QEVClock::now()))
        return;
    // The reply may arrive after the view is gone; the QPointer is then null and the reply is
    // dropped.
    QPointer<QEVAdViewController> self = this;
    QEVHttpEngine::getAdWithUserId(
        QEVSetting::sharedSetting()->userId(),
        [self](const QByteArray& body) {
            if (self)
                self->adReplied(body);
        },
        [](const QEVHttpError& error) {
            // The next showing of the shell asks again.
            qCInfo(lcFalen) << "advert request failed:" << error.message;
        });
}

void QEVAdViewController::adReplied(const QByteArray& body)
{
    // A body that is not JSON gives a null document and so an empty map, not an error.
    const QVariantMap reply = QJsonDocument::fromJson(body).object().toVariantMap();
    if (!boolValueForKey(reply, QStringLiteral("isOpen"))) {
        // Counted here because no picture follows; otherwise the count waits for the picture's
        // callback.
        ++m_repliesHandled;
        return;
    }
    // Kept for goAddPage, which opens it when the picture is clicked.
    m_adURL = QUrl(stringValueForKey(reply, QStringLiteral("url")));
    loadPicture(QUrl(stringValueForKey(reply, QStringLiteral("imageUrl"))));
}

void QEVAdViewController::loadPicture(const QUrl& imageUrl)
{
    // Through the shared loader like every other picture from outside: checked and decoded off
    // the main thread. A failure is tried again at the next showing of the shell.
    QPointer<QEVAdViewController> self = this;
    QEVImageLoader::Request request;
    request.options = QEVImageLoader::RetryFailed;
    request.completed = [self](const QPixmap& picture) {
        if (!self)
            return;
        // Counted before the picture is tested, so a failed picture counts as handled too.
        ++self->m_repliesHandled;
        if (picture.isNull() || picture.size().isEmpty())
            return;
        // Shown on the next turn of the run loop.
        QMetaObject::invokeMethod(self, &QEVAdViewController::showAd, Qt::QueuedConnection);
    };
    QEVImageLoader::shared()->setImage(m_imageView, imageUrl, QPixmap(), std::move(request));
}

void QEVAdViewController::showAd()
{
    show();
    // Lifts the view above its sibling widgets, which would otherwise cover it if they were
    // created or raised later.
    raise();
    QPointer<QEVAdViewController> self = this;
    QEVAnimator::animate(this, 500, [self](qreal t) {
        if (self)
            self->setAlpha(t);
    });
}

void QEVAdViewController::hidenAd()
{
    // The day is stored when the fade starts, so it is kept even if the view goes away before the
    // fade ends.
    markReadAd();
    QPointer<QEVAdViewController> self = this;
    // Closing during the fade-in must not make the view jump to full opacity. From 0.6, the value
    // is 0.3 at t = 0.5 and 0 at the end.
    const qreal from = m_alpha;
    QEVAnimator::animate(
        this, 300,
        [self, from](qreal t) {
            if (self)
                self->setAlpha(from * (1 - t));
        },
        [self] {
            if (self)
                self->hide();
        });
}

void QEVAdViewController::goAddPage()
{
    // Hidden at once, without a fade, because the web page takes over. The alpha of 0 also leaves
    // the view ready for the next showAd.
    setAlpha(0);
    hide();
    auto* web = new QEVWebViewController(m_adURL, true);
    web->setShowActionButton(true);
    web->setHidesBottomBarWhenPushed(true);
    // The page was created without a parent, so when there is no navigation controller to push it
    // to, it has to be deleted here.
    if (QEVNavigationViewController* nav = UtilsUI::navigationController())
        nav->pushViewController(web, true);
    else
        web->deleteLater();
    markReadAd();
}

// Stores the day without a time, in the same format shouldRequestAd parses. If the two formats
// differed, the date could become unreadable and every call would ask for an advert.
void QEVAdViewController::markReadAd()
{
    QEVUserDefaults::standardUserDefaults().setObject(
        Utils::stringFromDate(QEVClock::now(), kDayFormat), QEVUserDefaults::kLastOpenAdDateKey);
}
