// Draws the client's own simple icons into PNG files and writes the resource list for them.
// Usage: falen-icons <output folder>   (the repository keeps the result in resources/images)
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {
// Draws a set of icons in code, saves each as a PNG under the folder named on the command line,
// and then writes a Qt resource list naming them all. Painter functions work in units of the final
// picture, while save supplies the canvas, runs the painter and records the name. The main
// function goes through its own icons and tables first, then passes the same folder and name list
// to the routines from the included headers. Those headers use the helpers defined here, so they
// are included below them. The list is written last because it needs the complete set of names.
const QColor kBlue(71, 165, 253);
const QColor kGrey(134, 142, 162);
const QColor kWhite(255, 255, 255);

using Draw = std::function<void(QPainter&, const QColor&)>;

// The round cap also shapes single points: drawPoint with this pen leaves a round dot as wide as
// the pen, which several icons use.
QPen pen(const QColor& color, qreal width)
{
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Painters get a fresh QPainter each time, so they may leave pen and brush changed. The name is
// listed even when writing fails; only the returned false tells the caller.
bool save(const QString& folder, const QString& name, QSize size, const QColor& color,
    const Draw& draw, QStringList& names)
{
    // Drawn at twice the size and scaled down for smooth edges.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this the parts a painter leaves untouched
    // would show rubbish.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read for scaling.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Lets painters use final sizes: for a 30 by 30 icon the canvas is 60 by 60, and a point
        // at (15, 15) lands on (30, 30).
        painter.scale(2, 2);
        draw(painter, color);
    }
    const QImage out = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    names << name;
    // A name may lie in a bundle folder of its own.
    QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + name).absolutePath());
    // QImage picks the PNG format from the suffix and creates no folders itself, hence the mkpath
    // just before.
    return out.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void chevronLeft(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.5));
    // The ends lie 8 units above and below y = 15, the middle of a 30-unit icon.
    p.drawPolyline(QPolygonF({QPointF(18, 7), QPointF(10, 15), QPointF(18, 23)}));
}

void chevronRight(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(13, 10), QPointF(8, 15)}));
}

void hudCheck(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    // No brush has been set on the fresh painter, so this is a bare ring. With its 2-unit pen it
    // spans 1 to 36 of the 37 units, leaving a margin of one all round.
    p.drawEllipse(QRectF(2, 2, 33, 33));
    p.setPen(pen(c, 3));
    p.drawPolyline(QPolygonF({QPointF(10, 19), QPointF(16, 25), QPointF(27, 12)}));
}

void hudCross(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawEllipse(QRectF(2, 2, 33, 33));
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(12, 12), QPointF(25, 25));
    p.drawLine(QPointF(25, 12), QPointF(12, 25));
}

void hudInfo(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawEllipse(QRectF(2, 2, 33, 33));
    p.setPen(pen(c, 3.5));
    p.drawPoint(QPointF(18.5, 11));
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(18.5, 17), QPointF(18.5, 27));
}

// Laid out on a 40-unit square; avatarOfSide scales this same drawing to other sizes, so its
// coordinates must stay on that base.
void avatar(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(208, 213, 222));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(13, 7, 14, 14));
    QPainterPath body;
    body.moveTo(6, 40);
    // The control points at y = 26 only pull the curve: its top is (40 + 3 * 26 + 3 * 26 + 40) / 8
    // = 29.5. Filling closes the path along the bottom edge.
    body.cubicTo(6, 26, 34, 26, 34, 40);
    p.drawPath(body);
}

// Leaves the painter without a pen and with the fill as brush. Callers count on the missing pen
// when they go on to draw plain filled shapes.
void roundedTile(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 50, 50), 10, 10);
}

void shareSession(QPainter& p, const QColor&)
{
    roundedTile(p, QColor(62, 185, 72));
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(9, 13, 20, 16));
    p.drawEllipse(QRectF(22, 21, 19, 15));
    // The eyes take the tile's own green, so they look like holes in the white bubble.
    p.setBrush(QColor(62, 185, 72));
    p.drawEllipse(QRectF(14, 18, 3, 3));
    p.drawEllipse(QRectF(21, 18, 3, 3));
}

void shareTimeline(QPainter& p, const QColor&)
{
    roundedTile(p, kWhite);
    const QColor colours[] = {QColor(250, 90, 60), QColor(250, 200, 40), QColor(80, 190, 90),
        QColor(60, 150, 240)};
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(25, 25);
        p.rotate(90 * i);
        p.setBrush(colours[i]);
        // Pie angles are in sixteenths of a degree. Each sector spans 100 degrees rather than 90,
        // so neighbours overlap by 10 and the white tile does not show through as a seam between
        // them.
        p.drawPie(QRectF(-15, -15, 30, 30), 0, 100 * 16);
        p.restore();
    }
    // Covers the middle out to radius 6, turning the sectors of radius 15 into a ring.
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(19, 19, 12, 12));
}

void shareForum(QPainter& p, const QColor&)
{
    roundedTile(p, kBlue);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(13, 11, 10, 10));
    p.drawEllipse(QRectF(27, 11, 10, 10));
    p.drawRoundedRect(QRectF(9, 24, 18, 14), 6, 6);
    p.drawRoundedRect(QRectF(23, 24, 18, 14), 6, 6);
}

void actionRefresh(QPainter& p, const QColor&)
{
    roundedTile(p, kWhite);
    p.setPen(pen(QColor(90, 90, 90), 3));
    p.setBrush(Qt::NoBrush);
    // Runs anticlockwise from 60 degrees for 280, ending at 340, which leaves an 80-degree gap at
    // the right. The arrowhead below sits on the 60-degree end, near (31, 14.6); moving the start
    // angle means moving the head too.
    p.drawArc(QRectF(13, 13, 24, 24), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    p.drawPolygon(QPolygonF({QPointF(29, 8), QPointF(36, 15), QPointF(27, 18)}));
}

void actionBack(QPainter& p, const QColor&)
{
    roundedTile(p, kWhite);
    p.setPen(pen(QColor(90, 90, 90), 3));
    p.setBrush(Qt::NoBrush);
    // The picture is a roof, followed by walls and a floor left open at the top: a house.
    p.drawPolyline(QPolygonF({QPointF(12, 25), QPointF(25, 13), QPointF(38, 25)}));
    p.drawPolyline(QPolygonF({QPointF(16, 23), QPointF(16, 37), QPointF(34, 37), QPointF(34, 23)}));
}

// The web page's "more" button: three dots.
void moreDots(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // This overload takes the centre, not a corner: the dots are centred at x = 7, 15 and 23,
    // evenly about the middle of a 30-unit icon.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(7 + 8 * i, 15), 2.5, 2.5);
}

// The web page's back arrow, narrow enough to sit beside "返回".
void webBack(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.5));
    p.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(3, 10), QPointF(9, 17)}));
}

// The client's icon, the thumbnail of a page shared to WeChat: a speech bubble over the brand's
// blue, drawn at 60 points.
void appIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, 60, 60), 13, 13);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(11, 13, 38, 26), 9, 9);
    // The tail's upper corners, at y = 36 and 38, lie inside the bubble, whose lower edge is at
    // 39, so no gap shows between them.
    p.drawPolygon(QPolygonF({QPointF(19, 36), QPointF(17, 48), QPointF(29, 38)}));
    p.setBrush(kBlue);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(21 + 9 * i, 26), 3, 3);
}

// Takes its colour wholly from the argument, as the other tab painters do, because main draws each
// tab twice, in grey and in blue.
void tabMessage(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 5, 22, 16), 5, 5);
    p.drawPath(bubble);
    p.drawPolyline(QPolygonF({QPointF(10, 21), QPointF(9, 26), QPointF(15, 21)}));
}

void tabClass(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 5, 8, 8));
    p.drawEllipse(QRectF(16, 5, 8, 8));
    // Zero to 180 degrees is the upper half of the ellipse, so the shoulders end at y = 22,
    // halfway down the box.
    p.drawArc(QRectF(2, 15, 14, 14), 0, 180 * 16);
    p.drawArc(QRectF(14, 15, 14, 14), 0, 180 * 16);
}

void tabStudy(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({QPointF(4, 7), QPointF(15, 9), QPointF(15, 25), QPointF(4, 23)}));
    // Mirrors the left page about x = 15 and shares its edge there, which forms the spine of the
    // open book.
    p.drawPolygon(QPolygonF({QPointF(26, 7), QPointF(15, 9), QPointF(15, 25), QPointF(26, 23)}));
}

void tabFind(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 22, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(20, 10), QPointF(17, 17), QPointF(10, 20), QPointF(13, 13)}));
}

void tabMe(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 4, 10, 10));
    // The box reaches down to y = 36, past the 30-unit icon, but only its upper half is drawn and
    // that ends at 26.
    p.drawArc(QRectF(5, 16, 20, 20), 0, 180 * 16);
}

// The avatar placeholder drawn into a square of any side.
void avatarOfSide(QPainter& p, qreal side)
{
    p.save();
    // Scales from the 40-unit base: a side of 45 gives a factor of 1.125, which also turns the
    // corner radius of 4 into 4.5.
    p.scale(side / 40, side / 40);
    avatar(p, kWhite);
    p.restore();
}

void avatarMedium(QPainter& p, const QColor&)
{
    avatarOfSide(p, 45);
}

void publicAccount(QPainter& p, const QColor&)
{
    // A megaphone on a green tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(62, 185, 120));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(9, 16), QPointF(16, 16), QPointF(28, 9), QPointF(28, 31),
        QPointF(16, 24), QPointF(9, 24)}));
    p.drawRoundedRect(QRectF(13, 23, 5, 9), 2, 2);
}

void groupAvatar(QPainter& p, const QColor&)
{
    // Two people on a blue tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(94, 160, 230));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    // The paler person is drawn first so that the white one in front overlaps it.
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(21, 9, 11, 11));
    QPainterPath back;
    back.moveTo(16, 34);
    back.cubicTo(16, 22, 37, 22, 37, 34);
    p.drawPath(back);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(9, 11, 12, 12));
    QPainterPath front;
    front.moveTo(3, 37);
    front.cubicTo(3, 24, 27, 24, 27, 37);
    p.drawPath(front);
}

void masterNotice(QPainter& p, const QColor&)
{
    // A bell on an orange tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 153, 51));
    p.drawRoundedRect(QRectF(0, 0, 45, 45), 4, 4);
    p.setBrush(kWhite);
    QPainterPath bell;
    bell.moveTo(12, 31);
    // The two curves mirror each other about x = 22.5, half the 45-unit tile, so points on both
    // sides have to change together.
    bell.cubicTo(15, 28, 14, 14, 22.5, 12);
    bell.cubicTo(31, 14, 30, 28, 33, 31);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QRectF(19.5, 31, 6, 6));
    p.drawEllipse(QRectF(20.5, 8.5, 4, 4));
}

void errorBarBackground(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 375, 44), QColor(255, 236, 214));
    // Half a unit is exactly one row of the doubled canvas. Scaling down blends it with the row
    // above, giving a line softer than a full pixel.
    p.fillRect(QRectF(0, 43.5, 375, 0.5), QColor(230, 190, 150));
}

void errorIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 80, 60));
    p.drawEllipse(QRectF(0, 0, 15, 15));
    p.setPen(pen(kWhite, 2));
    p.drawLine(QPointF(7.5, 3.5), QPointF(7.5, 8.5));
    // The dot covers 10.5 to 12.5, while the stroke's round cap ends at 9.5, so one unit stays
    // clear between them.
    p.drawPoint(QPointF(7.5, 11.5));
}

void sectionTitleBackground(QPainter& p, const QColor&)
{
    // The gradient runs over the full height of 23; a change to the strip's height has to be made
    // here as well.
    QLinearGradient fill(0, 0, 0, 23);
    fill.setColorAt(0, QColor(240, 240, 242));
    fill.setColorAt(1, QColor(228, 228, 232));
    p.fillRect(QRectF(0, 0, 375, 23), fill);
    p.fillRect(QRectF(0, 22.5, 375, 0.5), QColor(210, 210, 214));
}

// Ends with a white 2.5-unit pen and no brush, so callers can draw white outlines at once. One
// that wants filled shapes must set both again, as tipsPerformance does.
void tipsTile(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 48, 48));
    p.setPen(pen(kWhite, 2.5));
    p.setBrush(Qt::NoBrush);
}

void tipsNotification(QPainter& p, const QColor&)
{
    tipsTile(p, QColor(255, 140, 60));
    // A horn with its sound.
    p.drawPolygon(QPolygonF({QPointF(14, 21), QPointF(20, 21), QPointF(29, 14), QPointF(29, 36),
        QPointF(20, 29), QPointF(14, 29)}));
    // Starts at -60 degrees and spans 120, so the arc bulges to the right, away from the horn.
    p.drawArc(QRectF(27, 18, 10, 14), -60 * 16, 120 * 16);
}

void tipsHomeWork(QPainter& p, const QColor&)
{
    tipsTile(p, QColor(80, 175, 250));
    // A sheet with lines and a pencil stroke.
    p.drawRoundedRect(QRectF(15, 12, 20, 26), 2, 2);
    p.drawLine(QPointF(19, 19), QPointF(31, 19));
    p.drawLine(QPointF(19, 25), QPointF(31, 25));
    p.drawLine(QPointF(19, 31), QPointF(26, 31));
}

void tipsPerformance(QPainter& p, const QColor&)
{
    tipsTile(p, QColor(250, 90, 110));
    // A flower: five petals round a centre.
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(25, 25);
        p.rotate(72 * i);
        // Each petal lies 3 to 14 units from the centre, and the yellow disc of radius 4 drawn
        // last covers the inner ends.
        p.drawEllipse(QRectF(-4, -14, 8, 11));
        p.restore();
    }
    p.setBrush(QColor(255, 210, 80));
    p.drawEllipse(QRectF(21, 21, 8, 8));
}

void tipsSchedule(QPainter& p, const QColor&)
{
    tipsTile(p, QColor(100, 195, 120));
    // A calendar page.
    p.drawRoundedRect(QRectF(13, 15, 24, 22), 3, 3);
    p.drawLine(QPointF(13, 22), QPointF(37, 22));
    p.drawLine(QPointF(19, 11), QPointF(19, 17));
    p.drawLine(QPointF(31, 11), QPointF(31, 17));
    // The days are single points, made visible by the 2.5-unit round pen that tipsTile left set.
    p.drawPoint(QPointF(20, 28));
    p.drawPoint(QPointF(25, 28));
    p.drawPoint(QPointF(30, 28));
}

void vNetIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 120, 40));
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
    p.setPen(pen(kWhite, 2.5));
    p.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(12, 17), QPointF(17, 7)}));
}

// The picker's tick: an empty ring on a shaded disc, and a blue disc with a white tick.
void pickerCheck(QPainter& p, const QColor&)
{
    p.setPen(pen(kWhite, 1.5));
    // The alpha of 60 is kept in the PNG, so whatever lies under the icon shows through the disc.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QRectF(2, 2, 21, 21));
}

void pickerCheckTicked(QPainter& p, const QColor&)
{
    p.setPen(pen(kWhite, 1.5));
    p.setBrush(QColor(50, 137, 228));
    // Uses the same circle and edge pen as pickerCheck, so the outline stays put when one picture
    // replaces the other.
    p.drawEllipse(QRectF(2, 2, 21, 21));
    p.setPen(pen(kWhite, 2));
    p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(11, 16), QPointF(17.5, 9)}));
}

// The contact lists' check: a grey ring, and a blue disc with a white tick.
void contactUnselected(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(190, 190, 190), 1.2));
    p.setBrush(Qt::NoBrush);
    // With its pen the ring spans 0.9 to 21.1, close to the 1 to 21 of the disc in
    // contactSelected, so the two look the same size.
    p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
}

void contactSelected(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setPen(pen(kWhite, 2));
    p.drawPolyline(QPolygonF({QPointF(6.5, 11.5), QPointF(9.5, 14.5), QPointF(15.5, 8)}));
}

void tabBarBackground(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 375, 49), QColor(248, 248, 248));
    p.fillRect(QRectF(0, 0, 375, 0.5), QColor(200, 199, 204));
}

void navigationFunction(QPainter& p, const QColor& c)
{
    // Three dots in a ring: the screen's menu.
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 22, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Here the rectangle gives the top-left corner, so the dots start at x = 9, 14 and 19, all
    // inside the ring.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(9 + 5 * i, 13.5, 3, 3));
}

void navigationDelete(QPainter& p, const QColor& c)
{
    // A bin with its lid.
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(6, 9), QPointF(24, 9));
    p.drawPolyline(QPolygonF({QPointF(12, 9), QPointF(12, 6), QPointF(18, 6), QPointF(18, 9)}));
    p.drawPolyline(QPolygonF({QPointF(8, 9), QPointF(9.5, 25), QPointF(20.5, 25), QPointF(22, 9)}));
    p.drawLine(QPointF(13, 13), QPointF(13, 21));
    p.drawLine(QPointF(17, 13), QPointF(17, 21));
}

// A circular arrow: refresh.
void refreshArrow(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.2));
    p.setBrush(Qt::NoBrush);
    // The same 280-degree sweep as in actionRefresh, on a circle of radius 8; the arrowhead covers
    // its start near (19, 8).
    p.drawArc(QRectF(7, 7, 16, 16), 60 * 16, 280 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(18, 3.5), QPointF(23, 8.5), QPointF(16.5, 10.5)}));
}

void popMenuRefresh(QPainter& p, const QColor&)
{
    // Passes its own grey on, so the white that main supplies has no effect on this icon.
    refreshArrow(p, QColor(134, 142, 161));
}

void newFriend(QPainter& p, const QColor&)
{
    // A person with a plus on an orange tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 150, 60));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(9, 8, 13, 13));
    QPainterPath body;
    body.moveTo(3, 36);
    body.cubicTo(3, 23, 28, 23, 28, 36);
    p.drawPath(body);
    p.setPen(pen(kWhite, 2.5));
    p.drawLine(QPointF(31, 10), QPointF(31, 20));
    p.drawLine(QPointF(26, 15), QPointF(36, 15));
}

void groupMessages(QPainter& p, const QColor&)
{
    // Two speech bubbles on a green tile.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 190, 110));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    // The pale bubble and its tail come first, so the white one lies on top where they cross. Both
    // tails begin inside their bubbles, which hides the joins.
    p.setBrush(QColor(200, 240, 210));
    p.drawRoundedRect(QRectF(16, 15, 18, 13), 5, 5);
    p.drawPolygon(QPolygonF({QPointF(27, 27), QPointF(31, 32), QPointF(30, 26)}));
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(6, 8, 20, 14), 5, 5);
    p.drawPolygon(QPolygonF({QPointF(10, 21), QPointF(8, 27), QPointF(15, 21)}));
}
} // namespace

#include "BoardIcons.h"
#include "CameraIcons.h"
#include "ChatIcons.h"
#include "ContactIcons.h"
#include "MeIcons.h"
#include "CircleIcons.h"
#include "PhotoAnswerIcons.h"
#include "PickerIcons.h"
#include "ShareIcons.h"
#include "TipsIcons.h"
#include "TopicRowIcons.h"
#include "UserPageIcons.h"

// Returns 2 when the folder is missing from the command line, 1 when a picture or the list could
// not be written, and 0 otherwise.
int main(int argc, char** argv)
{
    // Must exist before anything is painted, since drawing text needs Qt's font system. It also
    // takes Qt's own options out of argc and argv, so the count is checked after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: falen-icons <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QStringList names;
    bool ok = true;
    ok &= save(folder, QStringLiteral("NavigationButtonBack"), {30, 30}, kWhite, chevronLeft, names);
    ok &= save(folder, QStringLiteral("AlbumTimeLineTipArrow"), {20, 20}, kWhite, chevronRight, names);
    ok &= save(folder, QStringLiteral("HUD_success"), {37, 37}, kWhite, hudCheck, names);
    ok &= save(folder, QStringLiteral("HUD_error"), {37, 37}, kWhite, hudCross, names);
    ok &= save(folder, QStringLiteral("HUD_info"), {37, 37}, kWhite, hudInfo, names);
    ok &= save(folder, QStringLiteral("Avatar_default_small"), {40, 40}, kWhite, avatar, names);
    ok &= save(folder, QStringLiteral("QEVShare2WXSession"), {50, 50}, kWhite, shareSession, names);
    ok &= save(folder, QStringLiteral("QEVShare2WXTimeLine"), {50, 50}, kWhite, shareTimeline, names);
    ok &= save(folder, QStringLiteral("QEVShareToForum"), {50, 50}, kWhite, shareForum, names);
    ok &= save(folder, QStringLiteral("QEVActionRefresh"), {50, 50}, kWhite, actionRefresh, names);
    ok &= save(folder, QStringLiteral("QEVActionBack"), {50, 50}, kWhite, actionBack, names);
    ok &= save(folder, QStringLiteral("NavigationButtonDetail"), {30, 30}, kWhite, moreDots, names);
    ok &= save(folder, QStringLiteral("NavigationButtonDetailHL"), {30, 30}, QColor(200, 220, 255),
        moreDots, names);
    ok &= save(folder, QStringLiteral("NavigationButtonWebBack"), {12, 20}, kWhite, webBack, names);
    // Kept at the pixel size of its "@2x" name.
    ok &= save(folder, QStringLiteral("ParentAppIcon60x60"), {120, 120}, kWhite,
        [](QPainter& p, const QColor& c) {
            // This doubling comes on top of the one in save: the 60-unit drawing fills a 240-pixel
            // canvas, which is then reduced to 120.
            p.scale(2, 2);
            appIcon(p, c);
        },
        names);
    const struct {
        const char* name;
        void (*draw)(QPainter&, const QColor&);
    } tabs[] = {{"TabMessage", tabMessage}, {"TabClass", tabClass}, {"TabStudy", tabStudy},
        {"TabFind", tabFind}, {"TabMe", tabMe}};
    for (const auto& tab : tabs) {
        const QString name = QString::fromLatin1(tab.name);
        ok &= save(folder, name, {30, 30}, kGrey, tab.draw, names);
        // Each tab gives two files, for example TabMessage in grey and TabMessageParentHL in blue.
        ok &= save(folder, name + QStringLiteral("ParentHL"), {30, 30}, kBlue, tab.draw, names);
    }
    // Bar buttons, white, and pressed in a light blue.
    const QColor pressed(200, 228, 255);
    ok &= save(folder, QStringLiteral("NavigationButtonFuction"), {30, 30}, kWhite,
               navigationFunction, names);
    ok &= save(folder, QStringLiteral("NavigationButtonFuctionHLParent"), {30, 30}, pressed,
               navigationFunction, names);
    ok &= save(folder, QStringLiteral("NavigationButtonDelete"), {30, 30}, kWhite,
               navigationDelete, names);
    ok &= save(folder, QStringLiteral("NavigationButtonDeleteHL"), {30, 30}, pressed,
               navigationDelete, names);
    ok &= save(folder, QStringLiteral("PopMenuRefresh"), {30, 30}, kWhite, popMenuRefresh, names);
    ok &= save(folder, QStringLiteral("QEVTabBarBg"), {375, 49}, kWhite, tabBarBackground, names);
    // The size in each row has to fit the coordinates its painter uses, because save does not
    // stretch the drawing: a larger size would leave an empty margin and a smaller one would cut
    // it off.
    const struct {
        const char* name;
        QSize size;
        void (*draw)(QPainter&, const QColor&);
    } lists[] = {{"Avatar_default_medium", {45, 45}, avatarMedium},
        {"Avatar_public_small", {40, 40}, publicAccount}, {"Public", {40, 40}, publicAccount},
        {"Avatar_group_small", {40, 40}, groupAvatar},
        {"ReceiveMasterNoticeIcon", {45, 45}, masterNotice},
        {"Errorbar_bg", {375, 44}, errorBarBackground}, {"Error_icon", {15, 15}, errorIcon},
        {"TableViewSectionTitleBg", {375, 23}, sectionTitleBackground},
        {"TipsNotification", {50, 50}, tipsNotification}, {"TipsHomeWork", {50, 50}, tipsHomeWork},
        {"TipsPerformance", {50, 50}, tipsPerformance}, {"TipsSchedule", {50, 50}, tipsSchedule},
        {"VNetIcon", {24, 24}, vNetIcon}, {"NewFriend", {40, 40}, newFriend},
        {"Notice", {40, 40}, groupMessages},
        {"ContactSelected", {22, 22}, contactSelected},
        {"ContactUnselected", {22, 22}, contactUnselected},
        {"QEVImagePicker.bundle/QEVPhotoThumbCheck", {25, 25}, pickerCheck},
        {"QEVImagePicker.bundle/QEVPhotoThumbCheckHL", {25, 25}, pickerCheckTicked},
        {"QEVImagePicker.bundle/QEVImagePickerButtonBack", {30, 30}, chevronLeft}};
    for (const auto& item : lists)
        ok &= save(folder, QString::fromLatin1(item.name), item.size, kWhite, item.draw, names);
    // These routines append to the same list, and nothing removes duplicates. A name used twice
    // would overwrite the earlier picture and appear twice in the resource list.
    ok &= saveChatIcons(folder, names);
    ok &= saveTipsIcons(folder, names);
    ok &= saveContactIcons(folder, names);
    ok &= saveCameraIcons(folder, names);
    ok &= saveCircleIcons(folder, names);
    ok &= saveBoardIcons(folder, names);
    ok &= saveShareIcons(folder, names);
    ok &= savePhotoAnswerIcons(folder, names);
    ok &= saveTopicRowIcons(folder, names);
    ok &= saveUserPageIcons(folder, names);
    ok &= savePickerIcons(folder, names);
    ok &= saveMeIcons(folder, names);

    // The resource list sits beside the folder so the build picks it up.
    QDir out(folder);
    // For an output folder of resources/images this is resources/images.qrc.
    QFile qrc(out.absoluteFilePath(QStringLiteral("../images.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // Declared after the file, so it is destroyed first and flushes its buffered text while the
    // file is still open.
    QTextStream stream(&qrc);
    stream << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    // Sorting makes the list independent of the order of the calls above, so moving them does not
    // change the file.
    names.sort();
    // Entries are relative to the list's own place, so each starts with the folder's last part, as
    // in images/HUD_error.png.
    for (const QString& name : names)
        stream << "    <file>" << out.dirName() << '/' << name << ".png</file>\n";
    stream << "</qresource>\n</RCC>\n";
    // The list has been written by now even if some pictures failed, so the exit status is what
    // shows that a run was incomplete.
    return ok ? 0 : 1;
}
