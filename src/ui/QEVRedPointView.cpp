/*
 * Paints a round badge that starts hidden and lets mouse events through to whatever lies under it.
 */
#include "ui/QEVRedPointView.h"

#include "ui/QEVAppStyle.h"

#include <QPainter>

QEVRedPointView::QEVRedPointView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kDotSize, kDotSize);
    hide();
}

QEVRedPointView* QEVRedPointView::autoLayoutRedPointView(QWidget* parent)
{
    return new QEVRedPointView(parent);
}

QEVRedPointView* QEVRedPointView::initForTabBar(QWidget* parent)
{
    auto* view = new QEVRedPointView(parent);
    view->m_forTabBar = true;
    // Fixed, so no layout can stretch it.
    view->setFixedSize(kDotSize, kDotSize);
    return view;
}

void QEVRedPointView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QEVAppStyle::badgeColor());
    // The dot keeps its size and sits in the middle of a larger view: in one of 30 × 20 it starts
    // at (10, 5).
    const QRectF dot(QRectF(rect()).center() - QPointF(kDotSize / 2.0, kDotSize / 2.0),
        QSizeF(kDotSize, kDotSize));
    painter.drawEllipse(dot);
}
