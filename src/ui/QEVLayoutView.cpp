/*
 * Runs the owner's layout callback when it is set, on every resize event and on request; without
 * one nothing happens.
 */
#include "ui/QEVLayoutView.h"

QEVLayoutView::QEVLayoutView(QWidget* parent)
    : QWidget(parent)
{
}

void QEVLayoutView::setLayoutSubviews(LayoutSubviews layout)
{
    m_layout = std::move(layout);
    layoutSubviews();
}

void QEVLayoutView::layoutSubviews()
{
    if (m_layout)
        m_layout(size());
}

void QEVLayoutView::resizeEvent(QResizeEvent*)
{
    layoutSubviews();
}
