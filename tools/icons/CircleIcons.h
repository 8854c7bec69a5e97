// The class-circle pictures: the comment bubble with its pointer, the like mark and the two fold
// arrows. Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

const QColor kCircleLink(40, 77, 134);

// Stretched from its middle, so the pointer near the left edge keeps its place and shape.
void commentBubble(QPainter& p, const QColor&)
{
    const QColor fill(243, 243, 245);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 6, 50, 24), 3, 3);
    p.drawPolygon(QPolygonF({QPointF(11, 6.5), QPointF(16.5, 0.5), QPointF(22, 6.5)}));
}

void likeMark(QPainter& p, const QColor&)
{
    QPainterPath heart;
    heart.moveTo(7.5, 13);
    heart.cubicTo(2, 9, 0.8, 6.5, 1.2, 4.4);
    heart.cubicTo(1.8, 1.6, 5.6, 1, 7.5, 4);
    heart.cubicTo(9.4, 1, 13.2, 1.6, 13.8, 4.4);
    heart.cubicTo(14.2, 6.5, 13, 9, 7.5, 13);
    p.setPen(pen(kCircleLink, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(heart);
}

void unfoldArrow(QPainter& p, const QColor&)
{
    p.setPen(pen(kCircleLink, 1.6));
    p.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(12.5, 14.5), QPointF(17, 10)}));
}

void foldArrow(QPainter& p, const QColor&)
{
    p.setPen(pen(kCircleLink, 1.6));
    p.drawPolyline(QPolygonF({QPointF(8, 14.5), QPointF(12.5, 10), QPointF(17, 14.5)}));
}

bool saveCircleIcons(const QString& folder, QStringList& names)
{
    const QColor unused;
    bool ok = save(folder, QStringLiteral("CommentBubbleBg"), {50, 30}, unused, commentBubble,
                   names);
    ok &= save(folder, QStringLiteral("TopicCellLikeButton"), {15, 15}, unused, likeMark, names);
    ok &= save(folder, QStringLiteral("TopicCellUnFoldButton"), {25, 25}, unused, unfoldArrow,
               names);
    ok &= save(folder, QStringLiteral("TopicCellFoldButton"), {25, 25}, unused, foldArrow, names);
    return ok;
}

} // namespace
