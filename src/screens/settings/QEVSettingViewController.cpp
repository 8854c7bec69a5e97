/*
 * Draws the settings table and routes its taps purely by section and row number: one chain of
 * tests fills the cells and a second one, with the same numbering, pushes the screens, so the two
 * have to change together. The phone number comes from the shared settings record when its cell is
 * built. The sign-out button is in the footer and leads through one of two questions, chosen by
 * whether unsaved messages are waiting, before the record is told to log out.
 */
#include "screens/settings/QEVSettingViewController.h"

#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/QEVWebToken.h"
#include "screens/settings/QEVAboutViewController.h"
#include "screens/settings/QEVGeneralViewController.h"
#include "screens/settings/QEVRecMsgNotifySettingViewController.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVButton.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleSelectCell.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QPointer>

namespace {

constexpr int kLogoutSheetTag = 1001;

} // namespace

QEVSettingViewController::QEVSettingViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("设置"));
}

int QEVSettingViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    // These counts have to agree with the tests in cellForRowAtIndexPath, which ends in fallbacks:
    // a fourth row in section 0 would come out as a second "修改密码".
    return section == 0 ? 3 : 1;
}

QEVTableViewCell* QEVSettingViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                  const QEVIndexPath& indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto* cell = new QEVSettingTitleContentCell;
        cell->titleLabel()->setText(QStringLiteral("我的帐号"));
        cell->contentLabel()->setText(QEVSetting::sharedSetting()->phoneNumber());
        return cell;
    }
    auto* cell = new QEVSettingTitleSelectCell;
    QString title;
    if (indexPath.section == 0)
        title = indexPath.row == 1 ? QStringLiteral("新消息提醒") : QStringLiteral("修改密码");
    else if (indexPath.section == 1)
        title = QStringLiteral("通用");
    else
        title = QStringLiteral("关于Orvia“Falen”");
    cell->titleLabel()->setText(title);
    return cell;
}

void QEVSettingViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                       const QEVIndexPath& indexPath)
{
    // Row 0 of section 0, the phone number, matches no branch, so a tap on it just clears the
    // selection.
    if (indexPath.section == 0 && indexPath.row == 1)
        pushWithBottomBarHidden(new QEVRecMsgNotifySettingViewController);
    else if (indexPath.section == 0 && indexPath.row == 2)
        goUpdatePwd();
    else if (indexPath.section == 1)
        pushWithBottomBarHidden(new QEVGeneralViewController);
    else if (indexPath.section == 2)
        pushWithBottomBarHidden(new QEVAboutViewController);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QEVSettingViewController::goUpdatePwd()
{
    // The path brings its own leading slash and is appended to the base as it stands.
    const QString address =
        QEVWebToken::portalBase() + QString::fromLatin1(kPasswordPath);
    auto* page = new QEVHandOffWebViewController(address, true);
    page->setShowActionButton(false);
    page->setSpecifiedTitle(QStringLiteral("修改密码"));
    pushWithBottomBarHidden(page);
}

QWidget* QEVSettingViewController::footerView()
{
    // Laid out for the screen width first, with a margin of 10 on both sides: a width of 320 gives
    // a button 300 wide. The mask then lets the button follow the footer's real width.
    const int width = QEVWindow::screenSize().width();
    auto* footer = new QWidget;
    footer->resize(width, 60);
    // Owned by the footer as its Qt child; the member is a plain pointer, usable as long as the
    // footer lives.
    m_logoutButton = new QEVButton(footer);
    m_logoutButton->setGeometry(10, 10, width - 20, 40);
    QEVAutoresizing::setMask(m_logoutButton, QEVAutoresizing::FlexibleWidth);
    m_logoutButton->setBackgroundImage(QPixmap::fromImage(Utils::buttonRedColorImage()));
    m_logoutButton->setText(QStringLiteral("退出登录"));
    m_logoutButton->setTitleColor(Qt::white);
    m_logoutButton->setFont(QEVAppStyle::boldSystemFont(16));
    connect(m_logoutButton, &QAbstractButton::clicked, this, [this] { doLogout(); });
    return footer;
}

void QEVSettingViewController::doLogout()
{
    // The answer arrives through a callback, when this screen may already be deleted; the QPointer
    // is null by then and the callback does nothing.
    QPointer<QEVSettingViewController> self = this;
    // What she sent that is kept nowhere on disk yet would be lost: she is asked that in plain
    // words, as before closing the window, not in the sheet's small title over its usual button.
    if (QEVMessageDataHandler::handler()->unsavedCount() > 0) {
        auto* question = new QEVAlertView(
            QString(), QString::fromUtf8(QEVMessageDataHandler::kUnsavedQuestion),
            QStringLiteral("取消"), {QStringLiteral("退出登录")});
        // Sign-out is index 1 in this alert but index 0 in the sheet below, so the two tests
        // cannot be exchanged.
        question->showWithCompletion([self](int index) {
            if (self && index == 1)
                QEVSetting::sharedSetting()->logout();
        });
        // Leaves here so that the ordinary sheet is not put up on top of this question.
        return;
    }
    auto* sheet = new QEVActionSheet(QStringLiteral("确定退出登录？"), QStringLiteral("取消"),
                                     QStringLiteral("确定"));
    sheet->setTag(kLogoutSheetTag);
    sheet->showInView(this, [self](int index) {
        // The sheet's destructive button "确定" is index 0.
        if (self && index == 0)
            QEVSetting::sharedSetting()->logout();
    });
}
