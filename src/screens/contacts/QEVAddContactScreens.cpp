// Adding a contact by phone: the search screen and the profile of the user found.
#include "screens/contacts/QEVAddContactWithPhoneViewController.h"
#include "screens/contacts/QEVContactSearchedViewController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactUser.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "network/QEVMessagePacket.h"
#include "protocol/common/QEVCodecSupport.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

//! The grouped table both screens use.
QEVTableView* makeGroupedTable(QEVTableViewController* owner)
{
    auto* table = new QEVTableView(QEVTableViewStyle::Grouped, owner);
    table->setGeometry(owner->rect());
    table->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(44);
    table->setDataSource(owner);
    table->setDelegate(owner);
    return table;
}

//! The signature row: title and a left-aligned text of any number of lines, both centred.
class SignatureCell : public QEVSettingTitleContentCell {
public:
    SignatureCell()
    {
        setSelectionStyle(SelectionStyle::None);
        contentLabel()->setWordWrap(true);
        contentLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    qreal textHeight = 0;

protected:
    void layoutSubviews() override
    {
        QEVSettingTitleContentCell::layoutSubviews();
        const int h = contentView()->height();
        const int labelHeight = int(std::ceil(std::max<qreal>(textHeight, 44)));
        const int top = (h - labelHeight) / 2;
        QRect title = titleLabel()->geometry();
        titleLabel()->setGeometry(title.x(), top, title.width(), labelHeight);
        const int left = title.right() + 10;
        contentLabel()->setGeometry(left, top, std::max(0, contentView()->width() - 10 - left),
                                    labelHeight);
    }
};

//! The one row of the search screen: "|-10-[textField]-10-[searchButton(60)]-10-|", 7 points
//! above and below.
class SearchRowCell : public QEVTableViewCell {
public:
    SearchRowCell(QWidget* field, QWidget* button)
        : m_field(field)
        , m_button(button)
    {
        setBackgroundColor(Qt::white);
        setSelectionStyle(SelectionStyle::None);
        field->setParent(contentView());
        button->setParent(contentView());
        layoutSubviews();
    }

protected:
    void layoutSubviews() override
    {
        QEVTableViewCell::layoutSubviews();
        const int w = contentView()->width();
        const int h = std::max(0, contentView()->height() - 14);
        m_button->setGeometry(w - 10 - 60, 7, 60, h);
        m_field->setGeometry(10, 7, std::max(0, w - 90), h);
    }

private:
    QWidget* m_field;
    QWidget* m_button;
};

QFont signatureFont()
{
    return QEVAppStyle::boldSystemFont(15);
}

qreal signatureTextHeight(const QString& signature)
{
    return qev_sizeWithFont(signature, signatureFont(), QSizeF(150, 100000)).height();
}

} // namespace

// ---- Search screen

QEVAddContactWithPhoneViewController::QEVAddContactWithPhoneViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("查找号码"));
    QEVNotificationCenter::defaultCenter()->observe(
        name(QEVNotifySearchContactResult), this, [this](const QVariant& object) {
            if (object.canConvert<QEVMessagePacket>())
                handlerMessage(object.value<QEVMessagePacket>());
        });
    m_searchWait = new QEVReplyWait(this);
    connect(m_searchWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        UtilsUI::hideWaitInView(this);
        if (!text.isEmpty())
            UtilsUI::showFailedWithMessage(text);
    });
}

QEVAddContactWithPhoneViewController::~QEVAddContactWithPhoneViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QEVTableView* QEVAddContactWithPhoneViewController::table()
{
    if (!m_table)
        m_table = makeGroupedTable(this);
    return m_table;
}

void QEVAddContactWithPhoneViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

QLineEdit* QEVAddContactWithPhoneViewController::textField()
{
    if (!m_textField) {
        m_textField = new QLineEdit();
        m_textField->setPlaceholderText(QStringLiteral("请输入手机号"));
        m_textField->setClearButtonEnabled(true);
        m_textField->setFont(QEVAppStyle::systemFont(14));
        m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_textField->setFrame(false);
        m_textField->setAttribute(Qt::WA_MacShowFocusRect, false);
        m_textField->setInputMethodHints(Qt::ImhDigitsOnly);
        m_textField->setStyleSheet(QStringLiteral("background: transparent;"));
        connect(m_textField, &QLineEdit::returnPressed, this,
                &QEVAddContactWithPhoneViewController::clickSearch);
    }
    return m_textField;
}

QEVButton* QEVAddContactWithPhoneViewController::searchButton()
{
    if (!m_searchButton) {
        m_searchButton = new QEVButton();
        m_searchButton->setBackgroundImage(QPixmap::fromImage(Utils::buttonColorImage()));
        m_searchButton->setTitleColor(Qt::white);
        m_searchButton->setFont(QEVAppStyle::boldSystemFont(14));
        m_searchButton->setText(QStringLiteral("查找"));
        connect(m_searchButton, &QEVButton::clicked, this,
                &QEVAddContactWithPhoneViewController::clickSearch);
    }
    return m_searchButton;
}

void QEVAddContactWithPhoneViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    textField()->setFocus();
}

void QEVAddContactWithPhoneViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    textField()->clearFocus();
}

void QEVAddContactWithPhoneViewController::goBack()
{
    UtilsUI::hideWait();
    if (QEVNavigationViewController* nav = navigationController())
        nav->popViewController(true);
}

int QEVAddContactWithPhoneViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return 1;
}

QEVTableViewCell* QEVAddContactWithPhoneViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                              const QEVIndexPath&)
{
    auto* cell = new SearchRowCell(textField(), searchButton());
    textField()->show();
    searchButton()->show();
    return cell;
}

void QEVAddContactWithPhoneViewController::clickSearch()
{
    const QString text = textField()->text();
    if (text.isEmpty()) {
        UtilsUI::showAlert(QStringLiteral("输入内容不能为空"));
        return;
    }
    if (!Utils::validateNumber(text)) {
        UtilsUI::showAlert(QStringLiteral("请输入手机号"));
        return;
    }
    textField()->clearFocus();
    UtilsUI::showWaitInView(this, UtilsUI::defaultWaitText());
    m_searchWait->start(QEVMessageHandler::handler()->contactRequests().searchContactWithSearchText(text));
}

void QEVAddContactWithPhoneViewController::handlerMessage(const QEVMessagePacket& reply)
{
    m_searchWait->finish();
    UtilsUI::hideWaitInView(this);
    QEVMessagePacket packet = reply;
    qint16 result = 0;
    QString failure;
    QEVContactSearchProtocol found;
    // A reply cut anywhere is a failed search, never an exception through the notification.
    const bool whole = falen::codec::readGuarded([&] {
        result = packet.readShort();
        if (result != 0)
            failure = packet.readUTF8String();
    });
    if (!whole || result != 0) {
        UtilsUI::showAlert(whole ? failure : QStringLiteral("查找失败：服务器的回复无效"));
        return;
    }
    if (!found.readReply(packet)) {
        UtilsUI::showAlert(QStringLiteral("查找失败：服务器的回复无效"));
        return;
    }
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    if (const QEVContactUserPtr known = book->getContact(found.guest); known && found.bExist) {
        pushFound(new QEVContactDetailViewController(known));
        return;
    }
    auto contact = std::make_shared<QEVContactUser>();
    contact->contactType = found.role;
    contact->contactID = found.guest;
    contact->contactName = found.userName;
    contact->sex = found.sex;
    contact->signature = found.signature;
    contact->bAddFriendCheck = found.bAddFriendCheck;
    contact->avatarAdress = found.avatarURL;
    contact->contactFriendState = FriendState::Requested;
    book->setCurrentContact(contact);
    auto* profile = new QEVContactSearchedViewController();
    profile->setProtocol(found);
    pushFound(profile);
}

void QEVAddContactWithPhoneViewController::pushFound(QEVViewController* screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    QEVNavigationViewController* stack = UtilsUI::navigationController();
    if (!stack)
        stack = navigationController();
    if (stack)
        stack->pushViewController(screen, true);
    else
        screen->deleteLater();
}

// ---- Found profile

QEVContactSearchedViewController::QEVContactSearchedViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("个人资料"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVClassAddContactSucessNotify), this,
                    [this](const QVariant&) { addContactSucess(); });
    center->observe(name(QEVClassAddContactFaildNotify), this,
                    [this](const QVariant& text) { addContactFaild(text.toString()); });
    m_addWait = new QEVReplyWait(this);
    connect(m_addWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        UtilsUI::hideWaitInView(this);
        if (!text.isEmpty())
            UtilsUI::showFailedWithMessage(text);
    });
}

QEVContactSearchedViewController::~QEVContactSearchedViewController()
{
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

qreal QEVContactSearchedViewController::signatureRowHeight(const QString& signature)
{
    const qreal h = signatureTextHeight(signature);
    return h < 44 ? 64 : h + 20;
}

void QEVContactSearchedViewController::setProtocol(const QEVContactSearchProtocol& protocol)
{
    m_protocol = protocol;
    if (m_table)
        m_table->reloadData();
}

QEVTableView* QEVContactSearchedViewController::table()
{
    if (!m_table)
        m_table = makeGroupedTable(this);
    return m_table;
}

void QEVContactSearchedViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

QWidget* QEVContactSearchedViewController::profileHeaderView()
{
    if (m_headerView)
        return m_headerView;
    const int w = QEVWindow::screenSize().width();
    m_headerView = new QWidget();
    m_headerView->resize(w, 114);
    auto* avatar = new QEVImageView(m_headerView);
    avatar->setGeometry(10, 15, 80, 80);
    avatar->setCornerRadius(10);
    avatar->setContentMode(QEVImageView::ContentMode::AspectFill);
    QEVImageLoader::shared()->setImage(avatar, QUrl(m_protocol.avatarURL),
                                       QEVImages::named(QStringLiteral("Avatar_default_medium")));
    const QFont font = QEVAppStyle::boldSystemFont(20);
    auto* nameLabel = new QLabel(m_protocol.userName, m_headerView);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    nameLabel->setFont(font);
    const int nameWidth = int(std::ceil(qev_sizeWithFont(m_protocol.userName, font).width()));
    nameLabel->setGeometry(100, 15, nameWidth, 24);
    auto* gender = new QEVImageView(m_headerView);
    gender->setObjectName(QStringLiteral("genderImageView"));
    gender->setContentMode(QEVImageView::ContentMode::AspectFit);
    gender->setImage(QEVImages::named(m_protocol.sex == 1 ? QStringLiteral("Gender_male.png")
                                                          : QStringLiteral("Gender_female.png")));
    gender->setGeometry(qRound(100 + nameWidth + 2.5), 18, 18, 18);
    return m_headerView;
}

QWidget* QEVContactSearchedViewController::profileFooterView()
{
    if (m_footerView)
        return m_footerView;
    const int w = QEVWindow::screenSize().width();
    m_footerView = new QWidget();
    m_footerView->resize(w, 58);
    m_addButton = new QEVButton(m_footerView);
    m_addButton->setGeometry(10, 10, w - 20, 40);
    QEVAutoresizing::setMask(m_addButton, QEVAutoresizing::FlexibleWidth);
    m_addButton->setFont(QEVAppStyle::boldSystemFont(16));
    m_addButton->setTitleColor(Qt::white);
    m_addButton->setText(QStringLiteral("添加联系人"));
    m_addButton->setBackgroundImage(QPixmap::fromImage(Utils::buttonRedColorImage()));
    connect(m_addButton, &QEVButton::clicked, this, &QEVContactSearchedViewController::addContact);
    return m_footerView;
}

int QEVContactSearchedViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return 1;
}

QEVTableViewCell* QEVContactSearchedViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                          const QEVIndexPath&)
{
    auto* cell = new SignatureCell();
    cell->textHeight = signatureTextHeight(m_protocol.signature);
    cell->titleLabel()->setText(QStringLiteral("个性签名"));
    cell->contentLabel()->setText(m_protocol.signature);
    return cell;
}

qreal QEVContactSearchedViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return signatureRowHeight(m_protocol.signature);
}

qreal QEVContactSearchedViewController::heightForHeaderInSection(QEVTableView*, int)
{
    return profileHeaderView()->height();
}

qreal QEVContactSearchedViewController::heightForFooterInSection(QEVTableView*, int)
{
    return profileFooterView()->height();
}

QWidget* QEVContactSearchedViewController::viewForHeaderInSection(QEVTableView*, int)
{
    return profileHeaderView();
}

QWidget* QEVContactSearchedViewController::viewForFooterInSection(QEVTableView*, int)
{
    return profileFooterView();
}

void QEVContactSearchedViewController::addContact()
{
    if (!m_protocol.bAddFriendCheck) {
        addContactWithMessage(QString());
        return;
    }
    auto* alert = new QEVAlertView(QStringLiteral("添加联系人"),
                                   QStringLiteral("打个招呼吧，对方确认后就可以添加为联系人"),
                                   QStringLiteral("取消"), {QStringLiteral("确定")});
    QPointer<QLineEdit> field = alert->textField();
    QPointer<QEVContactSearchedViewController> self = this;
    alert->showWithCompletion([self, field](int button) {
        if (self && button == 1)
            self->addContactWithMessage(field ? field->text() : QString());
    });
}

void QEVContactSearchedViewController::addContactWithMessage(const QString& text)
{
    UtilsUI::showWaitInView(this, UtilsUI::defaultWaitText());
    m_addWait->start(QEVMessageHandler::handler()->contactRequests().addContact(m_protocol.guest, text));
}

void QEVContactSearchedViewController::addContactSucess()
{
    m_addWait->finish();
    UtilsUI::hideWaitInView(this);
    if (QEVNavigationViewController* nav = navigationController())
        nav->popToRootViewController(true);
}

void QEVContactSearchedViewController::addContactFaild(const QString& text)
{
    m_addWait->finish();
    UtilsUI::hideWaitInView(this);
    UtilsUI::showFailedWithMessage(text);
}
