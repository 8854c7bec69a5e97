/*
 * Turns header, row and footer heights into absolute positions and answers which rows or sections
 * lie at a given place. build() must come first; it stores for each section a sorted list of row
 * boundaries, one more than it has rows. Lookups search these lists by bisection, while
 * insertRow() and setRowHeight() change one row and let shiftFrom() move all that follows. Rows
 * may carry an estimated height, and setRowHeight() clears that mark once the real height is
 * given.
 */
#include "ui/QEVTableLayout.h"

#include <algorithm>

void QEVTableLayout::build(qreal tableHeaderHeight, std::vector<Section> sections,
    qreal tableFooterHeight)
{
    m_tableHeaderHeight = std::max<qreal>(0, tableHeaderHeight);
    m_tableFooterHeight = std::max<qreal>(0, tableFooterHeight);
    m_sections.clear();
    m_sections.reserve(sections.size());
    m_estimatedRows = 0;
    qreal y = m_tableHeaderHeight;
    for (Section& s : sections) {
        Placed placed;
        placed.top = y;
        placed.headerHeight = std::max<qreal>(0, s.headerHeight);
        placed.footerHeight = std::max<qreal>(0, s.footerHeight);
        y += placed.headerHeight;
        placed.rowTops.reserve(s.rowHeights.size() + 1);
        for (qreal h : s.rowHeights) {
            // With a table header of 10, a section header of 20, rows of 30, 0 and 40 and a footer
            // of 5, the boundaries are 30, 60, 60 and 100, and the next section starts at 105.
            // Negative heights count as 0.
            placed.rowTops.push_back(y);
            y += std::max<qreal>(0, h);
        }
        // The closing boundary gives the last row its end, and keeps the list non-empty in a
        // section without rows.
        placed.rowTops.push_back(y);
        const auto estimates = std::count(s.estimated.begin(), s.estimated.end(), true);
        if (estimates > 0) {
            // Sections without estimates keep an empty list, which the other methods read as no
            // estimated rows. A list shorter than the rows is filled up with false.
            placed.estimated = std::move(s.estimated);
            placed.estimated.resize(s.rowHeights.size(), false);
            m_estimatedRows += estimates;
        }
        y += placed.footerHeight;
        m_sections.push_back(std::move(placed));
    }
    m_contentHeight = y + m_tableFooterHeight;
}

bool QEVTableLayout::insertRow(const QEVIndexPath& path, qreal height)
{
    // A row equal to the count is allowed and appends.
    if (path.section < 0 || path.section >= int(m_sections.size()) || path.row < 0
        || path.row > numberOfRows(path.section))
        return false;
    const qreal h = std::max<qreal>(0, height);
    std::vector<qreal>& tops = m_sections[path.section].rowTops;
    // The new row first gets no height, as its top is doubled; the shift then opens it. Inserting
    // 15 at row 1 of 30, 60, 100 gives 30, 60, 60, 100 and then 30, 60, 75, 115.
    tops.insert(tops.begin() + path.row, tops[path.row]);
    std::vector<bool>& estimated = m_sections[path.section].estimated;
    // The flags must stay aligned with the rows, and an inserted height counts as real.
    if (!estimated.empty())
        estimated.insert(estimated.begin() + path.row, false);
    shiftFrom(path.section, size_t(path.row) + 1, h);
    return true;
}

bool QEVTableLayout::setRowHeight(const QEVIndexPath& path, qreal height)
{
    // A section out of range is refused here too, since numberOfRows() gives 0 for it.
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return false;
    std::vector<bool>& estimated = m_sections[path.section].estimated;
    // Clearing the flag only once keeps the total right when the same row is measured again.
    if (!estimated.empty() && estimated[path.row]) {
        estimated[path.row] = false;
        --m_estimatedRows;
    }
    const std::vector<qreal>& tops = m_sections[path.section].rowTops;
    // Only the difference moves what follows: boundaries 30, 60, 100 with row 0 set to 45 become
    // 30, 75, 115. A shrinking row gives a negative shift.
    const qreal dy = std::max<qreal>(0, height) - (tops[path.row + 1] - tops[path.row]);
    if (dy != 0)
        shiftFrom(path.section, size_t(path.row) + 1, dy);
    return true;
}

bool QEVTableLayout::isEstimated(const QEVIndexPath& path) const
{
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return false;
    const std::vector<bool>& estimated = m_sections[path.section].estimated;
    return !estimated.empty() && estimated[path.row];
}

QList<QEVIndexPath> QEVTableLayout::estimatedRowsBetween(qreal top, qreal bottom) const
{
    QList<QEVIndexPath> rows;
    // The total lets a fully measured table return without a search. Equal top and bottom are
    // accepted here, unlike in rowsBetween().
    if (m_estimatedRows == 0 || bottom < top)
        return rows;
    for (int s = std::max(0, sectionAt(top)); s < int(m_sections.size()); ++s) {
        const Placed& placed = m_sections[s];
        if (placed.top > bottom)
            break;
        if (placed.estimated.empty())
            continue;
        const int count = int(placed.rowTops.size()) - 1;
        // lower_bound also finds a row that ends exactly at top: with boundaries 30, 60, 100 and
        // top 60 the scan starts at row 0, where rowsBetween() would start at row 1.
        auto first = std::lower_bound(placed.rowTops.begin(), placed.rowTops.end(), top);
        // The row that ends at or after top starts at the boundary before it.
        int row = std::max(0, int(first - placed.rowTops.begin()) - 1);
        for (; row < count && placed.rowTops[row] <= bottom; ++row) {
            if (placed.estimated[row] && placed.rowTops[row + 1] >= top)
                rows.append({s, row});
        }
    }
    return rows;
}

// Moves the boundaries from firstBoundary on, all later sections and the content height by dy. The
// section's own top stays, as the change lies below it. Callers check the section first, and the
// cost grows with the number of rows that follow.
void QEVTableLayout::shiftFrom(int section, size_t firstBoundary, qreal dy)
{
    std::vector<qreal>& tops = m_sections[section].rowTops;
    for (size_t i = firstBoundary; i < tops.size(); ++i)
        tops[i] += dy;
    for (size_t s = size_t(section) + 1; s < m_sections.size(); ++s) {
        m_sections[s].top += dy;
        for (qreal& top : m_sections[s].rowTops)
            top += dy;
    }
    m_contentHeight += dy;
}

int QEVTableLayout::numberOfRows(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[section].rowTops.size()) - 1;
}

QEVTableLayout::Span QEVTableLayout::section(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Placed& s = m_sections[section];
    // Without rows, back() is the boundary right below the header, so the height is header plus
    // footer.
    return {s.top, s.rowTops.back() + s.footerHeight - s.top};
}

QEVTableLayout::Span QEVTableLayout::header(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    return {m_sections[section].top, m_sections[section].headerHeight};
}

QEVTableLayout::Span QEVTableLayout::footer(int section) const
{
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Placed& s = m_sections[section];
    return {s.rowTops.back(), s.footerHeight};
}

QEVTableLayout::Span QEVTableLayout::row(const QEVIndexPath& path) const
{
    if (path.row < 0 || path.row >= numberOfRows(path.section))
        return {};
    const Placed& s = m_sections[path.section];
    return {s.rowTops[path.row], s.rowTops[path.row + 1] - s.rowTops[path.row]};
}

int QEVTableLayout::sectionAt(qreal y) const
{
    // The last section whose top is at or above y.
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), y,
        [](qreal value, const Placed& s) { return value < s.top; });
    // A y above the first section, such as inside the table header, gives section 0; -1 means
    // there are no sections. A y past the end gives the last section, so callers still have to
    // check the extent.
    if (it == m_sections.begin())
        return m_sections.empty() ? -1 : 0;
    return int(it - m_sections.begin()) - 1;
}

QEVIndexPath QEVTableLayout::indexPathAt(qreal y) const
{
    const int s = sectionAt(y);
    if (s < 0)
        return {};
    const Placed& placed = m_sections[s];
    // Headers and footers belong to no row. A row owns its top edge but not its bottom one.
    if (y < placed.rowTops.front() || y >= placed.rowTops.back())
        return {};
    // Taking the last boundary at or above y skips empty rows: for 30, 60, 60, 100 and y 60 the
    // result is row 2, not the empty row 1.
    auto it = std::upper_bound(placed.rowTops.begin(), placed.rowTops.end(), y);
    const int row = int(it - placed.rowTops.begin()) - 1;
    if (row < 0 || row >= int(placed.rowTops.size()) - 1)
        return {};
    // Rows of zero height cover nothing.
    if (placed.rowTops[row + 1] <= y)
        return {};
    return {s, row};
}

QList<QEVIndexPath> QEVTableLayout::rowsBetween(qreal top, qreal bottom) const
{
    QList<QEVIndexPath> rows;
    if (bottom <= top || m_sections.empty())
        return rows;
    for (int s = std::max(0, sectionAt(top)); s < int(m_sections.size()); ++s) {
        const Placed& placed = m_sections[s];
        if (placed.top >= bottom)
            break;
        const int count = int(placed.rowTops.size()) - 1;
        // Starts at the row that holds top, or at row 0 when top lies above the rows.
        auto first = std::upper_bound(placed.rowTops.begin(), placed.rowTops.end(), top);
        int row = std::max(0, int(first - placed.rowTops.begin()) - 1);
        for (; row < count; ++row) {
            const qreal rowTop = placed.rowTops[row];
            const qreal rowBottom = placed.rowTops[row + 1];
            if (rowTop >= bottom)
                break;
            // Rows that only touch the range are left out, and so are rows without height. For 30,
            // 60, 100 the range 60 to 100 gives row 1 alone.
            if (rowBottom > top && rowBottom > rowTop)
                rows.append({s, row});
        }
    }
    return rows;
}

QList<int> QEVTableLayout::sectionsBetween(qreal top, qreal bottom) const
{
    QList<int> list;
    if (bottom <= top || m_sections.empty())
        return list;
    for (int s = std::max(0, sectionAt(top)); s < int(m_sections.size()); ++s) {
        const Span span = section(s);
        if (span.y >= bottom)
            break;
        // A section without height cannot overlap the range, so its position alone decides.
        if (span.bottom() > top || (span.height == 0 && span.y >= top))
            list.append(s);
    }
    return list;
}
