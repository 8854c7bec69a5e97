#include "ui/QEVRefreshControl.h"

#include <QPainter>
#include <QTimer>

QEVRefreshControl::QEVRefreshControl(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this]() {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void QEVRefreshControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_timer->start();
    update();
    Q_EMIT refreshingChanged(true);
}

void QEVRefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    m_timer->stop();
    update();
    Q_EMIT refreshingChanged(false);
}

void QEVRefreshControl::setPullDistance(qreal distance)
{
    m_pull = std::max<qreal>(0, distance);
    update();
}

void QEVRefreshControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal shown = m_refreshing ? 1.0 : std::min<qreal>(1.0, m_pull / kTriggerDistance);
    if (shown <= 0)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const int spokes = m_refreshing ? 12 : int(12 * shown);
    for (int i = 0; i < spokes; ++i) {
        const int age = m_refreshing ? (m_step - i + 12) % 12 : 0;
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 128, 128, 255 - age * 18));
        painter.drawRoundedRect(QRectF(-1.5, -13, 3, 7), 1.5, 1.5);
        painter.restore();
    }
}
