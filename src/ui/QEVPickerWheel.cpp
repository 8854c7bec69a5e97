#include "ui/QEVPickerWheel.h"

#include "ui/QEVAppStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A finger that moves less than this is tapping, not dragging.
constexpr qreal kDragSlop = 6;

} // namespace

QEVPickerWheel::QEVPickerWheel(int count, std::function<QString(int row)> title, QWidget* parent)
    : QWidget(parent)
    , m_count(std::max(1, count))
    , m_title(std::move(title))
    , m_last(m_count - 1)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

int QEVPickerWheel::clampedRow(int row) const
{
    return std::clamp(row, m_first, m_last);
}

void QEVPickerWheel::setCurrentRow(int row)
{
    m_current = clampedRow(row);
    m_offset = m_current;
    update();
}

void QEVPickerWheel::setAllowedRows(int first, int last)
{
    m_first = std::clamp(first, 0, m_count - 1);
    m_last = std::clamp(last, m_first, m_count - 1);
    setCurrentRow(m_current);
}

QRect QEVPickerWheel::rowRect(int row) const
{
    const qreal middle = height() / 2.0;
    const int top = int(std::lround(middle + (row - m_offset - 0.5) * kRowHeight));
    return QRect(0, top, width(), kRowHeight);
}

void QEVPickerWheel::settle(int row)
{
    const int settled = clampedRow(row);
    m_dragging = false;
    m_current = settled;
    m_offset = settled;
    update();
    Q_EMIT rowPicked(settled);
}

void QEVPickerWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int visible = height() / kRowHeight / 2 + 2;
    const int nearest = int(std::lround(m_offset));
    for (int row = std::max(0, nearest - visible); row <= std::min(m_count - 1, nearest + visible);
         ++row) {
        const qreal distance = std::abs(row - m_offset);
        const bool chosen = distance < 0.5;
        // Rows that may be chosen are black and those that may not a pale grey, as on a phone's
        // picker: the difference must show at a glance, before the column turns back.
        const bool allowed = row >= m_first && row <= m_last;
        QColor color = allowed ? QColor(0, 0, 0) : QColor(199, 199, 204);
        // Rows fade toward the column's ends, as on a turning drum.
        color.setAlphaF(std::max(allowed ? 0.3 : 0.6, 1.0 - distance * 0.2));
        painter.setPen(color);
        painter.setFont(QEVAppStyle::systemFont(chosen ? 22 : 19));
        painter.drawText(rowRect(row), Qt::AlignCenter, m_title ? m_title(row) : QString());
    }
}

void QEVPickerWheel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_dragging = false;
    m_pressY = event->position().y();
    m_pressOffset = m_offset;
    event->accept();
}

void QEVPickerWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const qreal dy = event->position().y() - m_pressY;
    if (!m_dragging && std::abs(dy) < kDragSlop)
        return;
    m_dragging = true;
    // Dragging up brings the later rows to the middle.
    m_offset = std::clamp(m_pressOffset - dy / kRowHeight, -0.5, m_count - 0.5);
    update();
}

void QEVPickerWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (m_dragging) {
        settle(int(std::lround(m_offset)));
        return;
    }
    // A tap on a row above or below the middle turns the column to it.
    const qreal rows = (event->position().y() - height() / 2.0) / kRowHeight;
    settle(m_current + int(std::lround(rows)));
}

void QEVPickerWheel::wheelEvent(QWheelEvent* event)
{
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / 120;
    if (steps == 0)
        return;
    m_wheelDelta -= steps * 120;
    settle(m_current - steps);
    event->accept();
}
