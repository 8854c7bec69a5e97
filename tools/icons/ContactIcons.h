// The profile's pictures: the action row's chat, home-page and call marks with their divider and
// pressed background, the remark pencil and the public account's message mark. Included by
// main.cpp after its drawing helpers (save, pen).
#pragma once

#include <QPainterPath>

namespace {

// Draws the profile's small pictures with QPainter, one function per picture, each in coordinates
// that fit the size its save call gives. saveContactIcons is the entry point: it hands every
// drawing with a name, a size and a colour to save and combines the results. Most drawings stroke
// in the colour they are given, while the divider and the pressed background ignore it and fill
// with fixed greys. A drawing and its size must be changed together, because the coordinates are
// absolute.
void contactChat(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 1.8));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(2, 3, 20, 14), 4, 4);
    bubble.moveTo(7, 17);
    bubble.lineTo(5, 22);
    bubble.lineTo(12, 17);
    // simplified() merges bubble and tail into one outline. Without it the stroke would also run
    // along the bubble's bottom edge, across the tail's mouth from x 7 to 12.
    p.drawPath(bubble.simplified());
    // Set only after the outline is drawn, so the fill goes to the dots and does not flood the
    // bubble. Their centres are x 7, 12 and 17, the middle one on the bubble's centre (12, 10).
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(7 + 5 * i, 10), 1.3, 1.3);
}

void contactHome(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 1.8));
    p.drawPolyline(QPolygonF({QPointF(2, 12), QPointF(12, 3), QPointF(22, 12)}));
    p.drawPolyline(QPolygonF({QPointF(5, 10), QPointF(5, 21), QPointF(19, 21), QPointF(19, 10)}));
    p.drawRect(QRectF(10, 14, 4, 7));
}

void contactCall(QPainter& p, const QColor& c)
{
    QPainterPath handset;
    handset.moveTo(6, 3);
    handset.lineTo(9.5, 3);
    handset.lineTo(11, 8);
    handset.lineTo(8.5, 10.5);
    handset.cubicTo(10, 14, 11, 15, 14.5, 16.5);
    handset.lineTo(17, 14);
    handset.lineTo(22, 15.5);
    handset.lineTo(22, 19);
    handset.cubicTo(22, 21, 20, 22, 18, 21.5);
    handset.cubicTo(10, 20, 5, 14, 3.5, 7);
    // Ends on the starting point (6, 3), which closes the outline without closeSubpath; move both
    // points together.
    handset.cubicTo(3, 5, 4, 3, 6, 3);
    p.setPen(pen(c, 1.6));
    p.drawPath(handset);
}

void contactDivider(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 1, 26), QColor(221, 221, 225));
}

void contactPressed(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 10, 10), QColor(229, 229, 234));
}

void pencil(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 1.8));
    QPainterPath body;
    body.moveTo(18, 6);
    body.lineTo(24, 12);
    body.lineTo(12, 24);
    body.lineTo(5, 25);
    body.lineTo(6, 18);
    body.closeSubpath();
    p.drawPath(body);
    // Parallel to the blunt end and 2.5 units in from it on each axis. Both ends lie on the
    // pencil's long sides, where x + y is 24 and 36.
    p.drawLine(QPointF(15.5, 8.5), QPointF(21.5, 14.5));
}

void profileMessage(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 1.6));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 17, 12), 3, 3);
    bubble.moveTo(5, 14.5);
    bubble.lineTo(4, 18.5);
    bubble.lineTo(10, 14.5);
    p.drawPath(bubble.simplified());
}

bool saveContactIcons(const QString& folder, QStringList& names)
{
    const QColor grey(120, 124, 136);
    const QColor blue(71, 165, 253);
    bool ok = true;
    // &= does not short-circuit, so the later pictures are still attempted after one fails, and
    // the result stays false.
    ok &= save(folder, QStringLiteral("chat"), {24, 24}, grey, contactChat, names);
    ok &= save(folder, QStringLiteral("userPage"), {24, 24}, grey, contactHome, names);
    ok &= save(folder, QStringLiteral("call"), {24, 24}, grey, contactCall, names);
    ok &= save(folder, QStringLiteral("ToolViewLine"), {1, 26}, grey, contactDivider, names);
    ok &= save(folder, QStringLiteral("contactButtonBgView"), {10, 10}, grey, contactPressed,
               names);
    ok &= save(folder, QStringLiteral("modifyAlias"), {30, 30}, grey, pencil, names);
    ok &= save(folder, QStringLiteral("modifyAliasH"), {30, 30}, blue, pencil, names);
    ok &= save(folder, QStringLiteral("Profile_msg"), {20, 20}, QColor(255, 255, 255),
               profileMessage, names);
    return ok;
}

} // namespace
