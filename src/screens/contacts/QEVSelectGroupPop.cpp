/*
 * Lays a drop-down list with check marks over a host widget, aligned to its right edge. The host
 * fills it through the setGroups() overload that fits the role: role 1 shows contact groups, any
 * other role parent classes. Toggling animates the opacity and the list's height together. A tap
 * on a row or on its check button ends in choose(), which moves the mark and emits the signal for
 * the role. The list stays open after a choice; it closes through the toggle or a touch released
 * elsewhere on the layer.
 */
#include "screens/contacts/QEVSelectGroupPopViewCell.h"
#include "screens/contacts/QEVSelectGroupPopViewController.h"

#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

#include <cmath>

namespace {

// Light grey, two-thirds white: the list's frame and the rows' bottom lines.
const QColor kLineColor(170, 170, 170);
const QColor kNameColor(128, 128, 128);
const QColor kListColor(247, 247, 247);
constexpr int kCheckSide = 22;
constexpr int kCheckLeft = 10;
// The name starts at 10 + 22 + 3 = 35, so the width padding of 45 leaves 10 free to the right of
// the widest name.
constexpr int kNameGap = 3;
// Room for the check and its margins beside the widest name.
constexpr int kWidthPadding = 45;

// Used for measuring in listWidth() as well as for drawing in the cell; the two have to stay the
// same for the names to fit.
QFont nameFont()
{
    return QEVAppStyle::boldSystemFont(13);
}

QPixmap checkImage(bool selected)
{
    return QEVImages::named(selected ? QStringLiteral("ContactSelected.png")
                                     : QStringLiteral("ContactUnselected.png"));
}

} // namespace

QEVSelectGroupPopViewCell::QEVSelectGroupPopViewCell(QWidget* parent)
    : QEVTableViewCell(Style::Default, QString(), parent)
    , m_checkButton(new QEVButton(contentView()))
    , m_nameLabel(new QEVTailLabel(contentView()))
    , m_bottomLine(new QWidget(contentView()))
{
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    m_checkButton->setImage(checkImage(false));
    connect(m_checkButton, &QEVButton::clicked, this, &QEVSelectGroupPopViewCell::clickCheck);
    m_nameLabel->setFont(nameFont());
    QPalette palette = m_nameLabel->palette();
    palette.setColor(QPalette::WindowText, kNameColor);
    m_nameLabel->setPalette(palette);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_bottomLine->setAutoFillBackground(true);
    palette = m_bottomLine->palette();
    palette.setColor(QPalette::Window, kLineColor);
    m_bottomLine->setPalette(palette);
    // Comes last because the layout positions all three child widgets.
    layoutSubviews();
}

// Passes on the cell itself rather than a row number; the controller looks up where the cell is
// now.
void QEVSelectGroupPopViewCell::clickCheck()
{
    Q_EMIT checkCell(this);
}

// Centres the check and the name vertically: in a cell 40 high both start at (40 - 22) / 2 = 9.
// The name takes the remaining width, held at zero if the cell is narrower than 35.
void QEVSelectGroupPopViewCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    m_checkButton->setGeometry(kCheckLeft, (h - kCheckSide) / 2, kCheckSide, kCheckSide);
    const int nameLeft = kCheckLeft + kCheckSide + kNameGap;
    m_nameLabel->setGeometry(nameLeft, (h - kCheckSide) / 2, std::max(0, w - nameLeft),
                             kCheckSide);
    // Half a point high, as far above the bottom: a single device pixel here.
    m_bottomLine->setGeometry(0, h - 1, w, 1);
}

QEVSelectGroupPopViewController::QEVSelectGroupPopViewController(qint8 role, QWidget* parent)
    : QEVViewController(parent)
    , m_role(role)
{
    // The layer hangs from the host's top edge across its width, whatever width it takes.
    setGeometry(0, 0, parent ? parent->width() : QEVWindow::screenSize().width(), kLayerHeight);
    // A child widget isn't resized along with its parent, so the layer watches the host's resize
    // events to keep its width equal.
    if (parent)
        parent->installEventFilter(this);
    hide();
}

// Only observes: the event is passed on to the base class, and the host still handles its own
// resize.
bool QEVSelectGroupPopViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(parentWidget()->width(), kLayerHeight);
    return QEVViewController::eventFilter(watched, event);
}

void QEVSelectGroupPopViewController::resizeEvent(QResizeEvent* event)
{
    // The list hangs on the right edge and has to move when the width changes. Before the list
    // exists there is nothing to move, and the test avoids creating it here.
    QEVViewController::resizeEvent(event);
    if (m_table)
        placeList();
}

// Moves the list and its frame to the right edge but keeps the top and the height, so it doesn't
// open or close the list. In a layer 320 wide, a list of 130 starts at x = 190. Calling table()
// first makes sure that both widgets exist.
void QEVSelectGroupPopViewController::placeList()
{
    const QRect frame = table()->geometry();
    m_table->setGeometry(width() - m_listWidth, frame.y(), m_listWidth, frame.height());
    m_border->setGeometry(m_table->geometry());
}

// The table is a child widget and is destroyed only after this destructor, when this object can no
// longer answer as data source or delegate; the links are cut first.
QEVSelectGroupPopViewController::~QEVSelectGroupPopViewController()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// The width of "全部联系人" is the lower limit, so short names or an empty list still give a usable
// width. A widest text of 70.4 becomes 71 + 45 = 116, unless kMaxWidth is smaller.
int QEVSelectGroupPopViewController::listWidth(const QStringList& names)
{
    const QFont font = nameFont();
    qreal widest = qev_sizeWithFont(QStringLiteral("全部联系人"), font).width();
    for (const QString& name : names)
        widest = std::max(widest, qev_sizeWithFont(name, font).width());
    return std::min(kMaxWidth, int(std::ceil(widest)) + kWidthPadding);
}

// Creates the list and its frame together on first use, so m_border is valid whenever this has
// been called. The list starts with height 0, which is the closed state.
QEVTableView* QEVSelectGroupPopViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(width() - m_listWidth, 0, m_listWidth, 0);
        m_table->setBackgroundColor(kListColor);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setRowHeight(kRowHeight);
        // Rows below the layer are simply out of reach.
        m_table->setScrollEnabled(false);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_border = new QWidget(this);
        // The frame covers the list completely; without this attribute it would catch the touches
        // meant for the rows.
        m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_border->setAttribute(Qt::WA_StyledBackground);
        m_border->setStyleSheet(QStringLiteral("border: 1px solid %1; background: transparent;")
                                    .arg(kLineColor.name()));
        m_border->setGeometry(m_table->geometry());
        m_border->hide();
    }
    return m_table;
}

void QEVSelectGroupPopViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    table()->show();
    m_border->raise();
}

// The one place that decides which list counts as the rows; the height, the row count and the
// range test in choose() all depend on it.
int QEVSelectGroupPopViewController::entryCount() const
{
    return int(m_role == 1 ? m_groups.size() : m_parentClasses.size());
}

// A null group counts as an empty name here, so the row numbers still match the positions in the
// list.
void QEVSelectGroupPopViewController::setGroups(const QList<QEVContactGroupPtr>& groups)
{
    m_groups = groups;
    QStringList names;
    for (const QEVContactGroupPtr& group : groups)
        names << (group ? group->groupName : QString());
    fitWidth(names);
}

void QEVSelectGroupPopViewController::setGroups(const QList<QEVParentClassInfo>& classes)
{
    m_parentClasses = classes;
    QStringList names;
    for (const QEVParentClassInfo& parentClass : classes)
        names << parentClass.className;
    fitWidth(names);
}

// The new width has to be stored before placeList() uses it. placeList() also creates the table if
// needed, so m_table can be used directly afterwards.
void QEVSelectGroupPopViewController::fitWidth(const QStringList& names)
{
    m_listWidth = listWidth(names);
    placeList();
    m_table->reloadData();
}

// Remembers the value so that the next animation can start from the opacity reached so far.
void QEVSelectGroupPopViewController::setAlpha(qreal alpha)
{
    m_alpha = alpha;
    UtilsUI::setOpacity(this, alpha);
}

// Keeps the frame on the list's outline and hides it at height 0, where its border would otherwise
// remain as a line. Negative heights count as 0.
void QEVSelectGroupPopViewController::setTableHeight(int height)
{
    QRect frame = table()->geometry();
    frame.setHeight(std::max(0, height));
    m_table->setGeometry(frame);
    m_border->setGeometry(frame);
    m_border->setVisible(frame.height() > 0);
}

void QEVSelectGroupPopViewController::toggleHisView()
{
    loadViewIfNeeded();
    if (isOpen()) {
        hideHisView();
        return;
    }
    // The layer has to be visible and above its siblings before the animation begins, or the
    // opening wouldn't be seen.
    show();
    raise();
    // Starts from the current values instead of zero, so opening in the middle of a fade doesn't
    // jump. From opacity 0.5 and height 40 towards 120, the halfway step gives 0.75 and 80.
    const qreal fromAlpha = m_alpha;
    const int fromHeight = table()->height();
    const int toHeight = entryCount() * kRowHeight;
    // The animation steps run later and do nothing once the layer has been destroyed.
    QPointer<QEVSelectGroupPopViewController> self = this;
    QEVAnimator::animate(this, kAnimationMsec, [self, fromAlpha, fromHeight, toHeight](qreal t) {
        if (!self)
            return;
        self->setAlpha(fromAlpha + (1 - fromAlpha) * t);
        self->setTableHeight(qRound(fromHeight + (toHeight - fromHeight) * t));
    });
}

// Shrinks and fades the list from its current state down to zero; at t = 1 the height is 0 and the
// frame disappears with it.
void QEVSelectGroupPopViewController::hideHisView()
{
    const qreal fromAlpha = m_alpha;
    const int fromHeight = table()->height();
    QPointer<QEVSelectGroupPopViewController> self = this;
    QEVAnimator::animate(
        this, kAnimationMsec,
        [self, fromAlpha, fromHeight](qreal t) {
            if (!self)
                return;
            self->setAlpha(fromAlpha * (1 - t));
            self->setTableHeight(qRound(fromHeight * (1 - t)));
        },
        [self]() {
            // Hiding waits for the end of the animation. It is needed even though nothing can be
            // seen by then, because a visible layer would go on taking the host's touches.
            if (self)
                self->hide();
        });
}

int QEVSelectGroupPopViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return entryCount();
}

QEVTableViewCell* QEVSelectGroupPopViewController::cellForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath)
{
    // Each row gets a new cell rather than a recycled one, so its signal is connected exactly
    // once.
    auto* cell = new QEVSelectGroupPopViewCell();
    cell->selectedIndex = indexPath.row;
    connect(cell, &QEVSelectGroupPopViewCell::checkCell, this,
            &QEVSelectGroupPopViewController::checkCell);
    if (m_role == 1) {
        cell->group = m_groups.value(indexPath.row);
        cell->nameLabel()->setText(cell->group ? cell->group->groupName : QString());
    } else {
        cell->parentClass = m_parentClasses.value(indexPath.row);
        cell->nameLabel()->setText(cell->parentClass.className);
    }
    // Only the row equal to m_selectedIndex gets the filled mark, so a reload after a choice is
    // enough to move it.
    cell->checkButton()->setImage(checkImage(indexPath.row == m_selectedIndex));
    return cell;
}

void QEVSelectGroupPopViewController::didSelectRowAtIndexPath(QEVTableView*,
                                                              const QEVIndexPath& indexPath)
{
    choose(indexPath.row);
}

// Finds the row from the cell's present place in the table; a cell the table doesn't know gives an
// invalid path and is ignored.
void QEVSelectGroupPopViewController::checkCell(QEVSelectGroupPopViewCell* cell)
{
    const QEVIndexPath indexPath = m_table ? m_table->indexPathForCell(cell) : QEVIndexPath();
    if (indexPath.isValid())
        choose(indexPath.row);
}

// Both ways of choosing end here. The selection is stored and redrawn before the signal, so a
// receiver already finds the new state; rows outside the current list change nothing.
void QEVSelectGroupPopViewController::choose(int row)
{
    if (row < 0 || row >= entryCount())
        return;
    m_selectedIndex = row;
    table()->reloadData();
    // The list stays open: the host closes it when it has taken the choice.
    if (m_role == 1)
        Q_EMIT updateUIWithSelectedGroup(m_groups.at(row));
    else
        Q_EMIT updateUIWithSelectedParentClass(m_parentClasses.at(row));
}

void QEVSelectGroupPopViewController::paintEvent(QPaintEvent*)
{
    // The layer itself is transparent; only the list shows.
}

// Qt passes an ignored mouse event on to the parent widget, so accepting it ends the press here.
void QEVSelectGroupPopViewController::mousePressEvent(QMouseEvent* event)
{
    // The host's controls under the layer get nothing while the list is shown.
    event->accept();
}

// A press that is dragged off the layer before its release leaves the list open.
void QEVSelectGroupPopViewController::mouseReleaseEvent(QMouseEvent* event)
{
    // The list takes its own touches; one that ends anywhere else on the layer closes it.
    if (rect().contains(event->position().toPoint()))
        hideHisView();
}
