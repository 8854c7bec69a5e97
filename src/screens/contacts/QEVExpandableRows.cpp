// The expandable rows: the family row with its account lines, and the group row with its inner
// list of contacts.
#include "screens/contacts/QEVContactMultiCell.h"
#include "screens/contacts/QEVContactSubView.h"
#include "screens/contacts/QEVContactsGroupCell.h"
#include "screens/contacts/QEVContactsSubCell.h"

#include "entity/QEVContactExpanded.h"
#include "entity/QEVContactParent.h"
#include "foundation/QEVTextMeasurer.h"
#include "foundation/Utils.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVViewController.h"

#include <QLabel>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

// Builds two kinds of table row that open to show the people behind them. The family row adds a
// line per account under its header and reports a tapped line by index through a callback. The
// group row takes its check state from the checked flags of shared contact objects, and is data
// source and delegate of a table inside itself, whose sub rows subclass the group row. A sub row's
// check button changes the shared contact, then signals the group row, which signals on with its
// whole list. Contacts must be set before the inner table is first made, as its height comes from
// their count.
const QColor kLineColor(217, 217, 217);

QLabel* makeName(QWidget* parent)
{
    return new QEVTailLabel(parent, QEVAppStyle::boldSystemFont(15), Qt::black);
}

// Multiples of 360 hand back the image as it is, so an arrow at 0 degrees skips the transform. A
// turn by 90 swaps the pixmap's width and height.
QPixmap turned(const QPixmap& image, int degrees)
{
    return degrees % 360 == 0 ? image : image.transformed(QTransform().rotate(degrees));
}

// The child's name comes from the first contact alone, and only if that is a QEVContactParent;
// otherwise the name part stays empty. Three parents of a child named Li give "Li的家长(3人)", an
// empty list gives "的家长(0人)".
QString familyTitle(const QList<QEVContactUserPtr>& contacts)
{
    const auto* first = contacts.isEmpty()
        ? nullptr
        : dynamic_cast<const QEVContactParent*>(contacts.first().get());
    return QStringLiteral("%1的家长(%2人)")
        .arg(first ? first->childName : QString())
        .arg(contacts.size());
}

} // namespace

// ---- Family row

QEVContactMultiCell::QEVContactMultiCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_nameLabel(makeName(contentView()))
    , m_expandImageView(new QEVImageView(contentView()))
{
    setSelectionStyle(SelectionStyle::None);
    m_avatarImageView->setCornerRadius(2);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_expandImageView->setContentMode(QEVImageView::ContentMode::AspectFit);
    setIsExpand(false);
    layoutSubviews();
}

// Uses the same arithmetic by which layoutSubviews places the lines, so the two have to change
// together: an open entry with 3 users needs kHeaderHeight + 3 * kLineHeight, a closed one the
// header alone.
qreal QEVContactMultiCell::heightForCellWithContact(const QEVContactExpanded& entry)
{
    return entry.isExpand ? kHeaderHeight + kLineHeight * entry.users.size() : kHeaderHeight;
}

void QEVContactMultiCell::setIsExpand(bool expand)
{
    m_isExpand = expand;
    m_expandImageView->setImage(
        turned(QEVImages::named(QStringLiteral("ContactCellUnfold")), arrowAngle()));
}

// Does nothing while the row is closed, so setIsExpand(true) has to come before this call. The
// comparison is of pointers in order: the same accounts held in new objects, or in another order,
// build the lines again.
void QEVContactMultiCell::setSubContacts(const QList<QEVContactUserPtr>& contacts)
{
    // Lines already shown for these accounts are not built twice.
    if (!m_isExpand || contacts == m_subContacts)
        return;
    m_subContacts = contacts;
    // Deleting a line also takes it out of contentView and drops its click connection. The list is
    // cleared straight after, because layoutSubviews walks m_subViews and would otherwise meet
    // dangling pointers.
    qDeleteAll(m_subViews);
    m_subViews.clear();
    for (int i = 0; i < contacts.size(); ++i) {
        QEVContactSubView* line = QEVContactSubView::autoLayoutSubView(contentView());
        // The tag is the line's index plus 1000, and tapButton takes the 1000 off again: the third
        // line has i = 2 and tag 1002, and the callback receives 2. A null contact still gets a
        // line, with an empty name, which keeps these indexes in step with the list.
        const int tag = 1000 + i;
        line->selectButton()->setProperty("tag", tag);
        connect(line->selectButton(), &QEVButton::clicked, this, [this, tag]() { tapButton(tag); });
        line->nameLabel()->setText(contacts.at(i) ? contacts.at(i)->displayName() : QString());
        // A child widget added to a parent that is already on screen stays hidden until it is
        // shown explicitly.
        line->show();
        m_subViews.append(line);
    }
    layoutSubviews();
}

void QEVContactMultiCell::tapButton(int tag)
{
    // The callback is optional; without one a tap on a line has no effect.
    if (m_selectedSubCellCompletion)
        m_selectedSubCellCompletion(tag - 1000);
}

void QEVContactMultiCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    m_avatarImageView->setGeometry(10, (kHeaderHeight - 35) / 2, 35, 35);
    m_expandImageView->setGeometry(w - 10 - 15, (kHeaderHeight - 15) / 2, 15, 15);
    // The 90 taken off are the 55 on the left, the 15 of the arrow and a gap of 10 on each side of
    // it. At a width of 320 the arrow starts at 295 and the name runs from 55 to 285. The lower
    // bound of 0 keeps a very narrow row from asking for a negative width.
    m_nameLabel->setGeometry(55, 0, std::max(0, w - 55 - 10 - 15 - 10), kHeaderHeight);
    for (int i = 0; i < m_subViews.size(); ++i)
        m_subViews.at(i)->setGeometry(0, kHeaderHeight + kLineHeight * i, w, kLineHeight);
}

QEVContactSubView::QEVContactSubView(QWidget* parent)
    : QWidget(parent)
    , m_selectButton(new QEVButton(this))
    , m_nameLabel(makeName(this))
{
    QPixmap pressed(1, 1);
    pressed.fill(kLineColor);
    m_selectButton->setBackgroundImage(pressed, QEVButton::State::Highlighted);
    // The label is created after the button and so lies on top of it. Without this attribute it
    // would take the clicks on the name, and the button below would not receive them.
    m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QEVContactSubView* QEVContactSubView::autoLayoutSubView(QWidget* parent)
{
    return new QEVContactSubView(parent);
}

void QEVContactSubView::resizeEvent(QResizeEvent*)
{
    m_selectButton->setGeometry(rect());
    m_nameLabel->setGeometry(55, 0, std::max(0, width() - 65), height());
}

void QEVContactSubView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A hairline along the top edge, starting where the names start, so it separates this line
    // from the one above.
    painter.fillRect(QRectF(55, 0, width() - 55, 0.33), kLineColor);
}

// ---- Group row

QEVContactsGroupCell::QEVContactsGroupCell(SubRowTag, const QString& reuseIdentifier,
                                           QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_checkButton(new QEVButton(contentView()))
    , m_avatarImageView(new QEVImageView(contentView()))
    , m_plusImageView(new QEVImageView(contentView()))
    , m_nameLabel(makeName(contentView()))
    , m_foldButton(new QEVButton(contentView()))
{
    // This constructor is shared with the sub row and leaves the check button unconnected. Each
    // kind of row attaches its own handler; were one attached here, a sub row would run both on a
    // click and flip its contact twice.
    m_checkButton->setGeometry(0, 14.5, 26, 26);
    setCheckImage(QStringLiteral("ContactDelete.png"));
    m_avatarImageView->setGeometry(10, 10, 35, 35);
    m_avatarImageView->setCornerRadius(17.5);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_plusImageView->setGeometry(62, 35, 15, 15);
    m_plusImageView->setImage(QEVImages::named(QStringLiteral("PlusStandardTitleImage")));
    m_plusImageView->hide();
    m_nameLabel->setGeometry(55, 17, 115, 20);
    m_foldButton->setGeometry(269, 16, 22, 22);
    m_foldButton->setImage(QEVImages::named(QStringLiteral("ContactCellUnfold.png")));
    m_foldButton->hide();
    connect(m_foldButton, &QEVButton::clicked, this, &QEVContactsGroupCell::foldButtonClicked);
}

QEVContactsGroupCell::QEVContactsGroupCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVContactsGroupCell(SubRowTag{}, reuseIdentifier, parent)
{
    // Only the full group row gets this handler; sub rows go through the SubRowTag constructor and
    // connect their own.
    connect(m_checkButton, &QEVButton::clicked, this, &QEVContactsGroupCell::checkedButtonSelected);
}

QEVContactsGroupCell::QEVContactsGroupCell(const QList<QEVContactUserPtr>& contacts,
                                           const QString& reuseIdentifier, QWidget* parent)
    : QEVContactsGroupCell(reuseIdentifier, parent)
{
    updateCellWithContacts(contacts);
}

QEVContactsGroupCell::QEVContactsGroupCell(const QList<QEVContactUserPtr>& contacts, qint64 style,
                                           QWidget* parent)
    : QEVContactsGroupCell(QString(), parent)
{
    // The style has to be set before the contacts, because updateCellWithContacts chooses between
    // the selectable and the normal layout by it.
    m_groupCellStyle = style;
    updateCellWithContacts(contacts);
}

QEVContactsGroupCell::~QEVContactsGroupCell()
{
    // The inner table is a child widget and is destroyed only later, by the QWidget base, when
    // this class's part of the object is already gone. Detaching it first keeps it from calling
    // back into that part.
    if (m_subTable) {
        m_subTable->setDataSource(nullptr);
        m_subTable->setDelegate(nullptr);
    }
}

// A null contact counts as unmarked, so a list holding one cannot reach AllMarked. Two marked out
// of three give SomeMarked. An empty list gives AllMarked, since 0 equals its size and that test
// comes first.
qint64 QEVContactsGroupCell::stateOf(const QList<QEVContactUserPtr>& contacts)
{
    int marked = 0;
    for (const QEVContactUserPtr& contact : contacts)
        marked += contact && contact->checked ? 1 : 0;
    if (marked == contacts.size())
        return AllMarked;
    return marked == 0 ? NoneMarked : SomeMarked;
}

void QEVContactsGroupCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    // Only the width follows the row; the height belongs to the fold animation in setIsExpanded
    // and must not be reset here.
    if (m_subTable)
        m_subTable->resize(contentView()->width(), m_subTable->height());
}

void QEVContactsGroupCell::setCheckImage(const QString& name)
{
    // The name is kept beside the picture, and the two change together here. An empty name stands
    // for no picture and skips the image lookup.
    m_checkImageName = name;
    m_checkButton->setImage(name.isEmpty() ? QPixmap() : QEVImages::named(name));
}

// Makes the inner list on first use. m_contacts must already be filled then, as the starting
// height is the sub row height times their count. Scrolling is off because the list is as tall as
// its rows when open; it starts at getHeight(), below the row's own content.
QEVTableView* QEVContactsGroupCell::subTable()
{
    if (!m_subTable) {
        m_subTable = new QEVTableView(QEVTableViewStyle::Plain, contentView());
        m_subTable->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
        m_subTable->setBackgroundColor(Qt::transparent);
        m_subTable->setScrollEnabled(false);
        m_subTable->setRowHeight(getsubCellHeight());
        m_subTable->setDataSource(this);
        m_subTable->setDelegate(this);
        m_subTable->setGeometry(0, int(getHeight()), width(),
                                int(getsubCellHeight() * m_contacts.size()));
        m_subTable->show();
    }
    return m_subTable;
}

void QEVContactsGroupCell::updateCellWithContacts(const QList<QEVContactUserPtr>& contacts)
{
    m_contacts = contacts;
    // m_contact is set only for a list of exactly one. Elsewhere a null m_contact means the row
    // stands for a family, which decides the title, the check picture and what a tap on the check
    // button changes.
    m_contact = contacts.size() == 1 ? contacts.first() : nullptr;
    const QEVContactUserPtr first = contacts.value(0);
    if (first) {
        QEVImageLoader::shared()->setImage(m_avatarImageView,
                                           Utils::smallAvatarURLFromURLString(first->avatarAdress),
                                           QEVImages::named(QStringLiteral("Avatar_default_small")));
    }
    const auto* parent = first ? dynamic_cast<const QEVContactParent*>(first.get()) : nullptr;
    // The cast gives null for contacts that are not parents, so the plus picture shows only for a
    // first contact that is a QEVContactParent with state 0.
    m_plusImageView->setVisible(parent && parent->state == 0);
    m_nameLabel->setText(m_contact ? m_contact->displayName() : familyTitle(contacts));
    m_foldButton->setVisible(contacts.size() != 1);
    if (m_groupCellStyle == Selectable)
        layoutContactSelectedCell();
    else
        layoutContactNormalCell();
}

void QEVContactsGroupCell::layoutContactSelectedCell()
{
    // The state is worked out afresh from the contacts' flags on each layout, as those objects are
    // shared and may have been changed through another holder.
    m_groupCellState = stateOf(m_contacts);
    m_checked = m_groupCellState == AllMarked;
    m_checkButton->show();
    m_checkButton->move(5, m_checkButton->y());
    if (m_contact) {
        setCheckImage(m_contact->checked ? QStringLiteral("ContactSelected.png")
                                         : QStringLiteral("ContactUnselected.png"));
    } else {
        setCheckImage(m_groupCellState == AllMarked    ? QStringLiteral("ContactSelected.png")
                      : m_groupCellState == SomeMarked ? QStringLiteral("ContactHalfselected.png")
                                                       : QStringLiteral("ContactUnselected.png"));
    }
    // The avatar, name and class tag shift right by the button's width. With the 26 set in the
    // constructor, the button covers 5 to 31, the avatar starts at 36, the name at 76, and the tag
    // at 76 + 115 + 15 = 206.
    const int checkWidth = m_checkButton->width();
    m_avatarImageView->move(checkWidth + 10, 10);
    m_nameLabel->setGeometry(checkWidth + 50, 17, 115, 20);
    m_foldButton->setGeometry(283, m_foldButton->y(), 30, 30);
    // The tag is built anew on each call, so the old one goes first; otherwise a row updated twice
    // would show two tags on top of each other.
    delete m_classTag;
    m_classTag = nullptr;
    const auto* parent = m_contacts.isEmpty()
        ? nullptr
        : dynamic_cast<const QEVContactParent*>(m_contacts.first().get());
    if (parent && !parent->childClassInfo.isEmpty()) {
        QStringList classes;
        for (const QString& entry : parent->childClassInfo) {
            // Keeps what follows the first dash: "A-B-C" becomes "B-C", and an entry without a
            // dash stays whole.
            const int dash = entry.indexOf(QLatin1Char('-'));
            classes << (dash >= 0 ? entry.mid(dash + 1) : entry);
        }
        m_classTag = new QWidget(contentView());
        m_classTag->setAttribute(Qt::WA_StyledBackground);
        m_classTag->setStyleSheet(
            QStringLiteral("background: rgb(247, 247, 247); border-radius: 5px;"));
        const QFont font = QEVAppStyle::systemFont(12);
        const int x = m_nameLabel->x() + 115 + 15;
        if (classes.size() == 1) {
            auto* label = new QLabel(classes.first(), m_classTag);
            label->setFont(font);
            label->setWordWrap(true);
            // The text is measured within what the check button leaves of 100, so 74 for a button
            // of 26. A measured width of 60.2 rounds up to 61, giving a tag of 71 and a label
            // inset by 5 on both sides; rounding down could cut the last character.
            const qreal textWidth =
                qev_sizeWithFont(classes.first(), font, QSizeF(100 - checkWidth, 1000)).width();
            const int w = int(std::ceil(textWidth)) + 10;
            m_classTag->setGeometry(x, 10, w, 35);
            label->setGeometry(5, 0, w - 10, 35);
        } else {
            int widest = 0;
            QList<QLabel*> labels;
            // The list is neither empty nor of size one here, so indexes 0 and 1 exist. Further
            // classes are not shown.
            for (int i = 0; i < 2; ++i) {
                auto* label = new QEVTailLabel(m_classTag, font, Qt::gray);
                label->setText(classes.at(i));
                widest = std::max(widest, label->sizeHint().width());
                labels << label;
            }
            const int lineHeight = labels.first()->sizeHint().height();
            // Two lines, 5 between them and 6 above and below. For a line height of 15 that is 47,
            // so the tag starts at (55 - 47) / 2 = 4 and its labels at 6 and 26.
            const int tagHeight = lineHeight * 2 + 5 + 12;
            m_classTag->setGeometry(x, (55 - tagHeight) / 2, widest + 10, tagHeight);
            labels.at(0)->setGeometry(5, 6, widest, lineHeight);
            labels.at(1)->setGeometry(5, 6 + lineHeight + 5, widest, lineHeight);
        }
        m_classTag->show();
    }
    if (m_subTable)
        m_subTable->reloadData();
}

void QEVContactsGroupCell::layoutContactNormalCell()
{
    setSelectionStyle(SelectionStyle::None);
    m_checkButton->hide();
    m_avatarImageView->move(10, 10);
    // The name may grow with its text here but never falls below 115: a measured 200.4 gives 201,
    // a short name keeps 115.
    const qreal nameWidth = qev_sizeWithFont(m_nameLabel->text(), QEVAppStyle::boldSystemFont(15))
                                .width();
    m_nameLabel->setGeometry(55, 17, std::max(115, int(std::ceil(nameWidth))), 20);
    m_foldButton->setVisible(m_contacts.size() != 1);
    if (m_subTable)
        m_subTable->reloadData();
}

// The flags change before the signal goes out, so whoever receives it already finds the new marks
// in the contacts.
void QEVContactsGroupCell::checkedButtonSelected()
{
    updateCheckedButton();
    checkedButtonPressed();
}

void QEVContactsGroupCell::updateCheckedButton()
{
    if (m_contact) {
        m_contact->checked = !m_contact->checked;
        return;
    }
    // m_checked is true only when all are marked, so a partly marked family is completed first:
    // with 1 of 3 marked, a tap marks all three and the next tap clears them.
    const bool markAll = !m_checked;
    setCheckImage(markAll ? QStringLiteral("ContactSelected.png")
                          : QStringLiteral("ContactUnselected.png"));
    for (const QEVContactUserPtr& contact : std::as_const(m_contacts))
        contact->checked = markAll;
    m_groupCellState = stateOf(m_contacts);
    m_checked = m_groupCellState == AllMarked;
}

void QEVContactsGroupCell::checkedButtonPressed()
{
    Q_EMIT updateSelectedContactsWithCell(this, m_contacts);
}

void QEVContactsGroupCell::foldButtonClicked()
{
    // Nothing is toggled here. The signal carries the state before the tap, and the row changes
    // when setIsExpanded is called.
    Q_EMIT foldButtonClickedWithCell(this, m_isExpanded);
}

void QEVContactsGroupCell::setIsExpanded(bool expanded)
{
    // The flag holds what the row shows.
    m_isExpanded = expanded;
    QEVTableView* list = subTable();
    const int from = list->height();
    const int to = expanded ? int(getsubCellHeight() * m_contacts.size()) : 0;
    // The animation callback may still run after the list has been destroyed with its row, so it
    // holds a guarded pointer. Closing from 120 sets a height of 60 at t = 0.5.
    QPointer<QEVTableView> guard = list;
    QEVAnimator::animate(list, 300, [guard, from, to](qreal t) {
        if (guard)
            guard->resize(guard->width(), qRound(from + (to - from) * t));
    });
    m_foldButton->setImage(turned(QEVImages::named(QStringLiteral("ContactCellUnfold.png")),
                                  expanded ? 90 : 0));
    list->reloadData();
}

void QEVContactsGroupCell::updateGroupCellWithCell(QEVContactsSubCell*,
                                                   const QEVContactUserPtr& contact)
{
    if (!contact)
        return;
    // Contacts are matched by contactID, so a different object for the same person takes over the
    // mark as well. For the sub rows made below, held and contact are the same object and the copy
    // changes nothing.
    for (const QEVContactUserPtr& held : std::as_const(m_contacts)) {
        if (held->contactID == contact->contactID)
            held->checked = contact->checked;
    }
    checkedButtonPressed();
}

void QEVContactsGroupCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    setCheckImage(QString());
    // The pending load is cancelled before the picture is cleared, so that the previous contact's
    // avatar does not turn up in a row now given to someone else.
    QEVImageLoader::shared()->cancel(m_avatarImageView);
    m_avatarImageView->setImage(QPixmap());
    m_nameLabel->clear();
    m_foldButton->hide();
}

int QEVContactsGroupCell::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_contacts.size());
}

qreal QEVContactsGroupCell::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return getsubCellHeight();
}

QEVTableViewCell* QEVContactsGroupCell::cellForRowAtIndexPath(QEVTableView*,
                                                              const QEVIndexPath& indexPath)
{
    // A row is made new for each request, with no reuse queue. An index past the end yields a null
    // contact, which the sub row accepts and shows with an empty name.
    auto* row = new QEVContactsSubCell(m_contacts.value(indexPath.row), m_groupCellStyle);
    connect(row, &QEVContactsSubCell::updateGroupCellWithCell, this,
            &QEVContactsGroupCell::updateGroupCellWithCell);
    return row;
}

void QEVContactsGroupCell::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                   const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const QEVContactUserPtr contact = m_contacts.value(indexPath.row);
    if (!contact)
        return;
    // In a selectable list a tap anywhere on the row flips the mark, like its check button. It
    // signals directly, as the shared contact is already up to date.
    if (m_groupCellStyle == Selectable) {
        contact->checked = !contact->checked;
        checkedButtonPressed();
        return;
    }
    // The screen that holds this row pushes the profile.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        // The nearest enclosing screen takes the push and the search stops there; with no such
        // screen among the parents, the tap opens nothing.
        if (auto* screen = qobject_cast<QEVViewController*>(up)) {
            screen->pushWithBottomBarHidden(new QEVContactDetailViewController(contact));
            return;
        }
    }
}

// ---- Sub row

QEVContactsSubCell::QEVContactsSubCell(const QEVContactUserPtr& contact, qint64 style,
                                       QWidget* parent)
    : QEVContactsGroupCell(SubRowTag{}, QString(), parent)
{
    // The base's fields are filled directly instead of through updateCellWithContacts, which would
    // lay this row out as a group row. A null contact leaves the list empty rather than holding a
    // null.
    m_contact = contact;
    m_contacts = contact ? QList<QEVContactUserPtr>{contact} : QList<QEVContactUserPtr>{};
    m_groupCellStyle = style;
    m_avatarImageView->hide();
    m_foldButton->hide();
    m_plusImageView->hide();
    connect(m_checkButton, &QEVButton::clicked, this, &QEVContactsSubCell::subCheckedButtonSelected);
    m_nameLabel->setText(contact ? contact->displayName() : QString());
    if (style == Selectable)
        layoutContactSelectedSubCell();
    else
        layoutContactNormalSubCell();
}

QEVContactsSubCell::QEVContactsSubCell(const QEVContactUserPtr& contact,
                                       const QString& reuseIdentifier, QWidget* parent)
    : QEVContactsSubCell(contact, qint64(Plain), parent)
{
    // The identifier is not passed on: the base is built with an empty one.
    Q_UNUSED(reuseIdentifier);
}

void QEVContactsSubCell::layoutContactSelectedSubCell()
{
    // Box and name share a middle line: 7 + 26 / 2 and 10 + 20 / 2 are both 20. The box ends at
    // 66, which leaves 10 before the name.
    m_checkButton->setGeometry(40, 7, 26, 26);
    setCheckImage(m_contact && m_contact->checked ? QStringLiteral("ContactSelected.png")
                                                  : QStringLiteral("ContactUnselected.png"));
    m_checkButton->show();
    m_nameLabel->setGeometry(76, 10, 200, 20);
}

void QEVContactsSubCell::layoutContactNormalSubCell()
{
    m_checkButton->hide();
    m_nameLabel->setGeometry(55, 10, 200, 20);
}

void QEVContactsSubCell::subCheckedButtonSelected()
{
    if (!m_contact)
        return;
    // The flag flips before the signal, because the group row copies it from the contact it is
    // handed.
    m_contact->checked = !m_contact->checked;
    Q_EMIT updateGroupCellWithCell(this, m_contact);
}
