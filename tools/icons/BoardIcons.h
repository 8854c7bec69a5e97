// The class-board screens' pictures: the class mark of the board list, the empty-tab picture,
// the default cover with its edit mark, the publish bar button and the posting screen's add slot.
// Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// Paints the class-board pictures with QPainter and stores them through save(). The drawing
// functions share one signature, painter and colour, so that saveBoardIcons() can pass any of them
// on together with a name and a size. Their coordinates are laid out for exactly that size, so a
// drawing and its size have to change together. Most ignore the colour; publishMark() and
// addPhotoSlot() use it, which gives the normal and the pressed picture from one drawing.
const QColor kBoardBlue(71, 165, 253);

void classMark(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBoardBlue);
    p.drawRoundedRect(QRectF(1, 1, 23, 23), 5, 5);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(5, 6, 6, 6));
    p.drawEllipse(QRectF(14, 6, 6, 6));
    p.drawRoundedRect(QRectF(3.5, 13, 9, 8), 3, 3);
    p.drawRoundedRect(QRectF(12.5, 13, 9, 8), 3, 3);
}

void noClassPicture(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 230, 238));
    p.drawEllipse(QRectF(1, 1, 68, 68));
    p.setBrush(QColor(160, 170, 186));
    p.drawEllipse(QRectF(18, 16, 14, 14));
    p.drawEllipse(QRectF(38, 16, 14, 14));
    // The two bodies overlap between x 33 and 37; with one opaque colour and no outline they merge
    // into a single shape.
    p.drawRoundedRect(QRectF(13, 34, 24, 18), 7, 7);
    p.drawRoundedRect(QRectF(33, 34, 24, 18), 7, 7);
}

void defaultCover(QPainter& p, const QColor&)
{
    QLinearGradient sky(0, 0, 0, 190);
    sky.setColorAt(0, QColor(120, 190, 255));
    sky.setColorAt(1, QColor(205, 232, 255));
    p.fillRect(QRectF(0, 0, 375, 190), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 205, 120));
    QPainterPath hills;
    // The outline starts in the bottom left corner and returns along the bottom edge, so the fill
    // covers everything below the two curves, which meet at (230, 165).
    hills.moveTo(0, 190);
    hills.cubicTo(90, 120, 170, 140, 230, 165);
    hills.cubicTo(280, 140, 340, 130, 375, 150);
    hills.lineTo(375, 190);
    hills.closeSubpath();
    p.drawPath(hills);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(60, 40, 60, 22));
    p.drawEllipse(QRectF(250, 55, 70, 24));
}

void coverEditMark(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRoundedRect(QRectF(0, 0, 30, 30), 4, 4);
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QPointF(9, 21), QPointF(20, 10));
    p.drawLine(QPointF(8, 22), QPointF(11, 22));
}

void publishMark(QPainter& p, const QColor& color)
{
    p.setPen(pen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 7, 18, 17), 2, 2);
    p.drawLine(QPointF(13, 17), QPointF(25, 5));
}

void addPhotoSlot(QPainter& p, const QColor& color)
{
    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    p.setBrush(color);
    // The half-pixel offset centres the 1 wide pen on a pixel row: the frame covers 0 to 75, the
    // whole picture, without being cut off.
    p.drawRect(QRectF(0.5, 0.5, 74, 74));
    p.setPen(pen(QColor(170, 170, 170), 3));
    p.drawLine(QPointF(37.5, 22), QPointF(37.5, 53));
    p.drawLine(QPointF(22, 37.5), QPointF(53, 37.5));
}

bool saveBoardIcons(const QString& folder, QStringList& names)
{
    const QColor unused;
    bool ok = save(folder, QStringLiteral("Cl-icon-class"), {25, 25}, unused, classMark, names);
    // `&=` still calls save() after an earlier failure, where `&&` would skip it. One bad picture
    // thus makes the result false but does not keep the others from being written.
    ok &= save(folder, QStringLiteral("ClassCircleNoClassIcon"), {70, 70}, unused,
               noClassPicture, names);
    ok &= save(folder, QStringLiteral("ForumHeaderDefault"), {375, 190}, unused, defaultCover,
               names);
    ok &= save(folder, QStringLiteral("ForumBgEdit"), {30, 30}, unused, coverEditMark, names);
    ok &= save(folder, QStringLiteral("NavigationButtonPublish"), {30, 30}, Qt::white,
               publishMark, names);
    ok &= save(folder, QStringLiteral("NavigationButtonPublishHL"), {30, 30},
               QColor(200, 228, 255), publishMark, names);
    ok &= save(folder, QStringLiteral("Class_post_photo_btn"), {75, 75}, Qt::white, addPhotoSlot,
               names);
    ok &= save(folder, QStringLiteral("Class_post_photo_btn_pressed"), {75, 75},
               QColor(225, 225, 225), addPhotoSlot, names);
    return ok;
}

} // namespace
