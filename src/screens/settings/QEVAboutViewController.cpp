/*
 * Shows a fixed table of two rows under a header with icon and edition name. Row 0 displays the
 * text of versionText(); row 1 opens the page found by introductionPageURL(). That lookup depends
 * on the resources of the library being registered, which it arranges itself before searching.
 */
#include "screens/settings/QEVAboutViewController.h"

#include "foundation/Utils.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVImages.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QLabel>

// The page lives in a static library: its resources are registered on first use.
static void initAboutResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this free function at global scope.
    Q_INIT_RESOURCE(about);
}

QEVAboutViewController::QEVAboutViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("关于"));
}

QString QEVAboutViewController::versionText()
{
    // The same text the application delegate compares at start-up (runningVersion).
    return QStringLiteral(FALEN_VERSION);
}

QUrl QEVAboutViewController::introductionPageURL()
{
    // The comma expression registers the resources and yields true; as the initializer of a local
    // static it runs once, on the first call. It has to come before the path lookup, which
    // searches those resources.
    static const bool registered = (initAboutResources(), true);
    Q_UNUSED(registered);
    // An empty path gives an empty QUrl, not one made of the bare scheme "qrc".
    const QString path = Utils::resourceFilePath(QStringLiteral("ParentAbout"),
                                                 QStringLiteral("html"));
    // ":/web/ParentAbout.html" is the page "qrc:/web/ParentAbout.html".
    return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc") + path);
}

QWidget* QEVAboutViewController::headerView()
{
    // Positions are worked out for the screen's width: at 375 both items start at x (375 - 50) / 2
    // = 162. The icon covers y 25 to 75 and the label the next 20, inside a height of 100. The
    // flexible left and right margins keep them centred if the header is given another width.
    const int width = QEVWindow::screenSize().width();
    auto* header = new QWidget;
    header->resize(width, 100);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setGeometry((width - 50) / 2, 25, 50, 50);
    const int centred = QEVAutoresizing::FlexibleLeftMargin | QEVAutoresizing::FlexibleRightMargin;
    QEVAutoresizing::setMask(icon, centred);
    // Scales the pixmap to the label's 50 by 50, whatever its own size.
    icon->setScaledContents(true);
    icon->setPixmap(QEVImages::named(QStringLiteral("ParentAppIcon60x60@2x")));
    auto* edition = new QLabel(QStringLiteral("家长版"), header);
    edition->setObjectName(QStringLiteral("aboutEdition"));
    edition->setGeometry((width - 50) / 2, 75, 50, 20);
    QEVAutoresizing::setMask(edition, centred);
    edition->setAlignment(Qt::AlignCenter);
    edition->setFont(QEVAppStyle::systemFont(12));
    edition->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    return header;
}

QEVTableViewCell* QEVAboutViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                const QEVIndexPath& indexPath)
{
    // Row 0 is the version; any other index falls through to the introduction row, which relies on
    // the row count staying at 2.
    if (indexPath.row == 0) {
        auto* cell = new QEVSettingTitleContentCell;
        cell->titleLabel()->setText(QStringLiteral("版本"));
        cell->contentLabel()->setText(versionText());
        return cell;
    }
    auto* cell = new QEVSettingTitleSelectCell;
    cell->titleLabel()->setText(QStringLiteral("介绍页"));
    return cell;
}

void QEVAboutViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                     const QEVIndexPath& indexPath)
{
    // Done for both rows, so the version row does not stay highlighted although its tap opens
    // nothing.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row == 1)
        pushWithBottomBarHidden(new QEVWebViewController(introductionPageURL(), false));
}
