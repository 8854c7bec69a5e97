/*
 * Shows how far a mass message has been delivered, as two foldable sections of receivers. A
 * request goes out through checkMassStatus when the view loads and again when a reply is
 * announced; the answer comes back as a notification, not as a return value.
 * msgMassStatusSucessNotify turns it into m_modelArray, from which the table callbacks build
 * headers and grids on each reload. Folding and closing a bar only change m_modelArray and the bar
 * flags and then reload, so the state lives there and not in the widgets.
 */
#include "screens/message/QEVGroupMessageStatusViewController.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace Layout = QEVGroupMessageStatusLayout;

namespace {

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

// Row heights, grid metrics, headers and bars all start from this one width, which keeps a row's
// height in step with the grid drawn in it.
qreal screenWidth()
{
    return QEVWindow::screenSize().width();
}

QEVContactUserPtr contactOf(qint64 userId)
{
    return QEVContactDataHandler::handler()->getContact(userId);
}

//! The one row of an open section: its receivers painted as a grid.
class StatusGridCell : public QEVTableViewCell {
public:
    StatusGridCell()
        : QEVTableViewCell(Style::Default, QString())
        , grid(new QEVAvatarGridView(contentView()))
    {
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::transparent);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class handles the resize first, so the grid takes the content view's rectangle
        // as it stands afterwards.
        QEVTableViewCell::resizeEvent(event);
        grid->setGeometry(contentView()->rect());
    }

    QEVAvatarGridView* grid;
};

//! The header's chevron: down on a folded section, up on an open one.
QPixmap foldArrow(bool up)
{
    // At a device pixel ratio of 2 the 30 pixels are 15 logical units, and the points below are in
    // those units: the line runs from x = 2 to 13 with its tip at 7.5.
    QPixmap arrow(30, 30);
    arrow.setDevicePixelRatio(2);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::gray, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // y grows downwards, so a tip at 4 over a base at 11 points up, and the swapped values point
    // down.
    const qreal tip = up ? 4 : 11;
    const qreal base = up ? 11 : 4;
    painter.drawPolyline(QPolygonF{QPointF(2, base), QPointF(7.5, tip), QPointF(13, base)});
    return arrow;
}

} // namespace

QEVGroupMessageStatusViewController::QEVGroupMessageStatusViewController(
    std::shared_ptr<QEVMessage> message, QWidget* parent)
    : QEVTableViewController(parent)
    , m_message(std::move(message))
{
    // The title has no count until an answer arrives and msgMassStatusSucessNotify sets the full
    // one.
    setTitle(QStringLiteral("群发状态"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // The callbacks capture this, so the registrations must not outlive the controller; the
    // destructor removes them.
    center->observe(name(QEVNotifyMessageMassStatusSucess), this,
                    [this](const QVariant& object) { msgMassStatusSucessNotify(object); });
    center->observe(name(QEVNotifyMessageMassStatusFaild), this,
                    [this](const QVariant&) { msgMassStatusFaildNotify(); });
    center->observe(name(QEVNotifyMessageReplied), this,
                    [this](const QVariant&) { messageRepliedNotify(); });
    m_statusWait = new QEVReplyWait(this);
    connect(m_statusWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        // The indicator goes in either case, whether or not there are older sections to keep on
        // screen.
        hideWait();
        // The sections of an earlier answer stay; a screen with none says why it has none.
        if (m_modelArray.isEmpty())
            showEmptyNote(text.isEmpty() ? QString::fromUtf8(QEVReplyWait::kNotConnectedText)
                                         : text);
    });
}

QEVGroupMessageStatusViewController::~QEVGroupMessageStatusViewController()
{
    // Without this the center would keep callbacks that point to a destroyed controller.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QEVTableView* QEVGroupMessageStatusViewController::table()
{
    // Made on first use, so m_table stays null until something asks for the table; resizeEvent
    // tests the member itself for that reason and does not create one.
    if (!m_table) {
        m_table = makePlainTable(QEVTableView::kDefaultRowHeight);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setBackgroundColor(QEVAppStyle::backgroundColor());
    }
    return m_table;
}

void QEVGroupMessageStatusViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    if (!m_message)
        return;
    // With no connection nothing is requested and no indicator is shown; the note takes its place.
    if (!QEVMessageHandler::handler()->isConnected()) {
        showEmptyNote(QString::fromUtf8(QEVReplyWait::kNotConnectedText));
        return;
    }
    // The indicator goes up before the request, so that a failure reported at once would still
    // find it there to hide.
    showWait();
    checkMassStatus();
}

void QEVGroupMessageStatusViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // The table was made at the widget's first size; it spans the screen at every size.
    if (!m_table)
        return;
    // The geometry follows each resize, but a change of height alone needs no rebuilt headers or
    // cells, hence the width test below.
    m_table->setGeometry(rect());
    // Headers, bars and the avatar grid are built for a width: a new one builds them again.
    if (event->oldSize().width() != event->size().width())
        m_table->reloadData();
}

void QEVGroupMessageStatusViewController::checkMassStatus()
{
    // No indicator is shown from here: viewDidLoad puts one up itself, while a refresh after a
    // reply runs quietly behind the sections already on screen.
    m_statusWait->start(QEVMessageHandler::handler()->checkMsgMassStatus(m_message));
}

void QEVGroupMessageStatusViewController::viewWillDisappear(bool animated)
{
    // Only the indicator is taken down; m_statusWait is not finished here, so an answer that comes
    // later is still handled while the controller exists.
    hideWait();
    QEVTableViewController::viewWillDisappear(animated);
}

// Answers ------------------------------------------------------------------------------------

void QEVGroupMessageStatusViewController::messageRepliedNotify()
{
    // The notification's object is ignored, so the whole state is requested again, whichever
    // message was replied to.
    if (m_message)
        checkMassStatus();
}

void QEVGroupMessageStatusViewController::msgMassStatusFaildNotify()
{
    // Sections and title of an earlier answer are left as they are; only the wait ends.
    m_statusWait->finish();
    hideWait();
}

void QEVGroupMessageStatusViewController::msgMassStatusSucessNotify(const QVariant& object)
{
    if (!m_message)
        return;
    const auto records = object.value<QList<QEVMessageStatus>>();
    // Every record of an answer names the message it is about: another screen's answer (or a
    // stale one) must not show here.
    const qint64 id = m_message->mOriginateMessageID();
    // One record with another id rejects the whole answer, not just that record.
    for (const QEVMessageStatus& record : records)
        if (record.messageID != id)
            return;
    // The wait is finished only after the id check, so another message's answer leaves this
    // screen's own request waiting.
    m_statusWait->finish();
    hideWait();
    showEmptyNote(QString());
    const QList<QEVMessageStatus> kept = Layout::keptRecords(
        records, m_message->mType == MessageContentType::Flower,
        contactOf);
    // The count is taken after filtering: if 3 of 5 flower records are kept, the title says 3,
    // which is also the sum of the two section counts.
    setTitle(Layout::screenTitle(int(kept.size())));
    // The model is replaced whole, so sections the user had opened fold again. m_isHidenWaitView
    // and m_isHidenSendView are not reset, so a bar the user closed stays closed across answers.
    m_modelArray = Layout::sections(kept);
    // Both sections come back folded, and so do their bars.
    m_barVisible[0] = m_barVisible[1] = false;
    // Before the view is loaded the answer is only stored, because table() would create the table
    // at this point.
    if (isViewLoaded())
        table()->reloadData();
}

// Actions ------------------------------------------------------------------------------------

bool QEVGroupMessageStatusViewController::isInfoBarVisible(int section) const
{
    // The range test guards the array access, as callers pass the table's section number
    // unchecked.
    return section >= 0 && section < 2 && m_barVisible[section];
}

void QEVGroupMessageStatusViewController::toggleFold(int section)
{
    // m_modelArray is empty until the first answer, so the index is checked against its present
    // size.
    if (section < 0 || section >= m_modelArray.size())
        return;
    // The reference matters: the flip has to reach the stored section, not a copy.
    QEVMessageStatusSection& model = m_modelArray[section];
    model.isFold = !model.isFold;
    const bool closed = section == 0 ? m_isHidenWaitView : m_isHidenSendView;
    // The bar shows on opening unless the user has closed it before. Opening section 0 shows its
    // bar; after a tap on its close button, folding and opening again gives a header of 44, not
    // 74.
    m_barVisible[section] = !model.isFold && !closed;
    table()->reloadData();
}

void QEVGroupMessageStatusViewController::hidenInfoView(int section)
{
    if (section == 0)
        m_isHidenWaitView = true;
    else if (section == 1)
        m_isHidenSendView = true;
    else
        return;
    // Only 0 and 1 get this far, the other values having returned above. The reload then rebuilds
    // the header without its bar while the section stays open.
    m_barVisible[section] = false;
    table()->reloadData();
}

void QEVGroupMessageStatusViewController::avatarButtonClicked(int section, int index)
{
    if (section < 0 || section >= m_modelArray.size())
        return;
    const QList<QEVMessageStatus>& status = m_modelArray.at(section).status;
    if (index < 0 || index >= status.size())
        return;
    // The tapped receiver's reply text is shown in full; a receiver without one gives no reaction.
    const QString& reply = status.at(index).content;
    if (!reply.isEmpty())
        UtilsUI::showSucessWithMessage(reply);
}

// Table --------------------------------------------------------------------------------------

int QEVGroupMessageStatusViewController::numberOfSectionsInTableView(QEVTableView*)
{
    // Zero before the first answer, so the table then has no section to ask about.
    return int(m_modelArray.size());
}

int QEVGroupMessageStatusViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    // An open section has one row whatever its number of receivers, since a single cell paints
    // them all.
    return section < m_modelArray.size() && !m_modelArray.at(section).isFold ? 1 : 0;
}

qreal QEVGroupMessageStatusViewController::heightForRowAtIndexPath(QEVTableView*,
                                                                   const QEVIndexPath& indexPath)
{
    // value() gives an empty section for an index out of range, where at() would assert.
    return Layout::rowHeight(int(m_modelArray.value(indexPath.section).status.size()),
                             screenWidth());
}

qreal QEVGroupMessageStatusViewController::heightForHeaderInSection(QEVTableView*, int section)
{
    // Must agree with the size headerViewWithSection gives its widget; both take it from
    // Layout::headerHeight with the same arguments.
    return Layout::headerHeight(m_modelArray.value(section).isFold, isInfoBarVisible(section));
}

QWidget* QEVGroupMessageStatusViewController::viewForHeaderInSection(QEVTableView*, int section)
{
    return headerViewWithSection(section);
}

QEVTableViewCell* QEVGroupMessageStatusViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    return layoutCellWithSection(indexPath.section);
}

QWidget* QEVGroupMessageStatusViewController::headerViewWithSection(int section)
{
    const qreal width = screenWidth();
    const QEVMessageStatusSection& model = m_modelArray.at(section);
    auto* header = new QWidget;
    header->resize(int(width), int(Layout::headerHeight(model.isFold, isInfoBarVisible(section))));
    auto* background = new QEVImageView(header);
    background->setContentMode(QEVImageView::ContentMode::ScaleToFill);
    background->setImage(QEVImages::named(QStringLiteral("TableViewSectionTitleBg.png")));
    background->setGeometry(0, 0, int(width), int(Layout::kHeaderHeight));
    auto* title = new QLabel(model.title, header);
    title->setFont(QEVAppStyle::boldSystemFont(14));
    title->setStyleSheet(QStringLiteral("background: transparent; color: gray;"));
    title->setGeometry(5, 0, int(width - 20), int(Layout::kHeaderHeight));
    // The button covers the title strip but not the bar below it, so a tap on the bar does not
    // fold the section.
    auto* button = new QEVButton(header);
    button->setObjectName(QStringLiteral("foldButton"));
    button->setGeometry(0, 0, int(width), int(Layout::kHeaderHeight));
    auto* arrow = new QLabel(button);
    // The arrow lies on top of the button and would otherwise take the clicks made on it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setGeometry(button->width() - 30, 14, 15, 15);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setPixmap(foldArrow(!model.isFold));
    // The section is captured by number, not as a reference to the model, because m_modelArray is
    // replaced with each accepted answer.
    connect(button, &QEVButton::clicked, this, [this, section] { toggleFold(section); });
    // The result is not needed: the bar is a child of the header, which owns it.
    infoView(section, header);
    return header;
}

QWidget* QEVGroupMessageStatusViewController::infoView(int section, QWidget* parent)
{
    const qreal width = screenWidth();
    auto* bar = new QWidget(parent);
    bar->setObjectName(section == 0 ? QStringLiteral("waitSendInfoView")
                                    : QStringLiteral("sendInfoView"));
    // Placed right under the title strip, in the space headerHeight adds only when the bar shows.
    bar->setGeometry(0, int(Layout::kHeaderHeight), int(width), int(Layout::kInfoBarHeight));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: #555555;"));
    auto* text = new QLabel(section == 0 ? QStringLiteral("消息暂未送达到对方手机，将在对方联网后送达。")
                                         : QStringLiteral("消息已送达到对方手机。"),
                            bar);
    text->setFont(QEVAppStyle::systemFont(12));
    text->setStyleSheet(QStringLiteral("background: transparent; color: white;"));
    // The text ends where the close button begins: at a width of 320 it runs from 10 to 280 and
    // the button from 280 to 310. The shorter text of section 1 has a fixed width.
    text->setGeometry(10, 0, section == 0 ? int(width - 50) : 270, int(Layout::kInfoBarHeight));
    auto* close = new QEVButton(bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("关闭"));
    close->setFont(QEVAppStyle::systemFont(12));
    close->setTitleColor(Qt::white);
    close->setGeometry(int(width - 40), 0, 30, int(Layout::kInfoBarHeight));
    connect(close, &QEVButton::clicked, this, [this, section] { hidenInfoView(section); });
    // The bar is built for every header; hiding it explicitly keeps it from appearing together
    // with its parent.
    bar->setVisible(isInfoBarVisible(section));
    return bar;
}

QEVTableViewCell* QEVGroupMessageStatusViewController::layoutCellWithSection(int section)
{
    auto* cell = new StatusGridCell;
    const QList<QEVMessageStatus>& status = m_modelArray.at(section).status;
    QList<QEVAvatarGridView::Item> items;
    items.reserve(status.size());
    // Loaded once and shared by all items of the section.
    const QPixmap placeholder = QEVImages::named(QStringLiteral("Avatar_default_small.png"));
    for (const QEVMessageStatus& record : status) {
        const QEVContactUserPtr contact = contactOf(record.receiver);
        QEVAvatarGridView::Item item;
        item.placeholder = placeholder;
        // A receiver the address book lacks keeps the placeholder and has no name.
        if (contact) {
            item.avatarURL = Utils::smallAvatarURLFromURLString(contact->avatarAdress);
            item.name = contact->alias;
        }
        const QString badge = Layout::replyBadgeName(record.content);
        if (!badge.isEmpty())
            item.badge = QEVImages::named(badge);
        // One item is added per record, contact or not, so an item's index is also its record's
        // index in status, which avatarButtonClicked relies on.
        items.append(item);
    }
    // The same metrics give the row its height in heightForRowAtIndexPath; changing them in one
    // place only would cut off the grid or leave a gap.
    cell->grid->setMetrics(Layout::gridMetrics(screenWidth()));
    cell->grid->setItems(std::move(items));
    connect(cell->grid, &QEVAvatarGridView::avatarClicked, this,
            [this, section](int index) { avatarButtonClicked(section, index); });
    return cell;
}
