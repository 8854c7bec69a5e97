/*
 * Draws the pull-to-refresh spinner from two inputs, the pull distance and the refreshing state.
 * While refreshing, a timer advances m_step and the pull is ignored; otherwise the pull alone
 * decides how many spokes show.
 */
#include "ui/QEVRefreshControl.h"

#include "ui/QEVActivityIndicator.h"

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
    // A repeated call returns here, so refreshingChanged is emitted only on a real change.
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
    // A pull of 30 out of 60 gives 0.5 and so 6 spokes; beyond 60 it stays at all 12.
    const qreal shown = m_refreshing ? 1.0 : std::min<qreal>(1.0, m_pull / kTriggerDistance);
    if (shown <= 0)
        return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // While pulled, the spokes appear one by one; while refreshing, they turn.
    const int spokes = m_refreshing ? 12 : int(12 * shown);
    // With no refresh running the step is held at 11, so the spokes do not turn.
    paintSpinner(painter, centre, m_refreshing ? m_step : 11, QColor(128, 128, 128),
        QRectF(-1.5, -13, 3, 7), spokes);
}
