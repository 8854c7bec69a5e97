// The "我" tab's row pictures and the points screen's two marks.
// Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// Draws six 30 by 30 pictures in fixed colours, which saveMeIcons runs through save from one
// table. The four row pictures first call roundBadge for their coloured square and then paint a
// symbol over it; the two score pictures start from a disc of their own. roundBadge leaves the
// painter with no pen and the badge colour as brush, so each symbol has to set its own pen or
// brush before it draws.
void roundBadge(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 28, 28), 6, 6);
}

void myPage(QPainter& p, const QColor&)
{
    roundBadge(p, QColor(71, 165, 253));
    p.setPen(pen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(7, 15), QPointF(15, 8), QPointF(23, 15)}));
    p.drawPolyline(QPolygonF({QPointF(9.5, 13.5), QPointF(9.5, 22), QPointF(20.5, 22),
        QPointF(20.5, 13.5)}));
    p.drawLine(QPointF(13.5, 22), QPointF(13.5, 17.5));
    p.drawLine(QPointF(16.5, 22), QPointF(16.5, 17.5));
}

void myFavorite(QPainter& p, const QColor&)
{
    roundBadge(p, QColor(255, 176, 46));
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer radius 9.5, odd ones on the inner 4.2, which makes five
        // tips out of ten points.
        const qreal r = i % 2 ? 4.2 : 9.5;
        const qreal a = M_PI / 2 + i * M_PI / 5;
        // Sine is subtracted because y grows downwards, so i = 0 at 90 degrees gives the top tip
        // (15, 6.5). The centre is y 16, not 15, because a star reaches less far down than up: it
        // spans about 6.5 to 23.7, which is centred on the badge.
        star << QPointF(15 + r * std::cos(a), 16 - r * std::sin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(star);
}

void myScores(QPainter& p, const QColor&)
{
    roundBadge(p, QColor(244, 96, 86));
    const QColor face(255, 200, 64);
    const QColor rim(214, 140, 20);
    // A short pile of coins seen from the side, and one standing coin leaning on it.
    p.setPen(pen(rim, 1));
    p.setBrush(face);
    for (int i = 0; i < 3; ++i) {
        // Built from the bottom up with tops at 19.5, 16.3 and 13.1. Each coin is 4.2 high but the
        // step is 3.2, so each overlaps the one below by 1 and leaves no gap.
        const qreal top = 19.5 - i * 3.2;
        p.drawRoundedRect(QRectF(4.5, top, 13, 4.2), 2, 2);
    }
    p.drawEllipse(QRectF(4.5, 11.2, 13, 4.2));
    p.setPen(pen(rim, 1.2));
    // Drawn after the pile so that it covers the pile's right side and seems to stand in front.
    p.drawEllipse(QRectF(12, 7.5, 14, 14));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(rim, 1));
    p.drawEllipse(QRectF(15, 10.5, 8, 8));
    p.setPen(pen(QColor(255, 240, 190), 1.2));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
    // one runs from 100 to 170 degrees, a shine on the upper left.
    p.drawArc(QRectF(14, 9.5, 10, 10), 100 * 16, 70 * 16);
}

void mySetting(QPainter& p, const QColor&)
{
    roundBadge(p, QColor(120, 132, 156));
    p.setPen(pen(Qt::white, 3));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        // Eight teeth, 45 degrees apart, from radius 6 to 9. The ring drawn afterwards has radius
        // 5.5 and a 2.5 wide stroke, so it reaches 6.75 and covers their inner ends.
        p.drawLine(QPointF(15 + 6 * std::cos(a), 15 + 6 * std::sin(a)),
            QPointF(15 + 9 * std::cos(a), 15 + 9 * std::sin(a)));
    }
    p.setPen(pen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 15), 5.5, 5.5);
}

void scoreCurrent(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(214, 140, 20), 2));
    p.setBrush(QColor(255, 196, 60));
    p.drawEllipse(QRectF(3, 3, 24, 24));
    p.setPen(pen(Qt::white, 2.5));
    p.drawLine(QPointF(15, 9), QPointF(15, 21));
    p.drawLine(QPointF(11, 12.5), QPointF(19, 12.5));
    p.drawLine(QPointF(11, 17), QPointF(19, 17));
}

void scoreChange(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 115, 113));
    p.drawEllipse(QRectF(3, 3, 24, 24));
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(9, 12), QPointF(21, 12));
    p.drawPolyline(QPolygonF({QPointF(17.5, 8.5), QPointF(21, 12), QPointF(17.5, 15.5)}));
    // The lower arrow is the upper one turned half round about (15, 15), for example (9, 12)
    // becomes (21, 18).
    p.drawLine(QPointF(21, 18), QPointF(9, 18));
    p.drawPolyline(QPolygonF({QPointF(12.5, 14.5), QPointF(9, 18), QPointF(12.5, 21.5)}));
}

bool saveMeIcons(const QString& folder, QStringList& names)
{
    bool ok = true;
    // A new 30 by 30 picture needs just a row here. The colour handed to save below has no effect,
    // since none of these drawings reads it.
    const struct {
        const char* name;
        void (*draw)(QPainter&, const QColor&);
    } icons[] = {{"MyPage", myPage}, {"MyFavorite", myFavorite}, {"MyScores", myScores},
        {"MySetting", mySetting}, {"ScoreIconCurrent", scoreCurrent},
        {"ScoreIconChange", scoreChange}};
    for (const auto& icon : icons)
        ok &= save(folder, QString::fromLatin1(icon.name), {30, 30}, Qt::white, icon.draw, names);
    return ok;
}

} // namespace
