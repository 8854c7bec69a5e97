// The landscape camera's and its crop screen's buttons: white line pictures on the dark
// preview, with a pressed look in a light blue. Included by main.cpp after its drawing helpers
// (save, pen).
#pragma once

namespace {

// Paints the buttons of the camera and the crop screen and stores each twice, in white and in a
// pressed blue. saveCameraIcons() walks a table of name, size and drawing function and calls
// save() once per colour. The drawings take their colour from the parameter, and their coordinates
// fit the size in the table, so the two must be changed together. kWhite has to be defined by the
// including source before this point, as do save() and pen().
void cameraShutter(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 64, 64));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(11, 11, 48, 48));
}

void cameraClose(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(10, 10), QPointF(30, 30));
    p.drawLine(QPointF(30, 10), QPointF(10, 30));
}

void cameraGridFrame(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 6, 28, 28), 3, 3);
    // The lines divide the frame into thirds: it starts at 6 and is 28 wide, so they lie at 6 +
    // 28/3 = 15.33 and 6 + 56/3 = 24.67.
    for (qreal at : {15.33, 24.67}) {
        p.drawLine(QPointF(at, 6), QPointF(at, 34));
        p.drawLine(QPointF(6, at), QPointF(34, at));
    }
}

void cameraGridOn(QPainter& p, const QColor& c)
{
    cameraGridFrame(p, c);
}

void cameraGridOff(QPainter& p, const QColor& c)
{
    // Only the grid is faded, to an alpha of 110 out of 255; the slash is drawn with the untouched
    // `c` and so stands out against it.
    QColor faded = c;
    faded.setAlpha(110);
    cameraGridFrame(p, faded);
    p.setPen(pen(c, 2.5));
    p.drawLine(QPointF(5, 35), QPointF(35, 5));
}

// Shared by both flashlight states, which differ in the fill and in the slash that the "off"
// picture adds on top.
void cameraBolt(QPainter& p, const QColor& c, bool filled)
{
    const QPolygonF bolt({QPointF(23, 4), QPointF(10, 22), QPointF(19, 22), QPointF(16, 36),
        QPointF(30, 16), QPointF(21, 16)});
    p.setPen(pen(c, 2));
    p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
    p.drawPolygon(bolt);
}

void cameraFlashlightOn(QPainter& p, const QColor& c)
{
    cameraBolt(p, c, true);
}

void cameraFlashlightOff(QPainter& p, const QColor& c)
{
    cameraBolt(p, c, false);
    p.setPen(pen(c, 2.5));
    p.drawLine(QPointF(7, 7), QPointF(33, 33));
}

void cameraAlbum(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 8, 30, 24), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(8, 29), QPointF(16, 19), QPointF(22, 25), QPointF(26, 21),
        QPointF(33, 29)}));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(25, 12, 5, 5));
}

void cropRotate(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise. The arc goes
    // from 12 o'clock through 270 degrees to 9 o'clock; the arrow's tip at (20, 8) sits on its
    // starting point.
    p.drawArc(QRectF(8, 8, 24, 24), 90 * 16, -270 * 16);
    p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 8), QPointF(14, 13)}));
}

void cropRetake(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 11, 30, 21), 3, 3);
    p.drawRect(QRectF(14, 7, 12, 4));
    // Starts at 30 degrees and runs 290 counter-clockwise to 320, leaving a gap of 70 degrees on
    // the right, where the arrow head is drawn.
    p.drawArc(QRectF(13, 15, 14, 14), 30 * 16, 290 * 16);
    p.drawPolyline(QPolygonF({QPointF(27, 14), QPointF(26, 18), QPointF(22, 17)}));
}

void cropFinish(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(12, 12, 56, 56));
    // The tick is black in both versions; only the disc behind it follows the colour passed in.
    p.setPen(pen(QColor(0, 0, 0), 4));
    p.drawPolyline(QPolygonF({QPointF(27, 41), QPointF(36, 50), QPointF(54, 31)}));
}

bool saveCameraIcons(const QString& folder, QStringList& names)
{
    const QColor pressed(150, 200, 255);
    const struct {
        const char* name;
        QSize size;
        void (*draw)(QPainter&, const QColor&);
    } icons[] = {{"QEVImagePickerCamera", {70, 70}, cameraShutter},
        {"QEVImagePickerClose", {40, 40}, cameraClose},
        {"QEVImagePickerGridOn", {40, 40}, cameraGridOn},
        {"QEVImagePickerGridOff", {40, 40}, cameraGridOff},
        {"QEVImagePickerFlashlightOn", {40, 40}, cameraFlashlightOn},
        {"QEVImagePickerFlashlightOff", {40, 40}, cameraFlashlightOff},
        {"QEVImagePickerAlbum", {40, 40}, cameraAlbum},
        {"QEVImagePickerRotate", {40, 40}, cropRotate},
        {"QEVImagePickerRetack", {40, 40}, cropRetake},
        {"QEVImagePickerCropFinish", {80, 80}, cropFinish}};
    bool ok = true;
    // Each entry yields two files, the plain name and the same name with "HL" added, so the 10
    // entries make 20 pictures. A failed save() does not stop the rest.
    for (const auto& icon : icons) {
        const QString name = QStringLiteral("QEVImagePicker.bundle/") + QLatin1String(icon.name);
        ok &= save(folder, name, icon.size, kWhite, icon.draw, names);
        ok &= save(folder, name + QStringLiteral("HL"), icon.size, pressed, icon.draw, names);
    }
    return ok;
}

} // namespace
