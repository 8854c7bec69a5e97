/*
 * Draws a spinner of fading spokes and turns it with a timer. Each tick advances m_step and asks
 * for a repaint, which hands the step to paintSpinner. The timer runs only while the widget is
 * both animating and visible, so m_animating remembers the wish across hiding and showing.
 */
#include "ui/QEVActivityIndicator.h"

#include <QPainter>
#include <QTimer>

void paintSpinner(QPainter& painter, const QPointF& centre, int step, const QColor& color,
    const QRectF& spoke, int spokes)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = spoke.width() / 2;
    for (int i = 0; i < spokes; ++i) {
        // How many steps ago spoke i was the brightest; adding 12 keeps the remainder from going
        // negative. At step 0, spoke 11 has age 1 and alpha 237 of 255 for an opaque colour, and
        // the oldest, age 11, has 57.
        const int age = (step - i + 12) % 12;
        QColor shade = color;
        shade.setAlpha(color.alpha() * (255 - age * 18) / 255);
        painter.save();
        painter.translate(centre);
        // Spokes stay 30 degrees apart whatever their number, so fewer than 12 fill only part of
        // the circle.
        painter.rotate(i * 30.0);
        painter.setBrush(shade);
        painter.drawRoundedRect(spoke, radius, radius);
        painter.restore();
    }
    painter.restore();
}

QEVActivityIndicator::QEVActivityIndicator(int size, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_timer(new QTimer(this))
{
    resize(size, size);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this]() {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void QEVActivityIndicator::startAnimating()
{
    m_animating = true;
    if (isVisible())
        m_timer->start();
}

void QEVActivityIndicator::stopAnimating()
{
    m_animating = false;
    m_timer->stop();
}

void QEVActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_animating)
        m_timer->start();
}

void QEVActivityIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void QEVActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal r = width() / 2.0;
    // The spoke is given relative to the centre, pointing up: at width 40 it is 4 wide and runs
    // from 20 to 10 above it.
    paintSpinner(painter, QPointF(r, height() / 2.0), m_step, m_color,
        QRectF(-r * 0.1, -r, r * 0.2, r * 0.5));
}
