#pragma once

#include "ui/QEVIndexPath.h"

#include <QList>
#include <QtGlobal>

#include <vector>

//! The vertical geometry of a table: where the table header, each section's header, rows and
//! footer, and the table footer lie. Built from heights alone, so it is tested without widgets
//! and answers "which rows lie between two offsets" by binary search.
class QEVTableLayout {
public:
    struct Section {
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        std::vector<qreal> rowHeights;
        //! Rows whose height is only an estimate until they are measured; empty: none.
        std::vector<bool> estimated;
    };
    struct Span {
        qreal y = 0;
        qreal height = 0;
        qreal bottom() const { return y + height; }
    };

    void build(qreal tableHeaderHeight, std::vector<Section> sections, qreal tableFooterHeight);
    //! Puts a row of `height` at `path`; what follows moves down. False for a place outside the
    //! section (row == the row count appends).
    bool insertRow(const QEVIndexPath& path, qreal height);
    //! Gives an existing row a new height, a measured one; what follows moves by the difference.
    bool setRowHeight(const QEVIndexPath& path, qreal height);
    bool isEstimated(const QEVIndexPath& path) const;
    bool hasEstimatedRows() const { return m_estimatedRows > 0; }

    qreal contentHeight() const { return m_contentHeight; }
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRows(int section) const;
    Span tableHeader() const { return {0, m_tableHeaderHeight}; }
    Span tableFooter() const { return {m_contentHeight - m_tableFooterHeight, m_tableFooterHeight}; }
    //! Header top to footer bottom.
    Span section(int section) const;
    Span header(int section) const;
    Span footer(int section) const;
    Span row(const QEVIndexPath& path) const;

    //! The row covering y, or an invalid path.
    QEVIndexPath indexPathAt(qreal y) const;
    //! Rows that intersect [top, bottom), in order.
    QList<QEVIndexPath> rowsBetween(qreal top, qreal bottom) const;
    //! Rows with estimated heights that intersect [top, bottom] (also those of no height there),
    //! in order.
    QList<QEVIndexPath> estimatedRowsBetween(qreal top, qreal bottom) const;
    //! Sections that intersect [top, bottom), in order.
    QList<int> sectionsBetween(qreal top, qreal bottom) const;

private:
    struct Placed {
        qreal top = 0;
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        std::vector<qreal> rowTops; // one more than rows: the last is the rows' end
        std::vector<bool> estimated; // empty while no row of the section is estimated
    };
    int sectionAt(qreal y) const;
    //! Moves every row boundary of `section` from `firstBoundary` on, and everything after the
    //! section, by dy.
    void shiftFrom(int section, size_t firstBoundary, qreal dy);
    std::vector<Placed> m_sections;
    qreal m_tableHeaderHeight = 0;
    qreal m_tableFooterHeight = 0;
    qreal m_contentHeight = 0;
    qsizetype m_estimatedRows = 0;
};
