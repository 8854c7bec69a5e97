/*
 * Fills its whole area with one colour at one opacity; each setter stores its value and schedules
 * the repaint that shows it.
 */
#include "ui/QEVWebLoadingView.h"

#include <QPainter>

QEVWebLoadingView::QEVWebLoadingView(QWidget* parent)
    : QWidget(parent)
{
    // Clicks go through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QEVWebLoadingView::setTintColor(const QColor& color)
{
    m_tintColor = color;
    update();
}

void QEVWebLoadingView::setAlpha(qreal alpha)
{
    m_alpha = qBound<qreal>(0, alpha, 1);
    update();
}

void QEVWebLoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    painter.fillRect(rect(), m_tintColor);
}
