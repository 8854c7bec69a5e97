/*
 * Drives a table that shows one contact, with m_contact and m_sections as the state the rest
 * reads. updateUI() turns the contact into sections at the current screen width and reloads the
 * table, whose callbacks then look up heights, headers and cells in m_sections by index.
 * Notifications registered in the constructor feed back in: a changed alias re-reads the contact,
 * a topic count is stored, a deletion leaves the screen. Taps on the custom views lead to the
 * chat, the user page, a call, the avatar browser or the alias editor. m_contact may be null,
 * which leaves the table without sections.
 */
#include "screens/contacts/QEVContactDetailViewController.h"

#include "connection/QEVForumRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactParent.h"
#include "entity/QEVContactPublic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVURLOpener.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVContactAliasModifyController.h"
#include "screens/contacts/QEVContactDetailCell.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/message/QEVChatViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoresizing.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVSettingTitleContentCell.h"
#include "ui/QEVSettingTitleContentMultiCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"
#include "ui/XButton.h"

#include <QLabel>

namespace {

namespace Layout = QEVContactDetailLayout;
using Type = ContactDetailRowType;

constexpr int kAvatarSide = 80;
constexpr int kHeaderInset = 10;
// 10 + 80 + 10 = 100: the name starts 10 to the right of the avatar.
constexpr int kNameLeft = kHeaderInset + kAvatarSide + 10;
constexpr int kNameHeight = 24;
constexpr int kNameMaxWidth = 100;
constexpr int kMarkSide = 24;
constexpr int kChildAvatarSide = 70;

// The one width that row heights, headers and custom cells are worked out from. It is the
// screen's, not this widget's, so all of them have to keep using it to stay aligned.
qreal screenWidth()
{
    return QEVWindow::screenSize().width();
}

QLabel* nameLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(name, parent);
    label->setFont(QEVAppStyle::boldSystemFont(20));
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    return label;
}

// A device places calls when the setting allows it and something on it takes telephone
// addresses: a desktop without a dialler is told so before a number is offered to it.
bool deviceCanCall()
{
    // Only the exact texts "false" and "0" rule calling out here; any other value, an empty one
    // included, leaves the answer to the opener.
    const QString value = FalenConfig::instance().string(
        QString::fromLatin1(QEVContactDetailViewController::kCanCallSetting));
    if (value == QLatin1String("false") || value == QLatin1String("0"))
        return false;
    // No opener at all counts as a device that cannot call.
    const std::shared_ptr<QEVURLOpener> opener = QEVPlatform::urlOpener();
    return opener && opener->canOpenURL(QUrl(QStringLiteral("tel:")));
}

//! A button of the action row: its mark and grey title side by side, a grey band while held.
QEVButton* actionButton(QWidget* parent, const QString& image, const QString& title)
{
    auto* button = new QEVButton(parent);
    button->setImage(QEVImages::named(image));
    // The same picture is set for both states, so that holding the button changes its background
    // and nothing else.
    button->setImage(QEVImages::named(image), QEVButton::State::Highlighted);
    button->setBackgroundImage(QEVImages::named(QStringLiteral("contactButtonBgView")),
                               QEVButton::State::Highlighted);
    button->setText(title);
    button->setFont(QEVAppStyle::systemFont(15));
    button->setTitleColor(Qt::gray);
    button->setTitleColor(Qt::gray, QEVButton::State::Highlighted);
    button->setTitleEdgeInsets(QMarginsF(10, 0, 0, 0));
    return button;
}

QEVImageView* divider(QWidget* parent, qreal x)
{
    auto* line = new QEVImageView(parent);
    line->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    line->setImage(QEVImages::named(QStringLiteral("ToolViewLine")));
    // Centred in the action row: 19.5 + 26 / 2 = 32.5, half of kActionRowHeight. A new row height
    // needs a new offset here.
    line->setGeometry(QRectF(x, 19.5, 1, 26).toRect());
    return line;
}

} // namespace

QEVContactDetailViewController::QEVContactDetailViewController(QEVContactUserPtr contact,
                                                               QWidget* parent)
    : QEVTableViewController(parent)
    , m_contact(std::move(contact))
{
    // Reads the member, because the parameter has already been moved from at this point.
    setTitle(m_contact ? m_contact->alias : QString());
    // Registered at construction and not at loading, so the handlers can run before the view
    // exists; updateView() checks for that.
    observeNotifications();
}

// Delegates to the other constructor, so an id the handler does not know takes the same path as a
// null contact: empty title, no sections.
QEVContactDetailViewController::QEVContactDetailViewController(qint64 userId, QWidget* parent)
    : QEVContactDetailViewController(QEVContactDataHandler::handler()->getContact(userId), parent)
{
}

QEVContactDetailViewController::~QEVContactDetailViewController()
{
    // The handlers capture a bare this, so their registration has to end with the object.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVContactDetailViewController::observeNotifications()
{
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyModifyContactAlias), this,
                    [this](const QVariant&) { updateView(); });
    // Neither handler reads the notification's object: its arrival alone leads to goBack().
    for (const char* closing : {QEVNotifyDeleteContact, QEVNotifyDeleteGroup})
        center->observe(QString::fromLatin1(closing), this, [this](const QVariant&) { goBack(); });
    center->observe(QString::fromLatin1(QEVNotifyGetHomePageTopicCount), this,
                    [this](const QVariant& object) {
                        // The notification reaches every profile that is alive, so a count for
                        // another user's id is dropped, as is any count while there is no contact.
                        const auto reply = object.value<QEVSetting::TopicCountData>();
                        if (!m_contact || reply.userId != m_contact->contactID)
                            return;
                        // A count of zero is stored too, but only a positive one reloads the
                        // table.
                        m_topicCount = reply.topicCount;
                        if (m_topicCount > 0)
                            updateUI();
                    });
}

void QEVContactDetailViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // The constructor has already registered for the topic count, so a reply finds its handler.
    // Without a contact the request carries id 0, and the handler then ignores what comes back.
    QEVMessageHandler::handler()->forumRequests().getUserTopicCountWithUserId(m_contact ? m_contact->contactID
                                                                        : 0);
    updateUI();
}

void QEVContactDetailViewController::updateUI()
{
    // The width is remembered with the sections built for it, which is how
    // viewWillLayoutSubviews() notices that they are out of date. The reload comes last because
    // the table's callbacks read m_sections.
    m_sectionsWidth = screenWidth();
    m_sections = Layout::sections(m_contact.get(), m_sectionsWidth);
    table()->reloadData();
}

void QEVContactDetailViewController::viewWillLayoutSubviews()
{
    // The table asks for its rows at the new width once the screen has handed it over.
    if (m_sectionsWidth != screenWidth()) {
        // Reached only when the width has changed, for example from 375 to 667 on rotation; other
        // layout passes leave the sections alone. As in updateUI(), width and sections must change
        // together, or the next pass would compare against the wrong one.
        m_sectionsWidth = screenWidth();
        m_sections = Layout::sections(m_contact.get(), m_sectionsWidth);
    }
}

void QEVContactDetailViewController::updateView()
{
    // Before loading there is nothing to refresh, since viewDidLoad() builds the table from
    // m_contact; without a contact there is no id to look up.
    if (!isViewLoaded() || !m_contact)
        return;
    // The address book may have dropped the contact meanwhile: the profile keeps what it shows.
    if (QEVContactUserPtr fresh =
            QEVContactDataHandler::handler()->getContact(m_contact->contactID))
        m_contact = std::move(fresh);
    // Set after the exchange above, so that the title comes from the freshly read contact.
    setTitle(m_contact->alias);
    updateUI();
}

void QEVContactDetailViewController::goBack()
{
    // Done before the stack is looked up, so the wait display goes away even when there is nothing
    // to pop.
    UtilsUI::hideWait();
    if (QEVNavigationViewController* stack = navigationController())
        stack->popViewController(true);
}

// ---- Table

int QEVContactDetailViewController::numberOfSectionsInTableView(QEVTableView*)
{
    return int(m_sections.size());
}

int QEVContactDetailViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    // value() answers an index outside the list with an empty section, so a stale index gives 0
    // rows and not an out-of-range access. The other callbacks rely on the same behaviour.
    return int(m_sections.value(section).items.size());
}

qreal QEVContactDetailViewController::heightForRowAtIndexPath(QEVTableView*,
                                                              const QEVIndexPath& indexPath)
{
    const qreal height = m_sections.value(indexPath.section).items.value(indexPath.row).height;
    // A one-line signature measured at 18 gives a row height of 28 in the section data and is
    // raised to 55 here.
    return std::max(height, Layout::kMinRowHeight);
}

qreal QEVContactDetailViewController::heightForHeaderInSection(QEVTableView*, int section)
{
    return Layout::headerHeight(m_sections.value(section).header);
}

qreal QEVContactDetailViewController::heightForFooterInSection(QEVTableView*, int section)
{
    return Layout::footerHeight(m_sections.value(section).footer);
}

QWidget* QEVContactDetailViewController::viewForHeaderInSection(QEVTableView*, int section)
{
    // Layout::sections() gives these header kinds only for an existing contact, which is why the
    // two header builders read m_contact without a check. The views are created without a parent,
    // and m_shownHeader is a QPointer, so it turns null by itself once the header is deleted.
    switch (m_sections.value(section).header) {
    case QEVContactDetailSection::Header::Teacher:
    case QEVContactDetailSection::Header::Parent:
        return m_shownHeader = makePersonHeader();
    case QEVContactDetailSection::Header::Public:
        return m_shownHeader = makePublicHeader();
    case QEVContactDetailSection::Header::Spacer:
        break;
    }
    // A Spacer header has height 0, so this empty widget takes no room.
    return new QWidget;
}

QWidget* QEVContactDetailViewController::viewForFooterInSection(QEVTableView*, int section)
{
    // Tracked through a QPointer like the header; other sections get an empty widget of height 0.
    if (m_sections.value(section).footer == QEVContactDetailSection::Footer::Public)
        return m_shownFooter = makePublicFooter();
    return new QWidget;
}

QEVTableViewCell* QEVContactDetailViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    // An index that no longer exists yields a default row, whose type is Phone, so the result is
    // an empty plain cell and not a null pointer.
    const QEVContactDetailRow row = m_sections.value(indexPath.section).items.value(indexPath.row);
    switch (row.type) {
    case Type::Actions:
        return customContactCell();
    case Type::Child:
        return customChildCell(std::max(row.height, Layout::kMinRowHeight));
    case Type::RemarkName:
        return nameCell(row);
    case Type::MultilineText:
    case Type::Classes: {
        // Serves both kinds whose content may run over several lines, such as class names joined
        // by line breaks.
        auto* cell = new QEVSettingTitleContentMultiCell;
        cell->titleLabel()->setStyleSheet(QStringLiteral("color: gray;"));
        cell->titleLabel()->setText(row.title);
        cell->contentLabel()->setText(row.content);
        return cell;
    }
    // Leaves the switch for the plain cell below, which also shows the child's birthday.
    case Type::Phone:
        break;
    }
    auto* cell = new QEVSettingTitleContentCell;
    cell->titleLabel()->setStyleSheet(QStringLiteral("color: gray;"));
    cell->titleLabel()->setText(row.title);
    cell->contentLabel()->setText(row.content);
    return cell;
}

void QEVContactDetailViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                             const QEVIndexPath& indexPath)
{
    // Rows have no action of their own; the buttons inside them do the work, so a selection is
    // only taken back.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// ---- Headers, footer and custom rows

QEVImageView* QEVContactDetailViewController::addAvatar(QWidget* parent, const QRect& frame,
                                                        qreal radius, const QString& placeholder)
{
    auto* avatar = new QEVImageView(parent);
    avatar->setGeometry(frame);
    avatar->setCornerRadius(radius);
    avatar->setContentMode(QEVImageView::ContentMode::AspectFill);
    // Without a contact the address is built from an empty string, and the placeholder is passed
    // along in either case.
    QEVImageLoader::shared()->setImage(
        avatar, Utils::smallAvatarURLFromURLString(m_contact ? m_contact->avatarAdress : QString()),
        QEVImages::named(placeholder));
    // Created after the avatar with the same frame, so it lies on top of it and receives the
    // clicks.
    auto* button = new XButton(parent);
    button->setGeometry(frame);
    button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    // Stored as a plain QObject pointer because viewAvatar() asks for exactly that type and casts
    // it back to the image view.
    button->setObj(QVariant::fromValue(static_cast<QObject*>(avatar)));
    connect(button, &XButton::clicked, this, [this, button]() { viewAvatar(button); });
    return avatar;
}

QWidget* QEVContactDetailViewController::makePersonHeader()
{
    auto* header = new QWidget;
    header->resize(int(screenWidth()), int(Layout::kPersonHeaderHeight));
    addAvatar(header, QRect(kHeaderInset, kHeaderInset, kAvatarSide, kAvatarSide), 10,
              QStringLiteral("Avatar_default_medium"));
    QLabel* name = nameLabel(header, m_contact->contactName);
    // The name takes its natural width up to 100. One that wants 130 is cut to 100, and the mark
    // then starts at 100 + 100 + 10 = 210.
    const int nameWidth = std::min(kNameMaxWidth, name->sizeHint().width());
    name->setGeometry(kNameLeft, kHeaderInset, nameWidth, kNameHeight);
    auto* mark = new QEVImageView(header);
    mark->setObjectName(QStringLiteral("vNetImageView"));
    mark->setImage(QEVImages::named(QStringLiteral("VNetIcon")));
    mark->setCornerRadius(10);
    mark->setContentMode(QEVImageView::ContentMode::AspectFill);
    mark->setGeometry(kNameLeft + nameWidth + 10, kHeaderInset + (kNameHeight - kMarkSide) / 2,
                      kMarkSide, kMarkSide);
    mark->setVisible(m_contact->vnet);
    return header;
}

QWidget* QEVContactDetailViewController::makePublicHeader()
{
    auto* header = new QWidget;
    const int width = int(screenWidth());
    header->resize(width, int(Layout::kPublicHeaderHeight));
    addAvatar(header, QRect(kHeaderInset, kHeaderInset, kAvatarSide, kAvatarSide), 10,
              QStringLiteral("Avatar_public_small"));
    QLabel* name = nameLabel(header, m_contact->contactName);
    // Unlike a person's name this one has no mark after it, so it fills the rest of the line: on a
    // width of 375 it gets 375 - 100 - 10 = 265. The clamp avoids a negative width on a very
    // narrow screen.
    name->setGeometry(kNameLeft, kHeaderInset, std::max(0, width - kNameLeft - kHeaderInset),
                      kNameHeight);
    QEVAutoresizing::setMask(name, QEVAutoresizing::FlexibleWidth);
    return header;
}

QWidget* QEVContactDetailViewController::makePublicFooter()
{
    auto* footer = new QWidget;
    const int width = int(screenWidth());
    footer->resize(width, int(Layout::kPublicFooterHeight));
    auto* button = new QEVButton(footer);
    button->setObjectName(QStringLiteral("sendMessageButton"));
    // Leaves 10 at each side and 5 above and below, which makes the button 40 high in the footer
    // of 50.
    button->setGeometry(10, 5, width - 20, int(Layout::kPublicFooterHeight) - 10);
    QEVAutoresizing::setMask(button, QEVAutoresizing::FlexibleWidth);
    button->setImage(QEVImages::named(QStringLiteral("Profile_msg")));
    button->setBackgroundImage(QPixmap::fromImage(Utils::buttonColorImage()));
    button->setText(QStringLiteral("发送消息"));
    button->setFont(QEVAppStyle::boldSystemFont(16));
    button->setTitleColor(Qt::white);
    connect(button, &QEVButton::clicked, this, &QEVContactDetailViewController::clickMessage);
    return footer;
}

QEVTableViewCell* QEVContactDetailViewController::customContactCell()
{
    auto* cell = new QEVTableViewCell;
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    QWidget* content = cell->contentView();
    const qreal width = screenWidth();
    // Depends on the contact's number only. Whether the device can place a call is tested in
    // clickCall(), so the button also shows on a device that cannot.
    const bool canCall = m_contact && !m_contact->phonenumber.isEmpty();
    const qreal buttonWidth = Layout::actionButtonWidth(width, canCall);
    const int height = int(Layout::kActionRowHeight);

    QEVButton* chat = actionButton(content, QStringLiteral("chat"), QStringLiteral("聊天"));
    chat->setGeometry(QRectF(0, 0, buttonWidth, height).toRect());
    connect(chat, &QEVButton::clicked, this, &QEVContactDetailViewController::clickMessage);
    divider(content, buttonWidth);
    QEVButton* page = actionButton(content, QStringLiteral("userPage"), QStringLiteral("主页"));
    page->setGeometry(QRectF(buttonWidth + 1, 0, buttonWidth, height).toRect());
    connect(page, &QEVButton::clicked, this, &QEVContactDetailViewController::goUserPage);
    QEVImageView* second = divider(content, 2 * buttonWidth + 1);
    QEVButton* call = actionButton(content, QStringLiteral("call"), QStringLiteral("致电"));
    // Built and placed even without a number, then hidden below. With two buttons on a width of
    // 402 each gets 200, and this one would start at 402, just past the edge.
    call->setGeometry(QRectF(2 * buttonWidth + 2, 0, buttonWidth, height).toRect());
    connect(call, &QEVButton::clicked, this, &QEVContactDetailViewController::clickCall);
    second->setVisible(canCall);
    call->setVisible(canCall);
    return cell;
}

QEVTableViewCell* QEVContactDetailViewController::customChildCell(qreal height)
{
    auto* cell = new QEVTableViewCell;
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    QWidget* content = cell->contentView();
    const int width = int(screenWidth());
    addAvatar(content, QRect((width - kChildAvatarSide) / 2, 10, kChildAvatarSide, kChildAvatarSide),
              5, QStringLiteral("Avatar_default_small"));
    // The child's name exists only on QEVContactParent; for another contact, or none, the cast
    // gives null and the name stays empty.
    const auto* parent = dynamic_cast<const QEVContactParent*>(m_contact.get());
    const QString childName = parent ? parent->childName : QString();
    const QSizeF size = qev_sizeWithFont(childName, QEVAppStyle::boldSystemFont(15),
                                         QSizeF(kChildAvatarSide, kQEVUnboundedTextWidth));
    auto* name = new QLabel(childName, content);
    name->setObjectName(QStringLiteral("childNameLabel"));
    name->setFont(QEVAppStyle::systemFont(15));
    name->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name->setWordWrap(true);
    // Centred under the picture, which ends at 10 + 70 = 80, with a gap of 5. toAlignedRect()
    // rounds outwards, so a fractional text size does not lose its last pixel.
    name->setGeometry(QRectF((width - size.width()) / 2, 85, size.width(), size.height())
                          .toAlignedRect());
    Q_UNUSED(height);
    return cell;
}

QEVTableViewCell* QEVContactDetailViewController::nameCell(const QEVContactDetailRow& row)
{
    auto* cell = new QEVContactDetailCell;
    cell->titleLabel()->setText(row.title);
    // Needed in both directions: the cell starts with the mark hidden, and its button moves right
    // only when the mark is switched on.
    cell->vNetImageView()->setVisible(m_contact && m_contact->vnet);
    connect(cell, &QEVContactDetailCell::modifyAliasButtonPressed, this,
            &QEVContactDetailViewController::goMoreOperate);
    return cell;
}

// ---- Actions

void QEVContactDetailViewController::clickMessage()
{
    QEVNavigationViewController* stack = UtilsUI::navigationController();
    // The controller's own stack is the fallback when the shared helper has none to offer.
    if (!stack)
        stack = navigationController();
    if (!stack || !m_contact)
        return;
    stack->popToRootViewController(false);
    auto* chat = new QEVChatViewController(m_contact);
    chat->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(chat, true);
}

void QEVContactDetailViewController::goUserPage()
{
    pushWithBottomBarHidden(new QEVUserPageViewController(m_contact ? m_contact->contactID : 0));
}

void QEVContactDetailViewController::clickCall()
{
    // Tested at each tap, so a changed setting takes effect without rebuilding the row.
    if (!deviceCanCall()) {
        UtilsUI::showAlert(QStringLiteral("您的设备不能拨打电话"));
        return;
    }
    // Copied, so the number dialled is the one the sheet displays, even if m_contact is replaced
    // while it is open.
    const QString number = m_contact ? m_contact->phonenumber : QString();
    auto* sheet = new QEVActionSheet(number, QStringLiteral("取消"), QStringLiteral("拨打电话"));
    sheet->showInView(this, [sheet, number](int index) {
        // Only the call button dials; every other index, such as cancel, does nothing.
        if (index == sheet->destructiveButtonIndex())
            UtilsUI::callPhone(number);
    });
}

void QEVContactDetailViewController::viewAvatar(XButton* button)
{
    auto photo = std::make_shared<QEVPhoto>();
    // The tapped button carries its avatar view, which lets one handler serve the headers and the
    // child row.
    photo->fromImageView = qobject_cast<QEVImageView*>(button->obj().value<QObject*>());
    if (m_contact && !m_contact->avatarAdress.isEmpty()) {
        photo->imageURL = Utils::bigAvatarURLFromURLString(m_contact->avatarAdress);
    } else {
        // Casting a null contact gives null, so a profile without a contact falls back to the
        // person's picture.
        const bool isPublic = bool(std::dynamic_pointer_cast<QEVContactPublic>(m_contact));
        photo->image = QEVImages::named(isPublic ? QStringLiteral("Avatar_public_small")
                                                 : QStringLiteral("Avatar_default_medium"));
    }
    // The parent is the top-level window, so the browser is not confined to this view's area.
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos({photo});
    browser->setCurrentIndex(0);
    browser->show();
}

void QEVContactDetailViewController::goMoreOperate()
{
    auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"), QString(),
                                     {QStringLiteral("修改备注名")});
    // The sheet is shown in the key window and not in this view, so it can still be open when this
    // controller is gone. The guarded pointer turns null in that case and the choice is ignored.
    QPointer<QEVContactDetailViewController> self(this);
    sheet->showInView(QEVWindow::keyWindow(), [self, sheet](int index) {
        // m_contact is tested only when the choice is made, so the sheet itself opens even without
        // a contact.
        if (!self || index == sheet->cancelButtonIndex() || !self->m_contact)
            return;
        self->pushWithBottomBarHidden(new QEVContactAliasModifyController(self->m_contact));
    });
}
