/*
 * Builds a scrolling table out of child widgets, keeping cells just for the rows in view and
 * pooling those with an identifier for reuse. A reload asks the data source and delegate for
 * counts and heights and builds m_layout from them; a layout pass then places each view at its
 * content position minus the scroll offset. Setters mark m_needsReload, which a query, a show or
 * the next layout pass carries out. m_reloading, m_layingOut and m_measuring keep calls made
 * during a pass from starting another inside it. Estimated rows are measured as they come into
 * view, with an anchor holding the view still.
 */
#include "ui/QEVTableView.h"

#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVTableViewHeaderFooterView.h"
#include "ui/QEVTapRule.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {
const QString kTitleHeaderIdentifier = QStringLiteral("QEVTableViewTitleHeader");
constexpr qreal kIndexTitleHeight = 14;
} // namespace

//! The section index on the right edge: a press or drag over a title jumps to its section.
class QEVTableView::IndexBar : public QWidget {
public:
    explicit IndexBar(QEVTableView* table)
        : QWidget(table)
        , m_table(table)
    {
    }
    void setTitles(const QStringList& titles)
    {
        m_titles = titles;
        update();
    }
    const QStringList& titles() const { return m_titles; }
    // Titles take 14 each until they no longer fit, then share the height: 10 titles in a bar of
    // 280 stay at 14, while 40 titles shrink to 7 each.
    qreal titleHeight() const
    {
        return m_titles.isEmpty() ? kIndexTitleHeight
                                  : std::min(kIndexTitleHeight, qreal(height()) / m_titles.size());
    }
    //! The centre of a title in the bar, for taps.
    QPointF titleCentre(int index) const
    {
        // The titles form one block centred in the bar. With 10 titles in a height of 300, the
        // block is 140 high and starts at 80, so title 0 is centred at 87.
        const qreal h = titleHeight();
        const qreal top = (height() - h * m_titles.size()) / 2;
        return QPointF(width() / 2.0, top + h * index + h / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(QEVAppStyle::boldSystemFont(11));
        painter.setPen(QEVAppStyle::sectionIndexColor());
        const qreal h = titleHeight();
        for (int i = 0; i < m_titles.size(); ++i) {
            const QPointF c = titleCentre(i);
            painter.drawText(QRectF(0, c.y() - h / 2, width(), h), Qt::AlignCenter, m_titles[i]);
        }
    }
    void mousePressEvent(QMouseEvent* event) override { pick(event->position().y()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            pick(event->position().y());
    }
    // Forgetting the last title lets the next press on the same one jump again.
    void mouseReleaseEvent(QMouseEvent*) override { m_lastPicked = -1; }

private:
    // A drag sends many moves over one title; m_lastPicked lets the first of them through and
    // drops the repeats. A negative index is stored too, so leaving the titles and coming back to
    // the same one jumps again.
    void pick(qreal y)
    {
        const int index = sectionIndexAt(y, height(), int(m_titles.size()), titleHeight());
        if (index >= 0 && index != m_lastPicked)
            m_table->onIndexPicked(index);
        m_lastPicked = index;
    }
    QEVTableView* m_table;
    QStringList m_titles;
    int m_lastPicked = -1;
};

QEVTableView::QEVTableView(QEVTableViewStyle style, QWidget* parent)
    : QEVScrollView(parent)
    , m_style(style)
    , m_indexBar(new IndexBar(this))
{
    m_indexBar->hide();
    if (style == QEVTableViewStyle::Plain)
        m_background = Qt::white;
    // makeHeaderFooter() dequeues title views under this identifier and uses the result without a
    // null test, so a factory has to be registered before the first layout.
    registerHeaderFooterClass(kTitleHeaderIdentifier, [](const QString& identifier) {
        return new QEVTableViewHeaderFooterView(identifier);
    });
}

QEVTableView::~QEVTableView() = default;

// A hidden table only notes that it must reload; showEvent() or the first geometry query does the
// work. Setting the data source, delegate and row height before showing therefore costs one
// reload, not three.
void QEVTableView::setDataSource(QEVTableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    m_needsReload = true;
    if (isVisible())
        ensureLoaded();
}

void QEVTableView::setDelegate(QEVTableViewDelegate* delegate)
{
    m_delegate = delegate;
    setScrollDelegate(delegate);
    m_needsReload = true;
    if (isVisible())
        ensureLoaded();
}

void QEVTableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    m_needsReload = true;
    if (isVisible())
        ensureLoaded();
}

// Only the cells now in rows are updated here. Pooled and new cells get their inset from
// m_separatorStyle when layoutVisibleContent() puts them in a row.
void QEVTableView::setSeparatorStyle(QEVTableViewSeparatorStyle style)
{
    m_separatorStyle = style;
    for (QEVTableViewCell* cell : std::as_const(m_cells))
        cell->setSeparatorInset(style == QEVTableViewSeparatorStyle::None ? -1
                                                                          : cell->contentInset());
}

void QEVTableView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

// The table owns the view in the slot: a replaced one is deleted, so a caller who wants the footer
// back uses takeTableFooterView() instead. The reload is needed because the view's height is part
// of m_layout and is read only when that is built.
void QEVTableView::replaceEdgeView(QPointer<QWidget>& slot, QWidget* view)
{
    if (slot == view)
        return;
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    m_needsReload = true;
    if (isVisible())
        ensureLoaded();
}

void QEVTableView::setTableHeaderView(QWidget* view)
{
    replaceEdgeView(m_tableHeader, view);
}

void QEVTableView::setTableFooterView(QWidget* view)
{
    replaceEdgeView(m_tableFooter, view);
}

void QEVTableView::registerClass(const QString& identifier, CellFactory factory)
{
    m_cellFactories.insert(identifier, std::move(factory));
}

// Gives null when no cell of this identifier is pooled, leaving the caller to make one. The cell
// is reset as it leaves the pool, so a pooled cell still carries its old row's content until then.
QEVTableViewCell* QEVTableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    auto it = m_cellPool.find(identifier);
    if (it == m_cellPool.end() || it->isEmpty())
        return nullptr;
    QEVTableViewCell* cell = it->takeLast();
    cell->prepareForReuse();
    return cell;
}

// Falls back to the registered factory when the pool is empty, so null comes back only if no
// factory is registered or the factory itself gives null. The index path plays no part in the
// choice.
QEVTableViewCell* QEVTableView::dequeueReusableCellWithIdentifier(const QString& identifier,
    const QEVIndexPath&)
{
    if (QEVTableViewCell* cell = dequeueReusableCellWithIdentifier(identifier))
        return cell;
    const auto factory = m_cellFactories.value(identifier);
    return factory ? factory(identifier) : nullptr;
}

void QEVTableView::registerHeaderFooterClass(const QString& identifier,
    HeaderFooterFactory factory)
{
    m_headerFactories.insert(identifier, std::move(factory));
}

QEVTableViewHeaderFooterView* QEVTableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const QString& identifier)
{
    auto it = m_headerPool.find(identifier);
    if (it != m_headerPool.end() && !it->isEmpty()) {
        QEVTableViewHeaderFooterView* view = it->takeLast();
        view->prepareForReuse();
        return view;
    }
    const auto factory = m_headerFactories.value(identifier);
    return factory ? factory(identifier) : nullptr;
}

// isVisibleTo() is asked rather than isVisible(), so the index bar's width is already taken off
// while the table itself is still hidden.
qreal QEVTableView::contentWidth() const
{
    return width() - (m_indexBar->isVisibleTo(this) ? kIndexBarWidth : 0);
}

// Used when the delegate gives no height. A fixed height of zero or more wins, then the title
// decides. It reads m_dataSource without a test, so it may be called only when one is set, as
// measureSections() ensures.
qreal QEVTableView::defaultHeaderHeight(int section, bool footer)
{
    const qreal fixed = footer ? m_sectionFooterHeight : m_sectionHeaderHeight;
    if (fixed >= 0)
        return fixed;
    const QString title = footer ? m_dataSource->titleForFooterInSection(this, section)
                                 : m_dataSource->titleForHeaderInSection(this, section);
    if (m_style == QEVTableViewStyle::Plain)
        return title.isEmpty() ? 0 : 23;
    if (!title.isEmpty()) {
        // A note wraps within the margins rather than lose its end: as tall as its lines.
        const int width = int(contentWidth()
                              - 2 * QEVTableViewHeaderFooterView::textMargin(m_titleMargin,
                                                                             contentWidth()));
        // The rectangle is tall enough not to limit the wrapping, and at least 1 wide even before
        // the table has a width.
        const int lines = QFontMetrics(QEVTableViewHeaderFooterView::titleFont())
                              .boundingRect(QRect(0, 0, std::max(width, 1), 100000),
                                            Qt::TextWordWrap, title)
                              .height();
        // 16 is added around the text, with 38 as the least height: text 16 high gives 32 and so
        // 38, while text 48 high gives 64.
        return std::max(38, lines + 16);
    }
    return footer ? 10 : 20;
}

// The m_reloading test lets a data source or delegate query the table while it is being measured:
// the query answers from the layout built before instead of starting a nested reload.
void QEVTableView::ensureLoaded()
{
    if (m_needsReload && !m_reloading)
        reloadData();
}

// Takes all views out of their rows, measures everything anew and then lays out. Cells go to the
// pool before the layout asks for new ones, so the same widgets can serve again.
void QEVTableView::reloadData()
{
    ++m_activity.reloads;
    if (m_layingOut) {
        // Asked from a data source or delegate call inside a layout pass: run after it.
        m_needsReload = true;
        return;
    }
    m_reloading = true;
    // Cleared before the data source is asked, so that a setter called from one of its answers can
    // set it again and the request is not lost.
    m_needsReload = false;
    // A finger is down on a row: the cell it pressed is hidden or deleted below, and Qt sends
    // the release to the widget that took the press, so the table takes the mouse itself to
    // see the tap end (an answer arriving under the finger must not swallow the tap). The
    // release gives it back (QEVScrollView::handleMouse). A press that a drag or a long press
    // ended elsewhere is no finger down, and a finger down on a view over the table (the sheet a
    // long press on a row put up) is not on a row: the row pressed before may still be noted, as
    // a long press keeps its release from the table. A finger dragging the table keeps it the
    // same way: with the cell it pressed gone, Qt would send its moves and its release nowhere.
    const bool fingerOnRow = m_pressedRow.isValid() && QEVTapRule::isPressedIn(this);
    if ((fingerOnRow || isDragging()) && !QWidget::mouseGrabber())
        grabMouse();
    // Must come before m_cells is emptied, while the swiped row still has its cell.
    closeSwipe();
    const QList<QEVTableViewCell*> cells = m_cells.values();
    m_cells.clear();
    for (QEVTableViewCell* cell : cells)
        enqueueCell(cell);
    for (QWidget* view : std::as_const(m_headers))
        recycleHeaderFooter(view);
    m_headers.clear();
    for (QWidget* view : std::as_const(m_footers))
        recycleHeaderFooter(view);
    m_footers.clear();
    // The selection does not survive a reload, since the same index path may now mean another row.
    m_selected = {};

    std::vector<QEVTableLayout::Section> sections = measureSections();
    m_indexTitles = m_dataSource ? m_dataSource->sectionIndexTitlesForTableView(this)
                                 : QStringList();
    m_indexBar->setTitles(m_indexTitles);
    m_indexBar->setVisible(!m_indexTitles.isEmpty());
    m_layout.build(m_tableHeader ? m_tableHeader->height() : 0, std::move(sections),
        m_tableFooter ? m_tableFooter->height() : 0);
    // Cleared before layoutChanged(), because ensureLoaded() and layoutContent() start no reload
    // while it is set.
    m_reloading = false;
    layoutChanged();
}

// Asks for counts and heights without touching m_layout, so remeasureRows() can compare the answer
// with the old layout first. Negative counts become 0, and without a data source there are no
// sections.
std::vector<QEVTableLayout::Section> QEVTableView::measureSections()
{
    std::vector<QEVTableLayout::Section> sections;
    if (!m_dataSource)
        return sections;
    const int sectionCount = std::max(0, m_dataSource->numberOfSectionsInTableView(this));
    sections.resize(sectionCount);
    for (int s = 0; s < sectionCount; ++s) {
        QEVTableLayout::Section& section = sections[s];
        const int rows = std::max(0, m_dataSource->numberOfRowsInSection(this, s));
        section.rowHeights.resize(rows, m_rowHeight);
        if (m_delegate) {
            for (int r = 0; r < rows; ++r) {
                // A height is chosen in order: an estimate of zero or more, then the delegate's
                // height, then m_rowHeight. With an estimate of 60 the exact height is not asked
                // for here; measureRowsInView() does that when the row comes into view.
                const qreal estimate = m_delegate->estimatedHeightForRowAtIndexPath(this, {s, r});
                if (estimate >= 0) {
                    section.rowHeights[r] = estimate;
                    // The flags get their size at the first estimate; later calls change nothing.
                    // A section without estimates keeps the vector empty, which the layout reads
                    // as none estimated.
                    section.estimated.resize(rows, false);
                    section.estimated[r] = true;
                    continue;
                }
                const qreal h = m_delegate->heightForRowAtIndexPath(this, {s, r});
                if (h >= 0)
                    section.rowHeights[r] = h;
            }
        }
        // A negative answer means no opinion and brings in the default height; 0 is a real answer
        // and leaves the band out.
        const qreal header = m_delegate ? m_delegate->heightForHeaderInSection(this, s) : -1;
        const qreal footer = m_delegate ? m_delegate->heightForFooterInSection(this, s) : -1;
        section.headerHeight = header >= 0 ? header : defaultHeaderHeight(s, false);
        section.footerHeight = footer >= 0 ? footer : defaultHeaderHeight(s, true);
    }
    return sections;
}

// Takes new heights while keeping the cells and the place in view. Cells are keyed by index path,
// so this works only while sections and row counts are unchanged; otherwise it becomes a full
// reload.
void QEVTableView::remeasureRows()
{
    if (!canPatchRows()) {
        m_needsReload = true;
        ensureLoaded();
        return;
    }
    // Taken before the rebuild, because it reads the row positions of the old layout.
    const Anchor anchor = anchorOfView();
    std::vector<QEVTableLayout::Section> sections = measureSections();
    bool sameRows = int(sections.size()) == m_layout.numberOfSections();
    for (int s = 0; sameRows && s < int(sections.size()); ++s)
        sameRows = int(sections[s].rowHeights.size()) == m_layout.numberOfRows(s);
    if (!sameRows) {
        // The data source changed without telling: show what it says now.
        reloadData();
        return;
    }
    m_layout.build(m_tableHeader ? m_tableHeader->height() : 0, std::move(sections),
        m_tableFooter ? m_tableFooter->height() : 0);
    // The rows are measured where the anchor puts them, not at the old offset.
    m_measuring = true;
    restoreAnchor(anchor);
    m_measuring = false;
}

int QEVTableView::numberOfSections()
{
    ensureLoaded();
    return m_layout.numberOfSections();
}

int QEVTableView::numberOfRowsInSection(int section)
{
    ensureLoaded();
    return m_layout.numberOfRows(section);
}

// The rectangle is in content coordinates: the scroll offset is not subtracted, so it does not
// change as the table scrolls.
QRectF QEVTableView::rectForRowAtIndexPath(const QEVIndexPath& indexPath)
{
    ensureLoaded();
    const auto span = m_layout.row(indexPath);
    return QRectF(0, span.y, contentWidth(), span.height);
}

QRectF QEVTableView::rectForSection(int section)
{
    ensureLoaded();
    const auto span = m_layout.section(section);
    return QRectF(0, span.y, contentWidth(), span.height);
}

QRectF QEVTableView::rectForHeaderInSection(int section)
{
    ensureLoaded();
    const auto span = m_layout.header(section);
    return QRectF(0, span.y, contentWidth(), span.height);
}

// Expects a point in content coordinates. A position from a mouse event needs the scroll offset
// added to its y first, as mousePressEvent() does.
QEVIndexPath QEVTableView::indexPathForRowAtPoint(const QPointF& point)
{
    ensureLoaded();
    if (point.x() < 0 || point.x() >= width())
        return {};
    return m_layout.indexPathAt(point.y());
}

// Searches the rows in view only, so a cell that has gone back to the pool gives an invalid path.
QEVIndexPath QEVTableView::indexPathForCell(const QEVTableViewCell* cell) const
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        if (it.value() == cell)
            return it.key();
    }
    return {};
}

// Null for a row that is out of view, even if the row exists, since such rows have no cell.
QEVTableViewCell* QEVTableView::cellForRowAtIndexPath(const QEVIndexPath& indexPath)
{
    ensureLoaded();
    return m_cells.value(indexPath);
}

QList<QEVTableViewCell*> QEVTableView::visibleCells()
{
    ensureLoaded();
    return m_cells.values();
}

QList<QEVIndexPath> QEVTableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    return m_cells.keys();
}

// The caller must also take the cell out of m_cells, or a pooled cell would still count as a
// row's. A cell without an identifier could never be found again and is deleted, through
// deleteLater() so that a signal it is just sending can finish.
void QEVTableView::enqueueCell(QEVTableViewCell* cell)
{
    if (!cell)
        return;
    cell->hide();
    const QString identifier = cell->reuseIdentifier();
    if (identifier.isEmpty()) {
        cell->deleteLater();
        return;
    }
    m_cellPool[identifier].append(cell);
}

void QEVTableView::trimCellPool()
{
    // A pool larger than a screenful is never needed again at once.
    const qsizetype limit = std::max<qsizetype>(kMaxPooledPerIdentifier, m_cells.size());
    // The limit holds for each identifier. With 30 cells in view and a smaller constant, a pool of
    // 34 loses 4, taken from the front where the longest pooled lie; dequeuing takes from the
    // back.
    for (auto it = m_cellPool.begin(); it != m_cellPool.end(); ++it) {
        while (it->size() > limit)
            it->takeFirst()->deleteLater();
    }
}

// Only reusable views with an identifier are kept, up to the limit; others are deleted. A delegate
// that returns a plain widget must therefore make a new one for each call and not hold on to the
// old.
void QEVTableView::recycleHeaderFooter(QWidget* view)
{
    if (!view)
        return;
    view->hide();
    auto* reusable = qobject_cast<QEVTableViewHeaderFooterView*>(view);
    if (reusable && !reusable->reuseIdentifier().isEmpty()) {
        QList<QEVTableViewHeaderFooterView*>& pool = m_headerPool[reusable->reuseIdentifier()];
        if (pool.size() < kMaxPooledPerIdentifier) {
            pool.append(reusable);
            return;
        }
    }
    view->deleteLater();
}

// The delegate's view comes first, then a title from the data source, then an empty widget. The
// result is never null, and the table is its parent.
QWidget* QEVTableView::makeHeaderFooter(int section, bool footer)
{
    QWidget* view = nullptr;
    if (m_delegate)
        view = footer ? m_delegate->viewForFooterInSection(this, section)
                      : m_delegate->viewForHeaderInSection(this, section);
    if (!view && m_dataSource) {
        const QString title = footer ? m_dataSource->titleForFooterInSection(this, section)
                                     : m_dataSource->titleForHeaderInSection(this, section);
        if (!title.isEmpty()) {
            QEVTableViewHeaderFooterView* header
                = dequeueReusableHeaderFooterViewWithIdentifier(kTitleHeaderIdentifier);
            header->textLabel()->setText(title);
            header->setTextMargin(m_titleMargin);
            if (m_style == QEVTableViewStyle::Grouped)
                header->setBackgroundColor(Qt::transparent);
            view = header;
        }
    }
    if (!view)
        view = new QWidget(); // an empty band keeps the section's space
    // Changing a widget's parent hides it in Qt, so layoutHeadersFooters() shows it after setting
    // its geometry.
    view->setParent(this);
    view->raise();
    return view;
}

// Moves the views still needed from `shown` to `next`, creating what is missing. What is left in
// `shown` afterwards belongs to bands no longer in view and is recycled.
void QEVTableView::layoutHeadersFooters(qreal top, qreal bottom, bool footers)
{
    QMap<int, QWidget*>& shown = footers ? m_footers : m_headers;
    const QList<int> sections = m_layout.sectionsBetween(top, bottom);
    const qreal offsetY = contentOffset().y();
    QMap<int, QWidget*> next;
    for (int s : sections) {
        const auto span = footers ? m_layout.footer(s) : m_layout.header(s);
        if (span.height <= 0)
            continue;
        qreal y = span.y;
        if (!footers && m_style == QEVTableViewStyle::Plain) {
            const auto whole = m_layout.section(s);
            // A plain header is placed by its whole section, so it can show even when its own band
            // has scrolled off. Pulled down to an offset of -40, the position is computed for 0,
            // and subtracting the offset below then moves the header down 40 along with the rows.
            y = floatingHeaderY(whole.y, whole.bottom(), span.height, std::max(offsetY, 0.0));
        } else if (span.bottom() <= top || span.y >= bottom) {
            continue;
        }
        QWidget* view = shown.take(s);
        if (!view)
            view = makeHeaderFooter(s, footers);
        view->setGeometry(0, qRound(y - offsetY), int(contentWidth()), qRound(span.height));
        view->show();
        next.insert(s, view);
    }
    for (QWidget* view : std::as_const(shown))
        recycleHeaderFooter(view);
    shown = next;
}

// Notes what the user is looking at, so that restoreAnchor() can find it again after heights
// change. With the first row in view starting at 480 and the offset at 500, the gap is -20. A
// table scrolled to within half a unit of its end is noted as being there.
QEVTableView::Anchor QEVTableView::anchorOfView() const
{
    const qreal offsetY = contentOffset().y();
    Anchor anchor;
    anchor.atEnd = maxOffsetY() > minOffsetY() && offsetY >= maxOffsetY() - 0.5;
    const QList<QEVIndexPath> rows = m_layout.rowsBetween(offsetY, offsetY + std::max(1, height()));
    if (!rows.isEmpty()) {
        anchor.row = rows.first();
        anchor.gap = m_layout.row(anchor.row).y - offsetY;
    }
    return anchor;
}

// Needs m_layout to hold the new heights already. If the anchor row has moved from 480 to 530 with
// a gap of -20, the offset becomes 550 and the row stays where it was on screen. At the end, the
// end wins over the row.
void QEVTableView::restoreAnchor(const Anchor& anchor)
{
    setContentSize(QSizeF(contentWidth(), m_layout.contentHeight()));
    qreal y = contentOffset().y();
    if (anchor.atEnd)
        y = maxOffsetY();
    else if (anchor.row.isValid() && anchor.row.row < m_layout.numberOfRows(anchor.row.section))
        y = m_layout.row(anchor.row).y - anchor.gap;
    // During a drag the offset may lie beyond the limits under the finger, and clamping it would
    // make the content jump.
    if (!isDragging())
        y = std::clamp(y, minOffsetY(), maxOffsetY());
    if (y != contentOffset().y())
        setContentOffset(QPointF(0, y));
}

// Replaces estimates with measured heights before any cell is placed. m_measuring makes
// layoutContent() return at once, so the offset changes made here do not start a layout on
// half-measured rows. Should 32 passes not be enough, the rows left keep their estimates until a
// later layout pass.
void QEVTableView::measureRowsInView()
{
    if (!m_layout.hasEstimatedRows() || !m_delegate)
        return;
    m_measuring = true;
    // Each pass measures at least one row; what is measured can bring further rows into view.
    for (int pass = 0; pass < 32; ++pass) {
        // Read anew in each pass, because restoreAnchor() may have moved the offset.
        const qreal top = contentOffset().y();
        const QList<QEVIndexPath> rows = m_layout.estimatedRowsBetween(top, top + height());
        if (rows.isEmpty())
            break;
        const Anchor anchor = anchorOfView();
        for (const QEVIndexPath& path : rows)
            m_layout.setRowHeight(path, rowHeightFor(path));
        restoreAnchor(anchor);
    }
    m_measuring = false;
}

// A layout marked stale is not drawn: the reload goes first.
void QEVTableView::layoutContent()
{
    if (m_measuring)
        return;
    ++m_activity.layouts;
    if (m_needsReload) {
        if (!m_reloading)
            reloadData();
        return;
    }
    // While this is set, reloadData() only marks the need. Run at once from a data source call, it
    // would empty m_cells under the loops of the pass; it runs below instead, when they are done.
    m_layingOut = true;
    measureRowsInView();
    layoutVisibleContent();
    m_layingOut = false;
    if (m_needsReload)
        reloadData();
}

void QEVTableView::layoutVisibleContent()
{
    const qreal offsetY = contentOffset().y();
    const qreal top = offsetY;
    const qreal bottom = offsetY + height();
    const int w = int(contentWidth());

    const QList<QEVIndexPath> rows = m_layout.rowsBetween(top, bottom);
    // Cells of rows that scrolled away go back to the pool first, so the new rows reuse them.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (!rows.contains(it.key())) {
            // An open swipe belongs to the cell in this row and must close before that cell can
            // serve another one.
            if (m_swipeRow == it.key())
                closeSwipe();
            enqueueCell(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    for (const QEVIndexPath& path : rows) {
        QEVTableViewCell* cell = m_cells.value(path);
        const auto span = m_layout.row(path);
        if (!cell) {
            cell = m_dataSource ? m_dataSource->cellForRowAtIndexPath(this, path) : nullptr;
            if (!cell)
                cell = new QEVTableViewCell(); // a missing cell shows as an empty row
            if (cell->parentWidget() != this)
                cell->setParent(this);
            // A reused cell passes here again each time it gets a row. Without the unique
            // connection, one tap on delete would call the slot once for every reuse.
            connect(cell, &QEVTableViewCell::deleteTapped, this,
                &QEVTableView::onCellDeleteTapped, Qt::UniqueConnection);
            cell->setSeparatorInset(m_separatorStyle == QEVTableViewSeparatorStyle::None
                                        ? -1
                                        : cell->contentInset());
            // Set for each cell put in a row, as a reused one may still show the state of its
            // former row, and a selected row gets a new cell when it scrolls back in.
            cell->setSelected(path == m_selected);
            cell->setGeometry(0, qRound(span.y - offsetY), w, qRound(span.height));
            // Puts the cell under the headers, which must cover the rows when they float.
            cell->lower();
            // Entered before the delegate is told, so that indexPathForCell() and
            // cellForRowAtIndexPath() already find the cell from within willDisplayCell().
            m_cells.insert(path, cell);
            if (m_delegate)
                m_delegate->willDisplayCell(this, cell, path);
            cell->show();
        } else {
            cell->setGeometry(0, qRound(span.y - offsetY), w, qRound(span.height));
        }
    }
    // Trimmed only after the rows have their cells; earlier, a reload would delete cells that this
    // pass is about to reuse.
    trimCellPool();
    layoutHeadersFooters(top, bottom, false);
    layoutHeadersFooters(top, bottom, true);

    if (m_tableHeader)
        m_tableHeader->setGeometry(0, qRound(-offsetY), w, m_tableHeader->height());
    if (m_tableFooter) {
        const auto span = m_layout.tableFooter();
        m_tableFooter->setGeometry(0, qRound(span.y - offsetY), w, m_tableFooter->height());
    }
    if (m_refreshControl && m_refreshControl->parentWidget() == this) {
        // The control sits directly above the content. At offset 0 its bottom edge meets the
        // table's top; at offset -30 it shows by 30, and the pull distance passed is 30.
        m_refreshControl->setGeometry(0, qRound(-QEVRefreshControl::kHeight - offsetY), w,
            QEVRefreshControl::kHeight);
        m_refreshControl->setPullDistance(-offsetY);
    }
    if (m_indexBar->isVisibleTo(this)) {
        m_indexBar->setGeometry(width() - kIndexBarWidth, 0, kIndexBarWidth, height());
        // Headers raised in this pass would otherwise lie over the bar.
        m_indexBar->raise();
    }
}

void QEVTableView::scrollToRowAtIndexPath(const QEVIndexPath& indexPath,
    QEVTableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    const auto span = m_layout.row(indexPath);
    // Zero height alone does not end the call, since an existing row may have no height; the row
    // must also be past its section's count.
    if (span.height <= 0 && m_layout.numberOfRows(indexPath.section) <= indexPath.row)
        return;
    // A plain table's floating header covers the top of its section.
    const qreal headerCover = m_style == QEVTableViewStyle::Plain
        ? m_layout.header(indexPath.section).height
        : 0;
    const qreal viewHeight = height();
    qreal y = contentOffset().y();
    // None moves only as far as needed. For a row at 1000, 44 high, under a 23 high header in a
    // view of 500: from offset 990 it goes to 977, from 500 to 544, and from 600 it stays.
    switch (position) {
    case QEVTableViewScrollPosition::Top:
        y = span.y - headerCover;
        break;
    case QEVTableViewScrollPosition::Middle:
        y = span.y + span.height / 2 - viewHeight / 2;
        break;
    case QEVTableViewScrollPosition::Bottom:
        y = span.bottom() - viewHeight;
        break;
    case QEVTableViewScrollPosition::None:
        if (span.y - headerCover < y)
            y = span.y - headerCover;
        else if (span.bottom() > y + viewHeight)
            y = span.bottom() - viewHeight;
        break;
    }
    setContentOffset(QPointF(0, std::clamp(y, minOffsetY(), maxOffsetY())), animated);
}

// Goes to the top of the section, header included. A section out of range is ignored, which also
// covers an index title the data source maps to no section.
void QEVTableView::scrollToSection(int section, bool animated)
{
    ensureLoaded();
    if (section < 0 || section >= m_layout.numberOfSections())
        return;
    const qreal y = m_layout.section(section).y;
    setContentOffset(QPointF(0, std::clamp(y, minOffsetY(), maxOffsetY())), animated);
}

// At most one row is selected, so the old one is cleared first. The delegate is not told; only a
// tap in mouseReleaseEvent() does that. A row out of view is just remembered, and its cell is
// marked when it appears.
void QEVTableView::selectRowAtIndexPath(const QEVIndexPath& indexPath, bool animated,
    QEVTableViewScrollPosition position)
{
    ensureLoaded();
    if (m_selected.isValid() && m_selected != indexPath) {
        if (QEVTableViewCell* old = m_cells.value(m_selected))
            old->setSelected(false, animated);
    }
    m_selected = indexPath;
    if (QEVTableViewCell* cell = m_cells.value(indexPath))
        cell->setSelected(true, animated);
    if (position != QEVTableViewScrollPosition::None)
        scrollToRowAtIndexPath(indexPath, position, animated);
}

void QEVTableView::deselectRowAtIndexPath(const QEVIndexPath& indexPath, bool animated)
{
    if (QEVTableViewCell* cell = m_cells.value(indexPath))
        cell->setSelected(false, animated);
    if (m_selected == indexPath)
        m_selected = {};
}

void QEVTableView::setEditing(bool editing, bool)
{
    m_editing = editing;
    if (!editing)
        closeSwipe();
}

// The table deletes the control it replaces, unless that has since been given another parent;
// takeRefreshControl() hands it back alive.
void QEVTableView::setRefreshControl(QEVRefreshControl* control)
{
    if (m_refreshControl == control)
        return;
    if (m_refreshControl && m_refreshControl->parentWidget() == this) {
        disconnect(m_refreshControl, nullptr, this, nullptr);
        m_refreshControl->hide();
        m_refreshControl->setParent(nullptr);
        m_refreshControl->deleteLater();
    }
    m_refreshControl = control;
    if (control) {
        control->setParent(this);
        control->lower();
        control->show();
        connect(control, &QEVRefreshControl::refreshingChanged, this,
            &QEVTableView::updateRefreshInset);
    }
    // The new control may already be refreshing, so the inset is worked out at once rather than at
    // its next signal.
    updateRefreshInset();
    layoutContent();
}

// The caller gets a hidden control without a parent and must own it from then on. The member is
// cleared before updateRefreshInset(), so a control taken while refreshing leaves no inset behind.
QEVRefreshControl* QEVTableView::takeRefreshControl()
{
    QEVRefreshControl* control = refreshControl();
    if (!control)
        return nullptr;
    disconnect(control, nullptr, this, nullptr);
    control->hide();
    control->setParent(nullptr);
    m_refreshControl = nullptr;
    updateRefreshInset();
    layoutContent();
    return control;
}

// Gives the footer to the caller, hidden and without a parent, where setTableFooterView() with
// null would delete it. The reload takes its height out of the layout.
QWidget* QEVTableView::takeTableFooterView()
{
    QWidget* footer = m_tableFooter;
    if (!footer)
        return nullptr;
    footer->hide();
    footer->setParent(nullptr);
    m_tableFooter = nullptr;
    m_needsReload = true;
    if (isVisible())
        ensureLoaded();
    return footer;
}

QEVRefreshControl* QEVTableView::refreshControl() const
{
    return m_refreshControl && m_refreshControl->parentWidget() == this ? m_refreshControl.data()
                                                                         : nullptr;
}

// While refreshing, a top inset of the control's height makes room for it above the rows. Any
// other top inset is overwritten; the other three sides are kept. Under a finger the table does
// not settle, as the drag decides the offset.
void QEVTableView::updateRefreshInset()
{
    QMarginsF inset = contentInset();
    const bool refreshing = refreshControl() && m_refreshControl->isRefreshing();
    inset.setTop(refreshing ? QEVRefreshControl::kHeight : 0);
    setContentInset(inset);
    if (!isDragging())
        settle();
}

QWidget* QEVTableView::sectionIndexBar() const
{
    return m_indexBar->isVisibleTo(this) ? m_indexBar : nullptr;
}

void QEVTableView::onIndexPicked(int index)
{
    if (!m_dataSource || index < 0 || index >= m_indexTitles.size())
        return;
    const int section = m_dataSource->sectionForSectionIndexTitle(this, m_indexTitles.at(index),
        index);
    scrollToSection(section, false);
}

// A drag that starts on the index bar picks sections and must not scroll the table as well.
bool QEVTableView::acceptsDragFrom(QWidget* receiver, const QPointF&)
{
    return receiver != m_indexBar;
}

// Another button leaves the pressed row invalid, so its release selects nothing.
void QEVTableView::mousePressEvent(QMouseEvent* event)
{
    m_pressedRow = {};
    if (event->button() == Qt::LeftButton)
        m_pressedRow = m_layout.indexPathAt(event->position().y() + contentOffset().y());
    event->accept();
}

// A tap counts only if it ends on the row where it began, left of the index bar and with no swipe
// open.
void QEVTableView::mouseReleaseEvent(QMouseEvent* event)
{
    const QEVIndexPath pressed = m_pressedRow;
    // Cleared before the delegate is called: a reload from didSelectRowAtIndexPath() would
    // otherwise take the row as still pressed and might grab the mouse for a release that has
    // already come.
    m_pressedRow = {};
    if (!pressed.isValid() || !m_allowsSelection || m_swipeRow.isValid()
        || !QEVTapRule::pressIsTap())
        return;
    const QPointF pos = event->position();
    if (pos.x() < 0 || pos.x() >= contentWidth())
        return;
    if (m_layout.indexPathAt(pos.y() + contentOffset().y()) != pressed)
        return;
    // Selected before the delegate is told, so the delegate may deselect the row again or reload
    // the table from its call.
    selectRowAtIndexPath(pressed, false);
    if (m_delegate)
        m_delegate->didSelectRowAtIndexPath(this, pressed);
}

void QEVTableView::paintEvent(QPaintEvent*)
{
    if (!m_background.isValid() || m_background.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
}

void QEVTableView::resizeEvent(QResizeEvent* event)
{
    if (m_needsReload) {
        ensureLoaded();
        return;
    }
    // Row heights that follow the text wrap follow the width: a table measured before it had
    // its width (or at another one) measures again, keeping its cells.
    if (event->oldSize().width() != event->size().width() && !m_reloading)
        remeasureRows();
    setContentSize(QSizeF(contentWidth(), m_layout.contentHeight()));
    QEVScrollView::resizeEvent(event);
}

// Carries out the reload that setters put off while the table was hidden.
void QEVTableView::showEvent(QShowEvent*)
{
    ensureLoaded();
}
