/*
 * Draws and runs a drop-down menu whose list unrolls from the top edge of a transparent layer.
 * Opening and closing both go through setTableRows(), which an animation feeds with a fractional
 * row count and which sizes the table and its frame together. The layer's visibility doubles as
 * the open state, so the menu still counts as open until the closing animation has ended and
 * hidden it. A chosen row goes to the pop block by its index, then the menu closes; a touch
 * released beside the list closes it too.
 */
#include "screens/contacts/QEVMessagePopCell.h"
#include "screens/contacts/QEVMessagePopViewController.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTailLabel.h"
#include "ui/QEVWindow.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kLineColor(200, 199, 204);

// The list's thin grey frame, laid over it.
class Border : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(kLineColor, 0.5));
        // The inset is half the pen's width, so the stroke ends exactly at the widget's edge and
        // is not clipped.
        painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }
};

} // namespace

QEVMessagePopCell::QEVMessagePopCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
    , m_leftIcon(new QEVImageView(contentView()))
    , m_titleLabel(new QEVTailLabel(contentView(), QEVAppStyle::systemFont(15),
                                    QColor(134, 142, 161)))
    , m_line(new QWidget(contentView()))
{
    setBackgroundColor(Qt::white);
    m_leftIcon->setContentMode(QEVImageView::ContentMode::AspectFit);
    m_line->setAutoFillBackground(true);
    QPalette palette = m_line->palette();
    palette.setColor(QPalette::Window, kLineColor);
    m_line->setPalette(palette);
    layoutSubviews();
}

void QEVMessagePopCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int w = contentView()->width();
    const int h = contentView()->height();
    // In a cell 140 wide and 44 high the icon sits at y = 7, the title runs from x = 60 to 130 and
    // is 43 high, and the line takes the last pixel row. The max() calls keep the title's size
    // from going negative while the cell is still tiny.
    m_leftIcon->setGeometry(15, (h - 30) / 2, 30, 30);
    m_titleLabel->setGeometry(60, 0, std::max(0, w - 70), std::max(0, h - 1));
    m_line->setGeometry(0, h - 1, w, 1);
}

QEVMessagePopViewController::QEVMessagePopViewController(int position, QWidget* parent)
    : QEVViewController(parent)
    , m_position(position)
{
    const QSize screen = QEVWindow::screenSize();
    setGeometry(0, 0, screen.width(), screen.height() - 64);
    // Hidden is the closed state that isOpen() reads, so the first toggle opens the menu.
    hide();
}

QEVMessagePopViewController::~QEVMessagePopViewController()
{
    // The table is a child widget and is destroyed after this body has run, so its pointers back
    // to this object are cleared first.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// With 3 rows on a screen 375 wide, position 1 gives x = 0 and any other position x = 235; both
// are 140 wide and 132 high. A negative row count is treated as none.
QRect QEVMessagePopViewController::tableFrame(int position, int rows, int screenWidth)
{
    const int x = position == 1 ? 0 : screenWidth - kMenuWidth;
    return QRect(x, 0, kMenuWidth, std::max(0, rows) * kRowHeight);
}

QEVTableView* QEVMessagePopViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(tableFrame(m_position, 0, QEVWindow::screenSize().width()));
        m_table->setBackgroundColor(QEVAppStyle::backgroundColor());
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setRowHeight(kRowHeight);
        // The open list is as tall as all its rows together, so there is nothing to scroll.
        m_table->setScrollEnabled(false);
        m_table->registerClass(QString::fromLatin1(QEVMessagePopCell::kReuseIdentifier),
                               [](const QString& identifier) {
                                   return new QEVMessagePopCell(identifier);
                               });
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_border = new Border(this);
        // The frame lies over the rows and would otherwise take the touches meant for them.
        m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_border->setGeometry(m_table->geometry());
    }
    return m_table;
}

void QEVMessagePopViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    table()->show();
    m_border->raise();
}

// Leaves the list's height alone: the row count is read when toggleHisView() opens the menu.
void QEVMessagePopViewController::setDataSource(const QList<Item>& items)
{
    m_dataSource = items;
    if (m_table)
        m_table->reloadData();
}

void QEVMessagePopViewController::setTableRows(qreal rows)
{
    const QRect frame = tableFrame(m_position, 0, QEVWindow::screenSize().width());
    const QRect shown(frame.x(), frame.y(), frame.width(), qRound(rows * kRowHeight));
    // table() has to come first, as it also creates m_border when needed. At 1.5 rows both become
    // 66 high; at zero height the frame is hidden so that no line remains.
    table()->setGeometry(shown);
    m_border->setGeometry(shown);
    m_border->setVisible(shown.height() > 0);
}

void QEVMessagePopViewController::toggleHisView()
{
    loadViewIfNeeded();
    if (isOpen()) {
        hideHisView();
        return;
    }
    show();
    raise();
    const qreal rows = m_dataSource.size();
    // The guarded pointer turns a late animation step into a no-op once the menu has been
    // destroyed.
    QPointer<QEVMessagePopViewController> self = this;
    QEVAnimator::animate(this, kAnimationMsec, [self, rows](qreal t) {
        if (!self)
            return;
        self->setTableRows(rows * t);
    });
}

void QEVMessagePopViewController::hideHisView()
{
    if (!isOpen())
        return;
    QPointer<QEVMessagePopViewController> self = this;
    // Measured from the present height, not the item count, so a menu closed while still opening
    // shrinks from where it is: 66 pixels give 1.5 rows.
    const qreal rows = m_table ? qreal(m_table->height()) / kRowHeight : 0;
    QEVAnimator::animate(
        this, kAnimationMsec,
        [self, rows](qreal t) {
            if (!self)
                return;
            self->setTableRows(rows * (1 - t));
        },
        [self]() {
            if (self)
                self->hide();
        });
}

int QEVMessagePopViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_dataSource.size());
}

QEVTableViewCell* QEVMessagePopViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                    const QEVIndexPath& indexPath)
{
    auto* cell = static_cast<QEVMessagePopCell*>(tableView->dequeueReusableCellWithIdentifier(
        QString::fromLatin1(QEVMessagePopCell::kReuseIdentifier), indexPath));
    // value() yields an empty item for a row out of range, where indexing would be invalid.
    const Item item = m_dataSource.value(indexPath.row);
    cell->titleLabel()->setText(item.text);
    cell->leftIcon()->setImage(item.icon);
    return cell;
}

void QEVMessagePopViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                          const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_popBlock)
        m_popBlock(indexPath.row);
    hideHisView();
}

void QEVMessagePopViewController::paintEvent(QPaintEvent*)
{
    // The layer itself is transparent; only the list shows.
}

void QEVMessagePopViewController::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this layer receive the matching release, which is what closes the
    // menu.
    event->accept();
}

void QEVMessagePopViewController::mouseReleaseEvent(QMouseEvent* event)
{
    // The list takes its own touches; one that ends anywhere else closes the menu.
    if (rect().contains(event->position().toPoint()))
        hideHisView();
}
