/*
 * Lets the user tick classes in a table, with an "全部" row on top and a summary bar in the footer.
 * A tap flips the cell, whose block calls updateSelectedClassWithState(); that changes the marks
 * on the shared forum objects, and updateSelectedLabel() then rebuilds the chosen list, the
 * all-selected flag and the summary from those marks and reloads the rows. The marks are thus the
 * one source of state, and whatever changes them has to call updateSelectedLabel() afterwards.
 * "完成" passes the list to the selected block and goes back.
 */
#include "screens/web/QEVShareClassViewController.h"

#include "entity/QEVForum.h"
#include "model/models/QEVForumModel.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTailLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const QColor kBlue = QColor::fromRgbF(0.09f, 0.53f, 1.0f);
const QColor kFooterGrey = QColor::fromRgbF(0.87f, 0.87f, 0.87f);
constexpr int kCheckSide = 26;

// Changes the label's own copy of the palette and sets it back; without a colour group, setColor()
// covers the active, inactive and disabled states alike.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The picker's bar: the summary on the left, "完成" on the right.
class SelectedBar : public QWidget {
public:
    SelectedBar(QWidget* parent, QLabel* label, QPushButton* button)
        : QWidget(parent)
        , m_label(label)
        , m_button(button)
    {
        // The picker creates both widgets as its own children; from here on the bar owns them and
        // lays them out.
        label->setParent(this);
        button->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int h = height();
        // At a width of 320 the button spans 240 to 310 and the label 10 to 230, leaving 10 points
        // between label and button margin. Below a width of 100 the label would go negative, so it
        // is held at 0.
        m_button->setGeometry(width() - 10 - 70, 0, 70, h);
        m_label->setGeometry(10, 0, std::max(0, m_button->x() - 10 - 10), h);
    }

private:
    QLabel* m_label;
    QPushButton* m_button;
};

class PickerFooter : public QWidget {
public:
    PickerFooter(QWidget* parent, QWidget* bar)
        : QWidget(parent)
        , m_bar(bar)
    {
        // A plain QWidget does not paint its palette's window colour as a child by default; this
        // makes the grey show.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, kFooterGrey);
        setPalette(palette);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The bar keeps its fixed height and stays centred, whatever height the footer is given.
        m_bar->setGeometry(0, (height() - QEVShareClassViewController::kBarHeight) / 2, width(),
                           QEVShareClassViewController::kBarHeight);
    }

private:
    QWidget* m_bar;
};

} // namespace

// ---- The tick row

QEVShareClassCell::QEVShareClassCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyle::None);
    // The button fills the whole row and takes the tap, which is why the cell's own selection
    // style is off.
    m_selectButton = new QPushButton(contentView());
    m_selectButton->setFlat(true);
    m_selectButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; }"
        "QPushButton:pressed { background: rgb(217,217,217); }"));
    connect(m_selectButton, &QPushButton::clicked, this, &QEVShareClassCell::selectedCell);
    // A class name too long for its row ends in "…".
    m_nameLabel = new QEVTailLabel(contentView());
    m_nameLabel->setFont(QEVAppStyle::boldSystemFont(15));
    setTextColor(m_nameLabel, Qt::black);
    // The name and the tick lie above the button; letting mouse events through keeps a tap on
    // either of them working.
    m_nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_checkImageView = new QLabel(contentView());
    m_checkImageView->setScaledContents(true);
    m_checkImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Goes last because it needs the image label, and gives the tick its first picture.
    setIsChecked(false);
}

void QEVShareClassCell::setIsChecked(bool checked)
{
    m_isChecked = checked;
    m_checkImageView->setPixmap(QEVImages::named(checked ? QStringLiteral("ContactSelected")
                                                         : QStringLiteral("ContactUnselected")));
}

// The cell shows its new state at once and then reports it; the reload that follows sets the tick
// again from the forum's mark.
void QEVShareClassCell::selectedCell()
{
    setIsChecked(!m_isChecked);
    // The picker reloads its rows from the block, which hands this cell a new block: the one
    // running must not be the one replaced.
    if (const std::function<void(bool)> block = m_checkedBlock)
        block(m_isChecked);
}

void QEVShareClassCell::prepareForReuse()
{
    QEVTableViewCell::prepareForReuse();
    // A recycled cell must not report a tap for the row it showed before; it stays silent until
    // the picker gives it a new block.
    m_checkedBlock = nullptr;
}

void QEVShareClassCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const QWidget* content = contentView();
    const int w = content->width();
    const int h = content->height();
    m_selectButton->setGeometry(0, 0, w, h);
    // For a row of 320 by 44 the tick lands at x = 284, y = 9, and the name runs from 10 to 274,
    // 10 points short of it.
    const int checkX = w - 10 - kCheckSide;
    m_checkImageView->setGeometry(checkX, (h - kCheckSide) / 2, kCheckSide, kCheckSide);
    // A long name stops before the tick rather than running under it.
    m_nameLabel->setGeometry(10, (h - 30) / 2, std::max(0, checkX - 10 - 10), 30);
}

// ---- The picker

QEVShareClassViewController::QEVShareClassViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_forumClasses(QEVForumModel::shareForumModel()->forumArray())
{
    setTitle(QStringLiteral("选择班级"));
}

// For a first class "A": one ticked of several gives "A", one ticked that is the only class gives
// "A全部一个班级", and three ticked give "A...等3个班级". `allSelected` matters only when a single class is
// ticked.
QString QEVShareClassViewController::summaryText(const ForumList& ticked, bool allSelected)
{
    if (ticked.isEmpty())
        return QString();
    const QString& name = ticked.first()->forumName;
    if (ticked.size() == 1)
        return allSelected ? QStringLiteral("%1全部一个班级").arg(name) : name;
    return QStringLiteral("%1...等%2个班级").arg(name).arg(ticked.size());
}

void QEVShareClassViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
}

void QEVShareClassViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    // Every visit starts with nothing ticked.
    for (const auto& forum : m_forumClasses)
        forum->isChecked = false;
    selectedLabel()->clear();
    // Also empties the chosen list, resets the all-selected flag and reloads the rows, so all of
    // it agrees with the cleared marks.
    updateSelectedLabel();
}

// Built on first use. Making the footer also creates the summary label and the button, so all
// three exist once this returns.
QEVTableView* QEVShareClassViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(QEVShareClassCell::kHeight);
        m_table->registerClass(QString::fromLatin1(QEVShareClassCell::kReuseIdentifier),
                               [](const QString& id) { return new QEVShareClassCell(id); });
        m_table->setTableFooterView(makeFooter());
        m_table->show();
    }
    return m_table;
}

void QEVShareClassViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

QLabel* QEVShareClassViewController::selectedLabel()
{
    // Created on demand because both the footer and viewWillAppear() reach for it; either may come
    // first.
    if (!m_selectedLabel) {
        m_selectedLabel = new QEVTailLabel(this);
        m_selectedLabel->setFont(QEVAppStyle::boldSystemFont(15));
        setTextColor(m_selectedLabel, kBlue);
        m_selectedLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return m_selectedLabel;
}

QPushButton* QEVShareClassViewController::confirmButton()
{
    if (!m_confirmButton) {
        m_confirmButton = new QPushButton(QStringLiteral("完成"), this);
        m_confirmButton->setFont(QEVAppStyle::systemFont(15));
        m_confirmButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                           "border-radius: 5px; }")
                .arg(kBlue.name()));
        connect(m_confirmButton, &QPushButton::clicked, this,
                &QEVShareClassViewController::confirmButtonPressed);
    }
    return m_confirmButton;
}

QWidget* QEVShareClassViewController::makeFooter()
{
    // Bar and footer each want the other: the bar starts without a parent, the footer takes a
    // pointer to it for its layout, and setParent() then gives the footer ownership.
    m_selectedView = new SelectedBar(nullptr, selectedLabel(), confirmButton());
    auto* footer = new PickerFooter(this, m_selectedView);
    m_selectedView->setParent(footer);
    footer->resize(width(), kFooterHeight);
    return footer;
}

int QEVShareClassViewController::numberOfRowsInSection(QEVTableView*, int)
{
    // One more than the classes, for "全部" at row 0; class n is therefore at row n + 1. Without
    // classes that row still stands alone.
    return int(m_forumClasses.size()) + 1;
}

qreal QEVShareClassViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return QEVShareClassCell::hightForShareClassCell();
}

QEVTableViewCell* QEVShareClassViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVShareClassCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(QEVShareClassCell::kReuseIdentifier), indexPath));
    const int row = indexPath.row;
    if (row == 0) {
        cell->nameLabel()->setText(QStringLiteral("全部"));
        // The "全部" tick has no mark of its own and follows the flag worked out in
        // updateSelectedLabel().
        cell->setIsChecked(m_isAllSelected);
    } else {
        const auto& forum = m_forumClasses.at(row - 1);
        cell->nameLabel()->setText(forum->forumName);
        cell->setIsChecked(forum->isChecked);
    }
    // The block may outlive the picker inside a cell, so it holds a guarded pointer. It also keeps
    // this row's index path, so a cell needs a new block whenever it is filled for another row.
    QPointer<QEVShareClassViewController> self = this;
    cell->setCheckedBlock([self, indexPath](bool checked) {
        if (self)
            self->updateSelectedClassWithState(checked, indexPath);
    });
    return cell;
}

void QEVShareClassViewController::updateSelectedClassWithState(bool checked,
                                                               const QEVIndexPath& indexPath)
{
    const int row = indexPath.row;
    // "全部" writes its new state to every class, so unticking it clears them all. With three
    // classes all ticked, unticking row 2 leaves two marks, and the update below takes the tick
    // off "全部" as well.
    if (row == 0) {
        for (const auto& forum : m_forumClasses)
            forum->isChecked = checked;
    } else if (row - 1 < m_forumClasses.size()) {
        m_forumClasses.at(row - 1)->isChecked = checked;
    }
    updateSelectedLabel();
}

// Rebuilds everything derived from the marks. The list follows the order of m_forumClasses, not
// the order of ticking, so the summary names the topmost ticked class.
void QEVShareClassViewController::updateSelectedLabel()
{
    m_selectedClasses.clear();
    for (const auto& forum : m_forumClasses) {
        if (forum->isChecked)
            m_selectedClasses << forum;
    }
    // Without the empty check, no classes at all would count as all selected, since 0 equals 0. As
    // it is, ticking "全部" over an empty list is undone by the reload below.
    m_isAllSelected =
        !m_selectedClasses.isEmpty() && m_selectedClasses.size() == m_forumClasses.size();
    selectedLabel()->setText(summaryText(m_selectedClasses, m_isAllSelected));
    if (m_table)
        m_table->reloadData();
}

void QEVShareClassViewController::confirmButtonPressed()
{
    // The block runs before the screen goes back and gets an empty list when nothing is ticked;
    // telling that case apart is up to the receiver.
    if (m_selectedBlock)
        m_selectedBlock(m_selectedClasses);
    goBack();
}
