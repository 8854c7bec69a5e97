/*
 * Keeps the content view stretched over the whole cell and repaints when the selection is set, so
 * a subclass can paint both states.
 */
#include "ui/QEVCollectionViewCell.h"

QEVCollectionViewCell::QEVCollectionViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_reuseIdentifier(reuseIdentifier)
    , m_contentView(new QWidget(this))
{
}

void QEVCollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void QEVCollectionViewCell::resizeEvent(QResizeEvent*)
{
    m_contentView->setGeometry(rect());
}
