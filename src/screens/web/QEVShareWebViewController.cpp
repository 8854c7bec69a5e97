#include "screens/web/QEVShareWebViewController.h"

#include "screens/web/QEVShareViewController.h"
#include "ui/QEVWebActionSheet.h"
#include "ui/QEVWebView.h"
#include "ui/UtilsUI.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

constexpr char kTitleScript[] = "document.title";
constexpr char kShareInfoScript[] = "getShareInfo();";
// The sheet with the class-board item.
constexpr qint64 kForumSheetStyle = 2;

// What the page's share function returned, as the text it hands back. A page that returns an
// object rather than its JSON text gives the same data.
QString shareInfoText(const QVariant& result)
{
    if (result.typeId() == QMetaType::QString)
        return result.toString();
    if (result.typeId() == QMetaType::QVariantMap)
        return QString::fromUtf8(
            QJsonDocument(QJsonObject::fromVariantMap(result.toMap())).toJson(QJsonDocument::Compact));
    return QString();
}

// A member as text: strings as they are, numbers as their digits, anything missing as "".
QString memberText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("");
}

} // namespace

QEVShareWebViewController::QEVShareWebViewController(const QString& urlString,
                                                     const QString& shareTitle, QWidget* parent)
    : QEVWebViewController(urlString, parent)
    , m_shareTypeString(QString::fromLatin1(kPubShare))
{
    setShareURLString(urlString);
    setShareTitle(shareTitle);
}

QEVShareWebViewController::QEVShareWebViewController(const QEVURLRequest& request,
                                                     QWidget* parent)
    : QEVWebViewController(request, parent)
    , m_shareTypeString(QString::fromLatin1(kAppShare))
{
    setShareURLString(request.url.toString(QUrl::FullyEncoded));
}

QEVBarButtonItem* QEVShareWebViewController::rightBarButtonItem()
{
    return shareItem();
}

QEVBarButtonItem* QEVShareWebViewController::shareItem()
{
    if (!m_shareItem) {
        m_shareItem = UtilsUI::buttonItemWithImageName(
            QStringLiteral("NavigationButtonDetail"), QStringLiteral("NavigationButtonDetailHL"),
            this, [this] { showBottomShareView(); });
    }
    return m_shareItem;
}

QEVBarButtonItem* QEVShareWebViewController::moreItem()
{
    if (!m_moreItem)
        m_moreItem = QEVWebViewController::rightBarButtonItem();
    return m_moreItem;
}

void QEVShareWebViewController::webViewDidStartLoad()
{
    // Nothing to share until the page tells what it is.
    setNavigationRightItem(nullptr);
}

void QEVShareWebViewController::webViewDidFinishLoad()
{
    getshareInfo();
}

void QEVShareWebViewController::webViewDidFailLoad(const QString& error)
{
    QEVWebViewController::webViewDidFailLoad(error);
    // Nothing to share, but "刷新" stays at hand.
    setNavigationRightItem(moreItem());
}

void QEVShareWebViewController::webViewDidStopLoad()
{
    QEVWebViewController::webViewDidStopLoad();
    // The page shown is the one before: its menu comes back.
    getshareInfo();
}

void QEVShareWebViewController::getshareInfo()
{
    QEVWebView* view = webView();
    if (!view)
        return;
    view->evaluateJavaScript(QString::fromLatin1(kTitleScript), this,
                             [this](const QVariant& title) { setTitle(title.toString()); });
    view->evaluateJavaScript(
        QString::fromLatin1(kShareInfoScript), this, [this](const QVariant& result) {
            if (m_shareTypeString != QLatin1String(kAppShare)) {
                setNavigationRightItem(shareItem());
                return;
            }
            const QString text = shareInfoText(result);
            const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
            if (document.isObject()) {
                setShareTitle(memberText(document.object(), QStringLiteral("title")));
                setShareURLString(memberText(document.object(), QStringLiteral("url")));
            } else {
                setShareTitle(QString());
                setShareURLString(QString());
            }
            // A page that names no link gets the plain menu, which then offers no WeChat share.
            setNavigationRightItem(text.isEmpty() ? moreItem() : shareItem());
        });
}

void QEVShareWebViewController::showBottomShareView()
{
    auto* sheet = new QEVWebActionSheet(kForumSheetStyle, window());
    QPointer<QEVShareWebViewController> self = this;
    sheet->setActionBlock([self](qint64 type) {
        if (!self)
            return;
        if (type == ShareToForum)
            self->share2Forum();
        else
            self->handleSheetItem(type);
    });
    sheet->show();
}

void QEVShareWebViewController::share2Forum()
{
    pushWithBottomBarHidden(
        new QEVShareViewController(shareURLString(), shareTitle(), m_shareTypeString));
}
