/*
 * Draws the friend requests and sends the acceptance of one. A row is filled from a model entry by
 * updateCellWithObj; a tap goes through clickAdd and the row's signal to the screen, which sends
 * the confirmation and puts up a wait. The answer comes back as a notification, or the reply wait
 * reports a failure, and either takes the wait down. The screen keeps no copy of the list: row
 * count and row contents are read from the contact data handler when the table asks, so a change
 * there shows only after a reload.
 */
#include "screens/contacts/QEVApplyHistoryViewController.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "entity/QEVContactUser.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/contacts/QEVApplyHistoryCell.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTailLabel.h"
#include "ui/UtilsUI.h"

#include <QPushButton>

namespace {

QEVContactDataHandler* book()
{
    return QEVContactDataHandler::handler();
}

} // namespace

// ---- The row

QEVApplyHistoryCell::QEVApplyHistoryCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_nameLabel(new QEVTailLabel(contentView(), QEVAppStyle::boldSystemFont(14), Qt::black))
    , m_verifyLabel(
          new QEVTailLabel(contentView(), QEVAppStyle::systemFont(12), QColor(170, 170, 170)))
    , m_buttonAdd(new QPushButton(QStringLiteral("通过验证"), contentView()))
    , m_stateLabel(new QEVTailLabel(contentView(), QEVAppStyle::systemFont(14), Qt::darkGray,
                                    Qt::AlignCenter))
{
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(Qt::white);
    m_avatarImageView->setCornerRadius(5);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_buttonAdd->setFont(QEVAppStyle::boldSystemFont(14));
    m_buttonAdd->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; background: rgb(71, 165, 253); }"
                       "QPushButton:pressed { background: rgb(56, 140, 220); }"
                       "QPushButton:disabled { color: rgba(255, 255, 255, 150); }"));
    m_buttonAdd->hide();
    m_stateLabel->setText(QStringLiteral("已添加"));
    m_stateLabel->hide();
    connect(m_buttonAdd, &QPushButton::clicked, this, &QEVApplyHistoryCell::clickAdd);
    // Places the subviews once at the initial size; called from a constructor, the virtual call
    // reaches this class's own version.
    layoutSubviews();
}

void QEVApplyHistoryCell::updateCellWithObj(const QEVContactUserPtr& obj)
{
    // Stored before the null check, so a row given no entry also forgets the previous one and a
    // tap on it reports nothing.
    m_obj = obj;
    if (!obj)
        return;
    m_nameLabel->setText(obj->alias);
    m_verifyLabel->setText(obj->verifyText);
    QEVImageLoader::shared()->setImage(m_avatarImageView,
                                       Utils::smallAvatarURLFromURLString(obj->avatarAdress),
                                       QEVImages::named(QStringLiteral("Avatar_default_small")));
    // A Requested entry shows the button, any other state the label. Both are set on every update
    // because they share one rectangle and must not show together.
    const bool pending = obj->contactFriendState == FriendState::Requested;
    m_buttonAdd->setVisible(pending);
    m_stateLabel->setVisible(!pending);
}

void QEVApplyHistoryCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    // Cancelled before the picture is emptied, so that an avatar requested for the previous entry
    // does not arrive in a row that by then shows another one.
    QEVImageLoader::shared()->cancel(m_avatarImageView);
    m_avatarImageView->setImage(QPixmap());
    m_verifyLabel->clear();
    m_buttonAdd->hide();
    m_stateLabel->hide();
    m_buttonAdd->setEnabled(true);
}

void QEVApplyHistoryCell::clickAdd()
{
    // Switched off before the signal goes out: the screen may reload the table while handling it,
    // and switching off afterwards could disable a row that prepareForReuse had just made usable
    // again.
    m_buttonAdd->setEnabled(false);
    // Locking keeps the entry alive while the signal is handled. If the model has already dropped
    // it, nothing is emitted.
    if (const QEVContactUserPtr entry = m_obj.lock())
        Q_EMIT clickedButtonWithObj(entry);
}

void QEVApplyHistoryCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    // With a content width of 320 the action runs from 230 to 310, 10 short of the edge, while
    // name and greeting end at 215 and stay clear of it.
    const int w = contentView()->width();
    m_avatarImageView->setGeometry(10, 10, 35, 35);
    m_nameLabel->setGeometry(55, 10, 160, 20);
    m_verifyLabel->setGeometry(55, 30, 160, 20);
    // 12.5 from the top, on the nearest pixel.
    const QRect action(w - 90, 13, 80, 30);
    m_buttonAdd->setGeometry(action);
    m_stateLabel->setGeometry(action);
}

// ---- The screen

QEVApplyHistoryViewController::QEVApplyHistoryViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    setTitle(QStringLiteral("新联系人"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    for (const char* answer :
         {QEVClassConfirmAddContactSucessNotify, QEVClassConfirmAddContactFaildNotify}) {
        // Both answers only end the wait and take its view down; neither reloads the table here.
        center->observe(QString::fromLatin1(answer), this, [this](const QVariant&) {
            m_confirmWait->finish();
            UtilsUI::hideWaitInView(this);
        });
    }
    m_confirmWait = new QEVReplyWait(this);
    // An empty text ends the wait without an alert. The reload matters in both cases: clickAdd
    // left the button off, and prepareForReuse is where the row switches it on again.
    connect(m_confirmWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        UtilsUI::hideWaitInView(this);
        if (!text.isEmpty())
            UtilsUI::showFailedWithMessage(text);
        // The request stays offered.
        table()->reloadData();
    });
    // The list follows the model. The counter announces only a changed count, so an accepted
    // request leaving the list after the count went to 0 comes with the address book's update.
    const auto follow = [this]() {
        // table() builds the table on first use, so without this check a model change could create
        // it before the screen is loaded.
        if (isViewLoaded())
            table()->reloadData();
    };
    connect(book(), &QEVContactDataHandler::applyContactsCountChanged, this, follow);
    center->observe(QString::fromLatin1(QEVNotifyContactUpdate), this,
                    [follow](const QVariant&) { follow(); });
}

QEVApplyHistoryViewController::~QEVApplyHistoryViewController()
{
    // The observers capture a plain this and must not outlive the screen.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

QEVTableView* QEVApplyHistoryViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(QEVApplyHistoryCell::heithForCell());
        // The table keeps this factory, so it holds the screen through a QPointer and leaves the
        // cell unconnected once the screen is gone.
        QPointer<QEVApplyHistoryViewController> self = this;
        m_table->registerClass(QString::fromLatin1(QEVApplyHistoryCell::kReuseIdentifier),
                               [self](const QString& id) {
                                   auto* cell = new QEVApplyHistoryCell(id);
                                   if (self)
                                       connect(cell, &QEVApplyHistoryCell::clickedButtonWithObj,
                                               self,
                                               &QEVApplyHistoryViewController::clickedButtonWithObj);
                                   return cell;
                               });
    }
    return m_table;
}

void QEVApplyHistoryViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Tests the member instead of calling table(), so that a resize never creates the table.
    if (m_table)
        m_table->setGeometry(rect());
}

QEVBarButtonItem* QEVApplyHistoryViewController::rightBarButtonItem()
{
    QPointer<QEVApplyHistoryViewController> self = this;
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonDelete"),
                                            QStringLiteral("NavigationButtonDeleteHL"), this,
                                            [self]() {
                                                if (self)
                                                    self->clearApplys();
                                            });
}

void QEVApplyHistoryViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // Seen: the badges of the address book and the conversation list go.
    book()->setApplyContactsCount(0);
}

void QEVApplyHistoryViewController::clearApplys()
{
    // The explicit reload is needed because viewDidLoad has already set the count to 0, and
    // clearing may then change no count and announce nothing.
    book()->clearFriendApply();
    table()->reloadData();
}

void QEVApplyHistoryViewController::clickedButtonWithObj(const QEVContactUserPtr& obj)
{
    if (!obj)
        return;
    if (!QEVMessageHandler::handler()->isConnected()) {
        // Nothing would answer and take a wait away; the row is offered again instead.
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
        table()->reloadData();
        return;
    }
    // Shown before the request is started, so that a failure reported during the start still finds
    // the wait to take down.
    UtilsUI::showWaitInView(this);
    m_confirmWait->start(QEVMessageHandler::handler()->contactRequests().addContactConfirm(obj->contactRelaID));
}

int QEVApplyHistoryViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(book()->applyContacts().size());
}

QEVTableViewCell* QEVApplyHistoryViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                      const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVApplyHistoryCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(QEVApplyHistoryCell::kReuseIdentifier), indexPath));
    // value() gives an empty pointer for a row past the end, which updateCellWithObj accepts;
    // indexing would not tolerate a list that shrank since the row count was read.
    cell->updateCellWithObj(book()->applyContacts().value(indexPath.row));
    return cell;
}

qreal QEVApplyHistoryViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return QEVApplyHistoryCell::heithForCell();
}
