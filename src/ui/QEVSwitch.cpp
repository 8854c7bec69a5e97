/*
 * Draws a checkable button as a rounded track with a round knob; the checked state picks the
 * track's colour and the knob's side.
 */
#include "ui/QEVSwitch.h"

#include "ui/QEVAppStyle.h"

#include <QPainter>

QEVSwitch::QEVSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    resize(sizeHint());
}

void QEVSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(QColor(229, 229, 234), 1.5));
    painter.setBrush(isChecked() ? QEVAppStyle::switchOnColor() : QColor(Qt::white));
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 2;
    // At 51 by 31 the track runs from 1 to 50 and the knob is 27 wide, so it starts at 22 when on
    // and at 2 when off.
    const qreal x = isChecked() ? track.right() - knob - 1 : track.left() + 1;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}
