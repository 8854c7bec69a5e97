#pragma once

#include "ui/QEVIndexPath.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

#include <vector>

//! The flow layout of a picture grid: items of one size in rows, the spare width spread evenly
//! between the items of a row, sections stacked with their insets. Pure geometry.
class QEVGridLayout {
public:
    struct Metrics {
        QSizeF itemSize{50, 50};
        qreal minimumInteritemSpacing = 10;
        qreal minimumLineSpacing = 10;
        QMarginsF sectionInset;
    };

    void build(const Metrics& metrics, qreal width, const std::vector<int>& itemCounts);

    int columns() const { return m_columns; }
    qreal contentHeight() const { return m_contentHeight; }
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItems(int section) const;
    QRectF frameForItem(const QEVIndexPath& path) const;
    //! Items that intersect [top, bottom), in order.
    QList<QEVIndexPath> itemsBetween(qreal top, qreal bottom) const;
    QEVIndexPath indexPathAt(const QPointF& point) const;

private:
    struct Section {
        qreal top = 0;
        qreal height = 0;
        int items = 0;
    };
    Metrics m_metrics;
    int m_columns = 1;
    qreal m_spacing = 0;
    std::vector<Section> m_sections;
    qreal m_contentHeight = 0;
};
