// The chosen-recipients pop-up of the multi-select picker and its deletable rows.
#include "screens/contacts/QEVContactTitleSignDeleteCell.h"
#include "screens/contacts/QEVMessageSelectedContactsFooterPopViewController.h"

#include "foundation/Utils.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVSignView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"

namespace {

// Shows a shared list of contacts as a table whose rows can be deleted, and shrinks the view as
// rows go. The table asks the screen for rows and gets cells that carry their contact and a
// completion. A tap on the delete button runs that completion, which looks up the contact's
// present row, takes it out of the list and the table, signals the host and then fits the frame.
// The list is the caller's own object, so a deletion here shows there at once. The grey below
// serves both the rows and the view behind them.
const QColor kLightGrey(238, 238, 240);

} // namespace

// ---- Deletable row

QEVContactTitleSignDeleteCell::QEVContactTitleSignDeleteCell(const QString& reuseIdentifier,
                                                             QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_deleteButton(new QEVButton(contentView()))
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_nameLabel(new QEVTailLabel(contentView(), QEVAppStyle::boldSystemFont(15), Qt::black))
    , m_signView(QEVSignView::autoLayoutSignView(contentView()))
{
    setBackgroundColor(kLightGrey);
    setSelectionStyle(SelectionStyle::None);
    m_avatarImageView->setCornerRadius(2);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_deleteButton->setImage(QEVImages::named(QStringLiteral("ContactDelete")));
    connect(m_deleteButton, &QEVButton::clicked, this,
            &QEVContactTitleSignDeleteCell::toggleDelete);
    // The tag's left edge is worked out from its width, which follows the text, so new text needs
    // a new layout.
    connect(m_signView, &QEVSignView::textChanged, this, [this]() { layoutSubviews(); });
    layoutSubviews();
}

// The row holds its contact weakly: once the contact is gone the completion gets null and must
// allow for it.
void QEVContactTitleSignDeleteCell::toggleDelete()
{
    if (m_deletedCompletion)
        m_deletedCompletion(m_obj.lock());
}

void QEVContactTitleSignDeleteCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    // The pending load is cancelled before the picture is cleared, or a late avatar of the
    // previous contact could land in the row's next use.
    QEVImageLoader::shared()->cancel(m_avatarImageView);
    m_nameLabel->clear();
    m_avatarImageView->setImage(QPixmap());
    m_signView->setText(QString());
}

// The button takes 10 to 32, the avatar 42 to 77 and the name starts at 87, with gaps of 10. The
// tag is placed from the right: 60 wide in a content of 320, it starts at 250.
void QEVContactTitleSignDeleteCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int h = contentView()->height();
    m_deleteButton->setGeometry(10, (h - 22) / 2, 22, 22);
    m_avatarImageView->setGeometry(42, (h - 35) / 2, 35, 35);
    m_nameLabel->setGeometry(87, 0, QEVWindow::screenSize().width() / 3, h);
    const QSize sign = m_signView->sizeHint();
    const int signWidth = std::min(sign.width(), contentView()->width());
    m_signView->setGeometry(contentView()->width() - 10 - signWidth, (h - sign.height()) / 2,
                            signWidth, sign.height());
}

// ---- Pop-up

QEVMessageSelectedContactsFooterPopViewController::Frame
QEVMessageSelectedContactsFooterPopViewController::frameAfterDelete(Frame frame, int rowsLeft,
                                                                    int screenHeight)
{
    // The count is the one after the deletion. A table three rows high with three or more rows
    // left stays as it is; with two left it shrinks by one row.
    if (rowsLeft * kRowHeight >= frame.tableHeight)
        return frame; // the list still fills the pop-up and scrolls
    frame.tableHeight -= kRowHeight;
    if (rowsLeft > 0)
        frame.tableHeight = std::max(frame.tableHeight, kRowHeight);
    frame.tableHeight = std::max(frame.tableHeight, 0);
    // The top moves down by as much as the height loses, so the bottom edge stays put while the
    // view is at least one row high.
    frame.y += kRowHeight;
    frame.height = std::max(frame.height - kRowHeight, 0);
    // The bottom stays at the footer bar: one row's room above it at the least.
    const int lowestTop = screenHeight - 104;
    // On a screen 568 high the lowest top is 464, and 464 + 104 ends at the screen's bottom. With
    // no rows left this limit is skipped.
    if (rowsLeft > 0 && frame.y > lowestTop) {
        frame.y = lowestTop;
        frame.height = 104;
    }
    return frame;
}

QEVMessageSelectedContactsFooterPopViewController::QEVMessageSelectedContactsFooterPopViewController(
    QWidget* parent)
    : QEVTableViewController(parent)
    , m_contacts(std::make_shared<QList<QEVContactUserPtr>>())
{
    // A plain child widget doesn't paint its palette's window colour by itself; without this flag
    // the grey set below wouldn't show.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kLightGrey);
    setPalette(palette);
}

QEVMessageSelectedContactsFooterPopViewController::
    ~QEVMessageSelectedContactsFooterPopViewController()
{
    // Detached first, so that a table still alive during or after the destruction can't call back
    // into this object.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// Keeps the caller's list itself, or a new empty one for null, so the other methods use m_contacts
// without a null check. The table isn't reloaded here.
void QEVMessageSelectedContactsFooterPopViewController::setContacts(const ContactList& contacts)
{
    m_contacts = contacts ? contacts : std::make_shared<QList<QEVContactUserPtr>>();
}

QEVTableView* QEVMessageSelectedContactsFooterPopViewController::table()
{
    // Built on first use. Methods that only adjust an existing table test m_table instead of
    // calling this, which would create one.
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        m_table->setGeometry(0, 0, QEVWindow::screenSize().width(), height());
        m_table->registerClass(QString::fromLatin1(QEVContactTitleSignDeleteCell::kReuseIdentifier),
                               [](const QString& id) {
                                   return new QEVContactTitleSignDeleteCell(id);
                               });
    }
    return m_table;
}

void QEVMessageSelectedContactsFooterPopViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // The table takes the view's height as it grows and shrinks.
    if (m_table)
        m_table->setGeometry(0, 0, width(), height());
}

int QEVMessageSelectedContactsFooterPopViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_contacts->size());
}

qreal QEVMessageSelectedContactsFooterPopViewController::heightForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

QEVTableViewCell* QEVMessageSelectedContactsFooterPopViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    // The cast relies on table() having registered this cell class under the same identifier.
    auto* cell = static_cast<QEVContactTitleSignDeleteCell*>(
        tableView->dequeueReusableCellWithIdentifier(
            QString::fromLatin1(QEVContactTitleSignDeleteCell::kReuseIdentifier), indexPath));
    const QEVContactUserPtr contact = m_contacts->value(indexPath.row);
    if (!contact)
        return cell;
    cell->nameLabel()->setText(contact->displayName());
    QEVImageLoader::shared()->setImage(cell->avatarImageView(),
                                       Utils::smallAvatarURLFromURLString(contact->avatarAdress),
                                       QEVImages::named(QStringLiteral("Avatar_default_small")));
    cell->signView()->setText(contact->signature);
    cell->setObj(contact);
    QPointer<QEVMessageSelectedContactsFooterPopViewController> self = this;
    // The completion may run after the screen or the contact has gone, so both are tested. The
    // cast back to QEVContactUser holds because setObj() was given one.
    cell->setDeletedCompletion([self](const QEVContactBasePtr& obj) {
        if (!self || !obj)
            return;
        // The row's place now, not when it was made: earlier rows may have gone.
        const qsizetype at = self->m_contacts->indexOf(std::static_pointer_cast<QEVContactUser>(obj));
        // The lookup gives -1 when the contact has already left the list, as with a second tap on
        // a row being removed.
        if (at >= 0)
            self->delteCellAtIndexPath({0, int(at)});
    });
    return cell;
}

void QEVMessageSelectedContactsFooterPopViewController::delteCellAtIndexPath(
    const QEVIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_contacts->size())
        return;
    // The list loses the contact before the table is told, because numberOfRowsInSection() counts
    // the list. The pointer taken out keeps the contact alive for the signal.
    const QEVContactUserPtr contact = m_contacts->takeAt(indexPath.row);
    table()->deleteRowsAtIndexPaths({indexPath});
    Q_EMIT updateSelectedContactsWithDeleteUser(contact);
    Frame frame{y(), height(), m_table ? m_table->height() : 0};
    const Frame next =
        frameAfterDelete(frame, int(m_contacts->size()), QEVWindow::screenSize().height());
    if (next == frame)
        return;
    setGeometry(x(), next.y, width(), next.height);
    // The resize above can run resizeEvent(), which stretches the table over the whole view, so
    // the table's own height has to be set after it.
    if (m_table)
        m_table->setGeometry(0, 0, width(), next.tableHeight);
}
