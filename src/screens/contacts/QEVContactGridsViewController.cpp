/*
 * Shows a conversation's participants in a single table row whose cell is one avatar grid. Row
 * height and cell contents are both worked out from m_topic, so replacing that pointer and
 * reloading the table refreshes the screen. Alias and topic changes lead to updateView(), which
 * does this or leaves the screen. Building the cell also fills m_contacts, the list in which a
 * later avatar click is looked up.
 */
#include "screens/contacts/QEVContactGridsViewController.h"

#include "entity/QEVContactPublic.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

namespace {

//! The row: the grid over the whole content, no highlight.
class GridCell : public QEVTableViewCell {
public:
    GridCell()
        : QEVTableViewCell(Style::Default,
                           QString::fromLatin1(QEVContactGridsViewController::kGridIdentifier))
        , m_grid(new QEVAvatarGridView(contentView()))
    {
        setSelectionStyle(SelectionStyle::None);
    }
    QEVAvatarGridView* grid() const { return m_grid; }

protected:
    void layoutSubviews() override
    {
        QEVTableViewCell::layoutSubviews();
        m_grid->setGeometry(contentView()->rect());
    }

private:
    QEVAvatarGridView* m_grid;
};

qreal screenWidth()
{
    return QEVWindow::screenSize().width();
}

} // namespace

// Five indents are the two outer margins and the three gaps between four avatars: at a width of
// 320, (320 - 5 * 8) / 4 gives 70.
qreal QEVContactGridsViewController::kChatDetailLayoutCellAvatarImageSize(qreal screenWidth)
{
    return (screenWidth - 5 * kChatDetailLayoutCellAvatarIndent) / 4;
}

// At a width of 320 this gives 300 / 4 + 30 = 105, which is 35 more than the avatar side at that
// width.
qreal QEVContactGridsViewController::kChatDetailLayoutCellAvatarSizeHeight(qreal screenWidth)
{
    return (screenWidth - 20) / 4 + 30;
}

QEVAvatarGridMetrics QEVContactGridsViewController::gridMetrics(qreal screenWidth)
{
    QEVAvatarGridMetrics metrics;
    metrics.indent = kChatDetailLayoutCellAvatarIndent;
    metrics.avatarSide = kChatDetailLayoutCellAvatarImageSize(screenWidth);
    metrics.lineHeight = kChatDetailLayoutCellAvatarSizeHeight(screenWidth);
    metrics.columns = 4;
    return metrics;
}

QList<QEVContactUserPtr> QEVContactGridsViewController::participants(const QList<qint64>& userIds)
{
    const QEVContactDataHandler* book = QEVContactDataHandler::handler();
    QList<QEVContactUserPtr> contacts;
    contacts.reserve(userIds.size());
    // A null from the address book is kept, so the list stays as long as the ids and positions in
    // both match.
    for (const qint64 id : userIds)
        contacts.append(book->getContact(id));
    return contacts;
}

QEVAvatarGridView::Item QEVContactGridsViewController::gridItem(const QEVContactUserPtr& contact)
{
    QEVAvatarGridView::Item item;
    // The cast of a null contact is null too, so a missing participant takes the default
    // placeholder.
    const bool isPublic = bool(std::dynamic_pointer_cast<QEVContactPublic>(contact));
    item.placeholder = QEVImages::named(isPublic ? QStringLiteral("Public")
                                                 : QStringLiteral("Avatar_default_small"));
    if (contact) {
        item.avatarURL = Utils::smallAvatarURLFromURLString(contact->avatarAdress);
        item.name = contact->alias;
    }
    return item;
}

QEVContactGridsViewController::QEVContactGridsViewController(QEVTopicPtr topic, QWidget* parent)
    : QEVTableViewController(parent)
    , m_topic(std::move(topic))
{
    if (!m_topic)
        return;
    setTitle(m_topic->mTopicTilte);
    // The payload is ignored: either event just makes updateView() read the current state again.
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyModifyContactAlias), this,
        [this](const QVariant&) { updateView(); });
    connect(QEVMessageDataHandler::handler(), &QEVMessageDataHandler::topicChanged, this,
            &QEVContactGridsViewController::updateView);
}

QEVContactGridsViewController::~QEVContactGridsViewController()
{
    // The observer's lambda captures this screen, so it has to go before the screen does; Qt drops
    // the topicChanged connection by itself.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVContactGridsViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table()->reloadData();
}

void QEVContactGridsViewController::updateView()
{
    QEVTopicPtr open = QEVMessageDataHandler::handler()->topic();
    if (!open) {
        goBack();
        return;
    }
    // The new topic must be in place before the reload, because the height and the cell are both
    // computed from m_topic.
    m_topic = std::move(open);
    if (isViewLoaded())
        table()->reloadData();
}

QEVTableViewCell* QEVContactGridsViewController::cellForRowAtIndexPath(QEVTableView*,
                                                                       const QEVIndexPath&)
{
    auto* cell = new GridCell;
    QEVAvatarGridView* grid = cell->grid();
    // Refilled together with the grid's items and in the same order, so the index of a clicked
    // avatar picks the matching contact.
    m_contacts = participants(m_topic ? m_topic->getContactIds() : QList<qint64>());
    QList<QEVAvatarGridView::Item> items;
    items.reserve(m_contacts.size());
    for (const QEVContactUserPtr& contact : std::as_const(m_contacts))
        items.append(gridItem(contact));
    grid->setMetrics(gridMetrics(screenWidth()));
    grid->setItems(std::move(items));
    connect(grid, &QEVAvatarGridView::avatarClicked, this,
            &QEVContactGridsViewController::avatarButtonClicked);
    m_grid = grid;
    return cell;
}

qreal QEVContactGridsViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    // Counted from the ids rather than m_contacts, which is filled only once a cell is built; the
    // height therefore doesn't depend on that having happened.
    const int count = m_topic ? int(m_topic->getContactIds().size()) : 0;
    return gridMetrics(screenWidth()).height(count);
}

void QEVContactGridsViewController::avatarButtonClicked(int index)
{
    // QList::value() yields a null contact for an index out of range, where at() would assert.
    pushWithBottomBarHidden(new QEVContactDetailViewController(m_contacts.value(index)));
}
