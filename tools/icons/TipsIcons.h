// The daily-performance pictures: a red flower for praise, a green leaf for "try harder", each
// on a round badge. Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// Draws the praise and "try harder" badges, the add button and the two notice icons, and
// saveTipsIcons passes them to save under their names. The flower and the leaf both start with
// performanceBadge, which paints a white disc with a coloured ring and leaves that pen and brush
// set, so the callers replace them before drawing on top. The remaining pictures paint their own
// backgrounds. Colours are fixed in the drawings, so the one handed to save is not used.
void performanceBadge(QPainter& p, const QColor& ring)
{
    p.setPen(QPen(ring, 2));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(2, 2, 46, 46));
}

void performanceGood(QPainter& p, const QColor&)
{
    performanceBadge(p, QColor(250, 170, 175));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 60, 72));
    for (int i = 0; i < 5; ++i) {
        // Saving and restoring around each petal undoes its translate and rotate. Without this the
        // moves would add up and the second petal would already be off the badge's centre. The pen
        // and brush set before the loop stay in force.
        p.save();
        p.translate(25, 25);
        p.rotate(72 * i);
        // A petal points up from the origin, from 3 to 18 units out, and the rotation places it at
        // 0, 72, 144, 216 or 288 degrees.
        p.drawEllipse(QRectF(-6.5, -18, 13, 15));
        p.restore();
    }
    p.setBrush(QColor(255, 205, 70));
    // Painted last: with radius 6 it hides the petals' inner ends, which start 3 units from the
    // centre.
    p.drawEllipse(QRectF(19, 19, 12, 12));
}

void performanceBad(QPainter& p, const QColor&)
{
    performanceBadge(p, QColor(160, 215, 160));
    QPainterPath leaf;
    leaf.moveTo(12, 38);
    leaf.cubicTo(10, 20, 22, 10, 40, 10);
    // Returns to the stem point (12, 38), so the two curves enclose the leaf.
    leaf.cubicTo(41, 28, 30, 39, 12, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(76, 175, 80));
    p.drawPath(leaf);
    p.setPen(pen(QColor(255, 255, 255), 1.8));
    p.drawLine(QPointF(13, 37), QPointF(34, 16));
    // Both side veins start on the main one, where x + y is 50: here (22, 28), and (27, 23) for
    // the next.
    p.drawLine(QPointF(22, 28), QPointF(22, 20));
    p.drawLine(QPointF(27, 23), QPointF(33, 24));
}

// A blue round button with a plus: adds receivers in the composers.
void performanceAdd(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(53, 142, 255));
    p.drawEllipse(QRectF(1, 1, 24, 24));
    p.setPen(pen(QColor(255, 255, 255), 2.4));
    p.drawLine(QPointF(13, 7), QPointF(13, 19));
    p.drawLine(QPointF(7, 13), QPointF(19, 13));
}

// The send chooser's rows: a megaphone for the administrator, a board for the teachers.
void sendMasterNotice(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 152, 0));
    p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    QPainterPath horn;
    // The horn is symmetrical about y 12, the badge's middle: 10 pairs with 14 and 5 with 19.
    horn.moveTo(5, 10);
    horn.lineTo(10, 10);
    horn.lineTo(18, 5);
    horn.lineTo(18, 19);
    horn.lineTo(10, 14);
    horn.lineTo(5, 14);
    horn.closeSubpath();
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(horn);
}

void sendClassNotice(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(76, 175, 80));
    p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(5, 6, 14, 10));
    p.setPen(pen(QColor(255, 255, 255), 1.6));
    // The legs start at the board's lower edge, y 6 + 10 = 16, and spread 2 units outwards. They
    // need a pen, while the board is fill only.
    p.drawLine(QPointF(9, 16), QPointF(7, 20));
    p.drawLine(QPointF(15, 16), QPointF(17, 20));
}

bool saveTipsIcons(const QString& folder, QStringList& names)
{
    bool ok = save(folder, QStringLiteral("PerformanceIconGood"), {50, 50}, kWhite, performanceGood,
                   names);
    ok &= save(folder, QStringLiteral("PerformanceIconBad"), {50, 50}, kWhite, performanceBad,
               names);
    // The same leaf drawing as PerformanceIconBad, stored under a second name, so a change to
    // performanceBad alters both pictures.
    ok &= save(folder, QStringLiteral("PerformanceButtonBad"), {50, 50}, kWhite, performanceBad,
               names);
    ok &= save(folder, QStringLiteral("PerformanceButtonAdd"), {26, 26}, kWhite, performanceAdd,
               names);
    ok &= save(folder, QStringLiteral("SendMasterNoticeIcon"), {24, 24}, kWhite, sendMasterNotice,
               names);
    ok &= save(folder, QStringLiteral("SendClassNoticeIcon"), {24, 24}, kWhite, sendClassNotice,
               names);
    return ok;
}

} // namespace
