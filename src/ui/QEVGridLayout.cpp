/*
 * Computes where equally sized items lie in a grid of stacked sections. build() settles the column
 * count, the spread spacing and each section's top and height; the queries derive item frames from
 * these on demand, so no frames are stored. After a change of width, metrics or counts, build()
 * must run again before the queries fit.
 */
#include "ui/QEVGridLayout.h"

#include <algorithm>
#include <cmath>

void QEVGridLayout::build(const Metrics& metrics, qreal width, const std::vector<int>& itemCounts)
{
    m_metrics = metrics;
    const qreal available = width - metrics.sectionInset.left() - metrics.sectionInset.right();
    const qreal itemWidth = std::max<qreal>(1, metrics.itemSize.width());
    // n items need n widths and n - 1 gaps, so one gap is added to the available width before
    // dividing. Width 320 without insets, items of 50 and gaps of 10 give 330 / 60, hence 5
    // columns.
    m_columns = std::max(1,
        int(std::floor((available + metrics.minimumInteritemSpacing)
            / (itemWidth + metrics.minimumInteritemSpacing))));
    // Those 5 columns leave 70 points for 4 gaps, 17.5 each.
    m_spacing = m_columns > 1 ? (available - m_columns * itemWidth) / (m_columns - 1) : 0;
    m_spacing = std::max(m_spacing, metrics.minimumInteritemSpacing);
    m_sections.clear();
    qreal y = 0;
    for (int count : itemCounts) {
        Section section;
        section.top = y;
        section.items = std::max(0, count);
        // Rounds up: 11 items in 5 columns make 3 rows.
        const int rows = (section.items + m_columns - 1) / m_columns;
        // An empty section still takes up its insets.
        section.height = metrics.sectionInset.top() + metrics.sectionInset.bottom();
        if (rows > 0)
            section.height += rows * metrics.itemSize.height()
                + (rows - 1) * metrics.minimumLineSpacing;
        y += section.height;
        m_sections.push_back(section);
    }
    m_contentHeight = y;
}

int QEVGridLayout::numberOfItems(int section) const
{
    return section >= 0 && section < int(m_sections.size()) ? m_sections[section].items : 0;
}

// numberOfItems() gives 0 for an unknown section, so this one test covers both indexes. With the
// numbers from build(), item 7 is row 1, column 2, at x 135 and y 60.
QRectF QEVGridLayout::frameForItem(const QEVIndexPath& path) const
{
    if (path.row < 0 || path.row >= numberOfItems(path.section))
        return {};
    const Section& section = m_sections[path.section];
    const int row = path.row / m_columns;
    const int column = path.row % m_columns;
    const qreal x = m_metrics.sectionInset.left()
        + column * (m_metrics.itemSize.width() + m_spacing);
    const qreal y = section.top + m_metrics.sectionInset.top()
        + row * (m_metrics.itemSize.height() + m_metrics.minimumLineSpacing);
    return QRectF(QPointF(x, y), m_metrics.itemSize);
}

QList<QEVIndexPath> QEVGridLayout::itemsBetween(qreal top, qreal bottom) const
{
    QList<QEVIndexPath> items;
    const qreal rowStep = m_metrics.itemSize.height() + m_metrics.minimumLineSpacing;
    for (int s = 0; s < int(m_sections.size()); ++s) {
        const Section& section = m_sections[s];
        if (section.top >= bottom)
            break;
        // Skipping empty sections also keeps rows at 1 or more, which the clamp below needs.
        if (section.top + section.height <= top || section.items == 0)
            continue;
        const qreal firstTop = section.top + m_metrics.sectionInset.top();
        const int rows = (section.items + m_columns - 1) / m_columns;
        // Jumps near the first visible row instead of walking from the top. With a row step of 60
        // and top at 115 it gives row 1, which ends at 110 and is skipped below, so row 2 comes
        // first.
        int firstRow = rowStep > 0 ? int(std::floor((top - firstTop) / rowStep)) : 0;
        firstRow = std::clamp(firstRow, 0, rows - 1);
        for (int row = firstRow; row < rows; ++row) {
            const qreal y = firstTop + row * rowStep;
            if (y >= bottom)
                break;
            if (y + m_metrics.itemSize.height() <= top)
                continue;
            for (int column = 0; column < m_columns; ++column) {
                const int item = row * m_columns + column;
                if (item >= section.items)
                    break;
                items.append({s, item});
            }
        }
    }
    return items;
}

// A band one point high narrows the search to the rows at that height. A point in a gap or an
// inset gives a default path.
QEVIndexPath QEVGridLayout::indexPathAt(const QPointF& point) const
{
    for (const QEVIndexPath& path : itemsBetween(point.y(), point.y() + 1)) {
        if (frameForItem(path).contains(point))
            return path;
    }
    return {};
}
