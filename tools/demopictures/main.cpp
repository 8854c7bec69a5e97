// Draws the pictures of the demo school that the local service serves under /pictures/: class
// circle photos and covers, the public account's article pictures, the avatars and the pictures of
// the administrator notices, as small JPEG files with their resource list.
// Usage: falen-demo-pictures <folder> (the repository keeps the result in
// tools/devserver/fixtures/pictures and tools/devserver/fixtures/pictures.qrc)
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QString kFamily = QStringLiteral("WenQuanYi Micro Hei");
const QSize kPhoto(480, 360);
const QSize kCover(640, 400);
const QSize kAvatar(120, 120);
const QSize kThumb(160, 120);
// Bright shirts and petals, picked in turn by the scenes.
const QColor kColours[] = {QColor(235, 87, 87),  QColor(242, 153, 74), QColor(242, 201, 76),
                           QColor(111, 207, 151), QColor(45, 156, 219), QColor(155, 81, 224),
                           QColor(255, 128, 171)};

// Wraps round the seven colours, so colour(9) is colour(2). The index must not be negative: the
// remainder would be negative too and point before the array.
QColor colour(int i)
{
    return kColours[i % int(std::size(kColours))];
}

//! The colour mixed with white: a soft ground.
QColor pale(QColor c)
{
    // A third of each channel plus 170 keeps the result between 170 and 255: (235, 87, 87) becomes
    // (248, 199, 199).
    return QColor(c.red() / 3 + 170, c.green() / 3 + 170, c.blue() / 3 + 170);
}

QFont font(qreal pixelSize, bool bold = false)
{
    QFont f(kFamily);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    return f;
}

using Draw = std::function<void(QPainter&, QSizeF)>;

// One file to produce. `name` has no folder or extension, `size` is in pixels, and `draw` runs
// later, in main(), on a white canvas of that size.
struct Picture {
    QString name;
    QSize size;
    Draw draw;
};

// A vertical gradient over the rectangle. It uses fillRect, so the painter's pen and brush are
// left as they were and a caller must set its own before drawing shapes.
void sky(QPainter& p, QRectF r, QColor top = QColor(120, 190, 250),
         QColor bottom = QColor(214, 236, 255))
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void sun(QPainter& p, QPointF c, qreal r)
{
    // Twelve rays, 30 degrees apart, run from 1.25 to 1.6 times the radius. For r = 30 that is
    // 37.5 to 48, with a pen 5 wide, so a gap stays between disc and rays.
    p.setPen(QPen(QColor(255, 200, 40), r / 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * M_PI / 6;
        p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * r * 1.25,
                   c + QPointF(std::cos(a), std::sin(a)) * r * 1.6);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 60));
    p.drawEllipse(c, r, r);
}

// `at` is the top left corner and `w` roughly the width: the three ellipses span 0.95 w by 0.45 w,
// or 104.5 by 49.5 for w = 110.
void cloud(QPainter& p, QPointF at, qreal w)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QRectF(at.x(), at.y() + w * 0.15, w * 0.5, w * 0.3));
    p.drawEllipse(QRectF(at.x() + w * 0.2, at.y(), w * 0.45, w * 0.4));
    p.drawEllipse(QRectF(at.x() + w * 0.45, at.y() + w * 0.12, w * 0.5, w * 0.32));
}

// The surface starts 20 below the rectangle's top on the left and reaches the top on the right,
// with the two control points giving the roll between. Whatever lies behind shows above that edge,
// so callers paint the sky further down than the rectangle's top.
void ground(QPainter& p, QRectF r, QColor c = QColor(126, 200, 90))
{
    QPainterPath hill;
    hill.moveTo(r.bottomLeft());
    hill.lineTo(r.left(), r.top() + 20);
    hill.cubicTo(r.left() + r.width() * 0.3, r.top() - 15, r.left() + r.width() * 0.6,
                 r.top() + 35, r.right(), r.top());
    hill.lineTo(r.bottomRight());
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(hill);
}

// `base` is the foot of the trunk and `h` nearly the full height: the crown tops out at 1.02 h.
// The trunk goes first so that the leaves cover its upper end.
void tree(QPainter& p, QPointF base, qreal h, QColor leaves = QColor(60, 160, 80))
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 90, 60));
    p.drawRect(QRectF(base.x() - h * 0.06, base.y() - h * 0.45, h * 0.12, h * 0.45));
    p.setBrush(leaves);
    p.drawEllipse(QPointF(base.x(), base.y() - h * 0.7), h * 0.32, h * 0.32);
    p.drawEllipse(QPointF(base.x() - h * 0.2, base.y() - h * 0.55), h * 0.22, h * 0.22);
    p.drawEllipse(QPointF(base.x() + h * 0.2, base.y() - h * 0.55), h * 0.22, h * 0.22);
}

// `c` is the centre of the blossom, not the foot. The stem hangs 3 r below it and the petals reach
// 1.75 r, so r = 8 needs 24 below and 14 around. The stem is drawn first, and the yellow centre
// last, over the inner ends of the petals.
void flower(QPainter& p, QPointF c, qreal r, QColor petals)
{
    p.setPen(QPen(QColor(70, 150, 70), r / 3));
    p.drawLine(c, c + QPointF(0, r * 3));
    p.setPen(Qt::NoPen);
    p.setBrush(petals);
    for (int i = 0; i < 5; ++i) {
        const qreal a = i * 2 * M_PI / 5;
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * r, r * 0.75, r * 0.75);
    }
    p.setBrush(QColor(255, 220, 70));
    p.drawEllipse(c, r * 0.6, r * 0.6);
}

//! A child seen from the front, feet at `feet`; `arms` raises the arms (running, cheering).
void child(QPainter& p, QPointF feet, qreal h, QColor shirt, bool arms = false)
{
    // All parts are fractions of `h`, measured up from the feet. The neck is at 0.68 h and the top
    // of the head at about 0.98 h, so h = 150 puts them 102 and 148 above the feet.
    const qreal head = h * 0.16;
    const QPointF neck = feet - QPointF(0, h * 0.68);
    QPen limb(QColor(250, 205, 170), h * 0.07, Qt::SolidLine, Qt::RoundCap);
    p.setPen(limb);
    // Arms and legs come before the shirt, which then covers the shoulders and the tops of the
    // legs. Lowered hands end 0.36 h above the feet; sportsDay() lays its rope at that height.
    p.drawLine(neck + QPointF(-h * 0.1, h * 0.06),
               neck + (arms ? QPointF(-h * 0.28, -h * 0.15) : QPointF(-h * 0.2, h * 0.32)));
    p.drawLine(neck + QPointF(h * 0.1, h * 0.06),
               neck + (arms ? QPointF(h * 0.28, -h * 0.15) : QPointF(h * 0.2, h * 0.32)));
    p.setPen(QPen(QColor(60, 70, 110), h * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(feet - QPointF(h * 0.07, h * 0.3), feet - QPointF(h * 0.1, 0));
    p.drawLine(feet - QPointF(-h * 0.07, h * 0.3), feet - QPointF(-h * 0.1, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    p.drawRoundedRect(QRectF(neck.x() - h * 0.13, neck.y(), h * 0.26, h * 0.4), h * 0.06,
                      h * 0.06);
    p.setBrush(QColor(250, 215, 180));
    p.drawEllipse(neck - QPointF(0, head * 0.9), head, head);
    p.setBrush(QColor(50, 40, 35));
    // The upper half of an ellipse, 0 to 180 degrees in sixteenths, makes the hair. Its flat edge
    // lies a little above the middle of the head, so the face stays open below.
    p.drawChord(QRectF(neck.x() - head, neck.y() - head * 1.95, head * 2, head * 1.7), 0,
                180 * 16);
}

// Centres bold text in the rectangle and wraps it at words. It leaves the pen in the text colour,
// so a caller that wants shapes without an outline has to turn the pen off again.
void caption(QPainter& p, QRectF r, const QString& text, qreal size, QColor c = Qt::white)
{
    p.setPen(c);
    p.setFont(font(size, true));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// ---- Class circle photos

//! A child's crayon painting on paper: house, sun and flowers, or a rainbow, or a blossom tree.
void painting(QPainter& p, QSizeF s, int kind)
{
    p.fillRect(QRectF(QPointF(), s), QColor(252, 248, 236));
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF paper(20, 20, s.width() - 40, s.height() - 40);
    p.setPen(QPen(QColor(220, 210, 190), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(paper);
    QPen crayon(QColor(90, 170, 80), 10, Qt::SolidLine, Qt::RoundCap);
    p.setPen(crayon);
    // The crayon ground line rises by 10 from left to right; the positions below are mostly fixed
    // numbers for the 480 x 360 photo size.
    p.drawLine(QPointF(40, s.height() - 70), QPointF(s.width() - 40, s.height() - 80));
    if (kind == 0) {
        sun(p, QPointF(s.width() - 90, 80), 30);
        p.setPen(QPen(QColor(200, 80, 60), 6));
        p.setBrush(QColor(245, 170, 120));
        p.drawRect(QRectF(110, 170, 140, 110));
        p.setBrush(QColor(210, 70, 60));
        // The roof follows the walls so that it covers their top edge. It spans 95 to 265 and
        // overhangs the walls, 110 to 250, by 15 on both sides.
        p.drawPolygon(QPolygonF({QPointF(95, 175), QPointF(180, 100), QPointF(265, 175)}));
        p.setBrush(QColor(120, 180, 240));
        p.drawRect(QRectF(150, 210, 40, 40));
        for (int i = 0; i < 4; ++i)
            flower(p, QPointF(300 + i * 35, 230 + (i % 2) * 12), 9, colour(i));
    } else if (kind == 1) {
        // Each band's box shrinks by 12 on every side, so the radii run 160, 148 and on down to
        // 100. The pen is also 12 wide, which makes the bands touch without gaps.
        for (int i = 0; i < 6; ++i) {
            p.setPen(QPen(colour(i), 12, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(80 + i * 12, 80 + i * 12, 320 - i * 24, 320 - i * 24), 0, 180 * 16);
        }
        cloud(p, QPointF(50, 180), 110);
        cloud(p, QPointF(320, 190), 110);
        // A kite on its string.
        p.setPen(QPen(QColor(80, 80, 80), 2));
        p.drawLine(QPointF(390, 60), QPointF(300, 270));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 87, 87));
        p.drawPolygon(QPolygonF({QPointF(390, 30), QPointF(415, 60), QPointF(390, 95),
                                 QPointF(365, 60)}));
    } else {
        tree(p, QPointF(170, s.height() - 75), 220, QColor(250, 170, 200));
        // The remainders scatter the blossoms over the crown the same way on every run: i = 4
        // gives x = 90 + 212 % 170 = 132 and y = 60 + 148 % 120 = 88.
        for (int i = 0; i < 14; ++i) {
            p.setBrush(QColor(255, 120, 170));
            p.drawEllipse(QPointF(90 + (i * 53) % 170, 60 + (i * 37) % 120), 6, 6);
        }
        p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(330, 90, 30, 20), 20 * 16, 140 * 16);
        p.drawArc(QRectF(355, 90, 30, 20), 20 * 16, 140 * 16);
        child(p, QPointF(350, s.height() - 78), 130, colour(4), true);
    }
}

// The shared ground of garden(), cycling() and the sports article. The sky reaches 0.6 of the
// height while the hill begins at 0.45, so the dip on the left of the hill shows sky and not bare
// canvas.
void parkPath(QPainter& p, QSizeF s)
{
    sky(p, QRectF(0, 0, s.width(), s.height() * 0.6));
    cloud(p, QPointF(60, 40), 120);
    ground(p, QRectF(0, s.height() * 0.45, s.width(), s.height() * 0.55));
    // ground() leaves the pen off, so the path gets no outline. It widens from 16 to 70 percent of
    // the width towards the viewer.
    p.setBrush(QColor(225, 205, 160));
    p.drawPolygon(QPolygonF({QPointF(s.width() * 0.42, s.height() * 0.5),
                             QPointF(s.width() * 0.58, s.height() * 0.5),
                             QPointF(s.width() * 0.85, s.height()),
                             QPointF(s.width() * 0.15, s.height())}));
}

//! The botanical garden: trees, flower beds and a path.
void garden(QPainter& p, QSizeF s)
{
    parkPath(p, s);
    // Painted from back to front: trees, then flowers, then children, so the nearer things cover
    // the farther. The remainders vary the tree heights: 120, 140, 160, 120, 140.
    for (int i = 0; i < 5; ++i)
        tree(p, QPointF(40 + i * 100, s.height() * 0.55 + (i % 2) * 10), 120 + (i % 3) * 20);
    for (int i = 0; i < 12; ++i)
        flower(p, QPointF(20 + i * 40, s.height() * 0.78 + (i % 3) * 14), 8, colour(i));
    child(p, QPointF(s.width() * 0.47, s.height() * 0.93), 110, colour(0));
    child(p, QPointF(s.width() * 0.57, s.height() * 0.95), 150, colour(4));
}

//! The sports day, in nine scenes: the track, a relay, a tug of war, the finish, the podium,
//! balloons, jumping rope, the flag parade and the whole class.
void sportsDay(QPainter& p, QSizeF s, int scene)
{
    sky(p, QRectF(0, 0, s.width(), s.height() * 0.45));
    // Bunting across the top.
    for (int i = 0; i < 12; ++i) {
        p.setPen(Qt::NoPen);
        // Adding the scene number shifts the flag colours by one from picture to picture.
        p.setBrush(colour(i + scene));
        const qreal x = i * 42.0;
        p.drawPolygon(QPolygonF({QPointF(x, 18 + (i % 2) * 3), QPointF(x + 34, 20 + (i % 2) * 3),
                                 QPointF(x + 17, 48)}));
    }
    // The track with its lanes.
    const qreal top = s.height() * 0.42;
    // The sky ends at 0.45 of the height and the track starts at 0.42, so no white line can show
    // between them. At a height of 360 the track begins at 151.2.
    p.fillRect(QRectF(0, top, s.width(), s.height() - top), QColor(200, 90, 70));
    p.setPen(QPen(Qt::white, 3));
    // Four lines divide the track into five lanes of about 42 pixels each at a height of 360. The
    // scenes place feet in multiples of that lane height.
    for (int lane = 1; lane < 5; ++lane) {
        const qreal y = top + lane * (s.height() - top) / 5;
        p.drawLine(QPointF(0, y), QPointF(s.width(), y));
    }
    p.fillRect(QRectF(0, top - 24, s.width(), 24), QColor(110, 190, 90));
    const qreal laneH = (s.height() - top) / 5;
    switch (scene) {
    case 0:
    // Both scenes use the same four runners, each one lane lower than the last. Scene 1 moves them
    // 30 to the right, shifts their shirts by one colour, and every other child raises the arms.
    case 1:
        for (int i = 0; i < 4; ++i)
            child(p, QPointF(60 + i * 95 + scene * 30, top + laneH * (i + 1.8)), 120,
                  colour(i + scene), i % 2 == 0);
        break;
    case 2: {
        // Tug of war: the rope at the children's hands, the red mark in the middle.
        const qreal feet = top + laneH * 3.4;
        // Three children stand on each side, at x = 50, 122, 194 and 296, 368, 440. The extra 30
        // opens the gap in which the red mark stands at x = 255.
        for (int i = 0; i < 6; ++i)
            child(p, QPointF(50 + i * 72 + (i >= 3 ? 30 : 0), feet), 115,
                  i < 3 ? colour(0) : colour(4));
        p.setPen(QPen(QColor(170, 130, 80), 6));
        // The lowered hands of a child 115 high are 0.36 * 115, or about 41, above the feet, so a
        // rope at 42 runs through them. Change the two together.
        p.drawLine(QPointF(20, feet - 42), QPointF(s.width() - 20, feet - 42));
        p.setPen(QPen(QColor(235, 60, 60), 6));
        p.drawLine(QPointF(s.width() / 2 + 15, feet - 60), QPointF(s.width() / 2 + 15, feet - 24));
        break;
    }
    case 3:
        // The finish ribbon.
        p.setPen(QPen(QColor(235, 60, 60), 5));
        // The ribbon is drawn before the children, so the first of them passes in front of it.
        p.drawLine(QPointF(s.width() * 0.62, top + laneH * 0.8),
                   QPointF(s.width() * 0.62, top + laneH * 4.6));
        child(p, QPointF(s.width() * 0.6, top + laneH * 3.2), 150, colour(2), true);
        child(p, QPointF(s.width() * 0.35, top + laneH * 4.2), 130, colour(5));
        break;
    case 4: {
        // The podium.
        const QRectF blocks[] = {QRectF(170, top + 30, 140, 160), QRectF(30, top + 70, 140, 120),
                                 QRectF(310, top + 100, 140, 90)};
        // The blocks are listed by place: first in the middle and tallest, second on the left,
        // third on the right. Their tops differ but all end at top + 190. Each child's feet stand
        // on the middle of a block's upper edge, and only the first raises the arms. The pen is
        // reset in each round because caption() and child() change the painter's state.
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 250, 250));
            p.drawRect(blocks[i]);
            caption(p, blocks[i], QString::number(i + 1), 48, QColor(200, 90, 70));
            child(p, QPointF(blocks[i].center().x(), blocks[i].top()), 120, colour(i), i == 0);
        }
        break;
    }
    case 5:
        for (int i = 0; i < 9; ++i) {
            // Three heights repeat across the nine balloons: 80, 110 and 140. The string starts at
            // the balloon's lower edge and drifts 10 to the right.
            const QPointF at(40 + i * 50, 80 + (i % 3) * 30);
            p.setPen(QPen(QColor(90, 90, 90), 1.5));
            p.drawLine(at + QPointF(0, 26), at + QPointF(10, 140));
            p.setPen(Qt::NoPen);
            p.setBrush(colour(i));
            p.drawEllipse(at, 20, 26);
        }
        child(p, QPointF(s.width() * 0.5, top + laneH * 4), 140, colour(6), true);
        break;
    case 6:
        // Jumping rope.
        p.setPen(QPen(QColor(60, 60, 60), 4));
        p.setBrush(Qt::NoBrush);
        // The arc from 200 to 340 degrees is the lower part of the ellipse. Its lowest point is at
        // top + 150, while the feet are near top + 109 in a 360-high picture, so the rope passes
        // under the child.
        p.drawArc(QRectF(s.width() / 2 - 90, top - 40, 180, 190), 200 * 16, 140 * 16);
        child(p, QPointF(s.width() / 2, top + laneH * 2.6), 150, colour(3), true);
        break;
    case 7:
        // The flag parade.
        for (int i = 0; i < 5; ++i) {
            // Every second child walks 0.4 of a lane lower. The pole stands 25 to the right of the
            // feet, and the flag hangs from the pole's upper end.
            const QPointF feet(50 + i * 90, top + laneH * (2.5 + (i % 2) * 0.4));
            child(p, feet, 115, colour(4));
            p.setPen(QPen(QColor(120, 120, 120), 3));
            p.drawLine(feet + QPointF(25, -80), feet + QPointF(25, -160));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 50, 50));
            p.drawRect(QRectF(feet.x() + 25, feet.y() - 160, 46, 30));
        }
        break;
    // pictures() reaches this with scene 8, the ninth picture.
    default:
        // The whole class in two rows with a banner.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 60, 60));
        p.drawRect(QRectF(60, top - 110, s.width() - 120, 44));
        caption(p, QRectF(60, top - 110, s.width() - 120, 44), QStringLiteral("一年级(1)班 加油！"),
                24);
        // The back row goes first so that the front row overlaps it. The front row starts 27
        // further right, about half the spacing of 56, and its children look out between those
        // behind.
        for (int i = 0; i < 8; ++i)
            child(p, QPointF(45 + i * 56, top + laneH * 2.4), 100, colour(i));
        for (int i = 0; i < 7; ++i)
            child(p, QPointF(72 + i * 56, top + laneH * 4.3), 110, colour(i + 3));
        break;
    }
}

//! A bicycle ridden on a park path (the demo parent's own post).
void cycling(QPainter& p, QSizeF s, int variant)
{
    parkPath(p, s);
    tree(p, QPointF(60, s.height() * 0.62), 150);
    tree(p, QPointF(s.width() - 60, s.height() * 0.6), 170);
    // The centre of the left wheel; the other wheel, the frame and the rider are all placed from
    // it. The variant moves the whole bicycle, changes the frame colour and raises the rider's
    // arms.
    const QPointF hub(s.width() * (variant ? 0.55 : 0.42), s.height() * 0.86);
    QPen frame(colour(variant ? 4 : 0), 7, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 40), 6));
    p.drawEllipse(hub, 38, 38);
    p.drawEllipse(hub + QPointF(120, 0), 38, 38);
    p.setPen(frame);
    // One unbroken line draws the frame: from the left wheel up and along the top to the right
    // wheel, back to the pedals at (58, 0) and up again. The rider's feet are set at (60, -20),
    // just above the pedals.
    p.drawPolyline(QPolygonF({hub, hub + QPointF(45, -55), hub + QPointF(100, -55),
                              hub + QPointF(120, 0), hub + QPointF(58, 0), hub + QPointF(45, -55)}));
    child(p, hub + QPointF(60, -20), 150, colour(2), variant == 1);
}

//! Reading at home: an open book, a stack, a lamp, or the reading card.
void reading(QPainter& p, QSizeF s, int variant)
{
    p.fillRect(QRectF(QPointF(), s), QColor(246, 238, 222));
    p.fillRect(QRectF(0, s.height() * 0.62, s.width(), s.height() * 0.38), QColor(190, 140, 95));
    // What each variant shows: 0 the open book and the lamp, 1 the large stack and the lamp, 2 the
    // book with the small stack and no lamp, 3 the card alone. article() also uses variant 2.
    if (variant == 0 || variant == 2) {
        // An open book.
        p.setPen(QPen(QColor(120, 120, 120), 2));
        p.setBrush(Qt::white);
        // Both pages share the spine at x = 240, and the right one mirrors the left. The text
        // lines below slope down towards the spine as the pages do.
        p.drawPolygon(QPolygonF({QPointF(90, 150), QPointF(240, 170), QPointF(240, 300),
                                 QPointF(90, 280)}));
        p.drawPolygon(QPolygonF({QPointF(390, 150), QPointF(240, 170), QPointF(240, 300),
                                 QPointF(390, 280)}));
        p.setPen(QPen(QColor(170, 170, 170), 3));
        for (int i = 0; i < 6; ++i) {
            p.drawLine(QPointF(105, 180 + i * 16), QPointF(225, 195 + i * 16));
            p.drawLine(QPointF(255, 195 + i * 16), QPointF(375, 180 + i * 16));
        }
    }
    if (variant == 1 || variant == 2) {
        // A stack of books: in the middle, or small beside the open book.
        const qreal x = variant == 1 ? 150 : 400;
        const qreal width = variant == 1 ? 180 : 66;
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour(i + 3));
            // Each book higher up starts 4 further left and is 8 wider. In the small stack the top
            // one spans 388 to 478, which just fits the picture width of 480; a wider base would
            // be cut off.
            p.drawRoundedRect(QRectF(x - i * 4, 200 - i * 32, width + i * 8, 28), 4, 4);
        }
    }
    if (variant == 3) {
        // The reading card of day seven.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(70, 50, 340, 260), 16, 16);
        caption(p, QRectF(70, 60, 340, 60), QStringLiteral("亲子阅读打卡"), 30, QColor(60, 60, 60));
        // Ten boxes in two rows of five, with `day` counted from zero. Day 6 is printed as 7, sits
        // second in the lower row and is the last green one.
        for (int day = 0; day < 10; ++day) {
            const QRectF box(95 + (day % 5) * 60, 140 + (day / 5) * 70, 50, 50);
            p.setPen(QPen(QColor(200, 200, 200), 2));
            p.setBrush(day < 7 ? QColor(111, 207, 151) : Qt::white);
            p.drawRoundedRect(box, 8, 8);
            caption(p, box, QString::number(day + 1), 20, day < 7 ? Qt::white : QColor(150, 150, 150));
        }
    } else if (variant != 2) {
        // The lamp.
        p.setPen(QPen(QColor(80, 80, 80), 6));
        p.drawLine(QPointF(420, 230), QPointF(420, 90));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 210, 90));
        p.drawPolygon(QPolygonF({QPointF(380, 110), QPointF(460, 110), QPointF(440, 60),
                                 QPointF(400, 60)}));
    }
}

//! The second class: the blackboard of the maths lesson, or the paper crafts on the wall.
void classroom(QPainter& p, QSizeF s, int variant)
{
    p.fillRect(QRectF(QPointF(), s), QColor(240, 232, 210));
    if (variant == 0) {
        p.setPen(QPen(QColor(150, 110, 70), 10));
        p.setBrush(QColor(40, 85, 60));
        p.drawRect(QRectF(40, 40, s.width() - 80, 220));
        caption(p, QRectF(40, 60, s.width() - 80, 100), QStringLiteral("3 + 4 = 7"), 56);
        caption(p, QRectF(40, 160, s.width() - 80, 80), QStringLiteral("5 + 2 = ?"), 40,
                QColor(255, 240, 150));
        // The floor strip uses fixed numbers that end at 360, the height of a photo.
        p.fillRect(QRectF(0, 290, s.width(), 70), QColor(200, 160, 110));
    } else {
        // Six cards in three columns and two rows. The flower is centred 20 above the middle of
        // its card because its stem hangs 48 below the blossom; it ends 28 below the middle, well
        // inside the card's 65.
        for (int i = 0; i < 6; ++i) {
            const QRectF card(40 + (i % 3) * 140, 40 + (i / 3) * 150, 120, 130);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(card);
            flower(p, card.center() - QPointF(0, 20), 16, colour(i));
        }
    }
}

//! A board's cover: the school under a wide sky.
void cover(QPainter& p, QSizeF s, int variant)
{
    sky(p, QRectF(QPointF(), s), variant ? QColor(250, 170, 120) : QColor(90, 170, 245),
        variant ? QColor(255, 230, 190) : QColor(210, 235, 255));
    cloud(p, QPointF(60, 50), 150);
    cloud(p, QPointF(420, 80), 120);
    ground(p, QRectF(0, s.height() * 0.62, s.width(), s.height() * 0.38));
    // On the 640 x 400 cover the school is 256 x 136 with its corner at (192, 144). The roof and
    // windows are offset from this box in fixed pixels, so they suit that size.
    const QRectF school(s.width() * 0.3, s.height() * 0.36, s.width() * 0.4, s.height() * 0.34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 245, 235));
    p.drawRect(school);
    p.setBrush(QColor(220, 80, 70));
    // The peak is taken from the middle of the building, 110 above it, which is 42 above the walls
    // at cover size. The eaves reach 20 beyond each wall.
    p.drawPolygon(QPolygonF({school.topLeft() - QPointF(20, 0), school.center() - QPointF(0, 110),
                             school.topRight() + QPointF(20, 0)}));
    p.setBrush(QColor(120, 180, 240));
    // Windows 36 wide at steps of 60, starting 20 in, also end 20 before the right wall at cover
    // size.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(school.left() + 20 + i * 60, school.top() + 25, 36, 36));
    p.setBrush(QColor(150, 100, 70));
    p.drawRect(QRectF(school.center().x() - 22, school.bottom() - 60, 44, 60));
    // The jump of 360 after the third tree skips the school: the trees stand at 30, 75 and 120,
    // then at 525, 570 and 615.
    for (int i = 0; i < 6; ++i)
        tree(p, QPointF(30 + i * 45 + (i > 2 ? 360 : 0), s.height() * 0.78), 110);
}

// ---- The public account's article pictures

void article(QPainter& p, QSizeF s, int kind)
{
    // The titles are in the order of `kind`, which must be 0 to 3. The last branch would draw for
    // other values as well, but the title lookup has no such fallback.
    static const char* const titles[] = {"防溺水安全教育", "亲子共读好时光", "阳光体育 一起运动",
                                         "健康午餐 营养均衡"};
    if (kind == 0) {
        sky(p, QRectF(QPointF(), s));
        p.setPen(Qt::NoPen);
        // Five bands of 36 fill the lower half of a 360-high picture exactly, from 180 to 360,
        // each a little lighter than the one above.
        for (int i = 0; i < 5; ++i) {
            p.setBrush(QColor(40 + i * 10, 120 + i * 15, 210));
            p.drawRect(QRectF(0, s.height() * 0.5 + i * 36, s.width(), 36));
        }
        // The warning sign.
        p.setBrush(QColor(255, 205, 40));
        p.drawPolygon(QPolygonF({QPointF(s.width() / 2, 40), QPointF(s.width() / 2 + 90, 190),
                                 QPointF(s.width() / 2 - 90, 190)}));
        caption(p, QRectF(s.width() / 2 - 40, 90, 80, 100), QStringLiteral("!"), 70,
                QColor(40, 40, 40));
    } else if (kind == 1) {
        reading(p, s, 2);
    } else if (kind == 2) {
        parkPath(p, s);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(235, 120, 50));
        p.drawEllipse(QPointF(s.width() * 0.65, s.height() * 0.8), 30, 30);
        child(p, QPointF(s.width() * 0.4, s.height() * 0.95), 170, colour(4), true);
    } else {
        p.fillRect(QRectF(QPointF(), s), QColor(250, 240, 225));
        p.setPen(QPen(QColor(210, 210, 210), 4));
        p.setBrush(Qt::white);
        // The plate comes first and the three foods are painted over it.
        p.drawEllipse(QPointF(s.width() / 2, s.height() / 2 + 20), 150, 120);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 245));
        p.drawEllipse(QPointF(s.width() / 2 - 50, s.height() / 2 + 20), 55, 45);
        p.setBrush(QColor(111, 190, 90));
        p.drawEllipse(QPointF(s.width() / 2 + 50, s.height() / 2 - 10), 50, 35);
        p.setBrush(QColor(235, 110, 80));
        p.drawEllipse(QPointF(s.width() / 2 + 45, s.height() / 2 + 60), 45, 30);
    }
    // The dark strip is painted last and is partly transparent, so the picture still shows through
    // while the white title stays readable.
    p.fillRect(QRectF(0, s.height() - 56, s.width(), 56), QColor(0, 0, 0, 110));
    caption(p, QRectF(0, s.height() - 56, s.width(), 56), QString::fromUtf8(titles[kind]), 24);
}

// ---- Avatars

//! A face on a coloured ground: short or long hair, glasses for one teacher.
void face(QPainter& p, QSizeF s, QColor ground, QColor shirt, bool longHair, bool glasses)
{
    p.fillRect(QRectF(QPointF(), s), ground);
    // The face is designed on a grid of 120 units, so at the avatar size one unit is one pixel and
    // other widths scale evenly.
    const qreal u = s.width() / 120;
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    // The ellipse reaches from 86 to 156 units, past the lower edge of a square picture, so only
    // its upper part appears as shoulders.
    p.drawEllipse(QRectF(20 * u, 86 * u, 80 * u, 70 * u));
    p.setBrush(QColor(50, 40, 35));
    // Long hair has to come before the face, which then covers its middle and leaves 6 units
    // showing at either side. It uses the brown brush set just above.
    if (longHair)
        p.drawRoundedRect(QRectF(28 * u, 26 * u, 64 * u, 72 * u), 30 * u, 30 * u);
    p.setBrush(QColor(250, 215, 180));
    p.drawEllipse(QRectF(34 * u, 28 * u, 52 * u, 58 * u));
    p.setBrush(QColor(50, 40, 35));
    p.drawChord(QRectF(32 * u, 20 * u, 56 * u, 40 * u), 0, 180 * 16);
    p.drawEllipse(QPointF(50 * u, 58 * u), 3 * u, 3.5 * u);
    p.drawEllipse(QPointF(70 * u, 58 * u), 3 * u, 3.5 * u);
    p.setPen(QPen(QColor(200, 90, 80), 2.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The lower part of a small ellipse, 200 to 340 degrees, gives a smile.
    p.drawArc(QRectF(52 * u, 62 * u, 16 * u, 10 * u), 200 * 16, 140 * 16);
    // The lenses rely on the empty brush set for the mouth; with a filled one they would hide the
    // eyes. The bridge joins their inner edges at 58 and 62.
    if (glasses) {
        p.setPen(QPen(QColor(40, 40, 40), 2 * u));
        p.drawEllipse(QPointF(50 * u, 58 * u), 8 * u, 7 * u);
        p.drawEllipse(QPointF(70 * u, 58 * u), 8 * u, 7 * u);
        p.drawLine(QPointF(58 * u, 58 * u), QPointF(62 * u, 58 * u));
    }
}

//! The public account's mark: a book on the service's blue.
void publicMark(QPainter& p, QSizeF s)
{
    p.fillRect(QRectF(QPointF(), s), QColor(0, 110, 255));
    p.setPen(QPen(Qt::white, 5));
    p.setBrush(Qt::NoBrush);
    // Returns to its first point to close the outline, then the spine is drawn separately. The
    // coordinates are fixed for the 120 x 120 avatar.
    p.drawPolyline(QPolygonF({QPointF(20, 40), QPointF(60, 50), QPointF(100, 40),
                              QPointF(100, 88), QPointF(60, 98), QPointF(20, 88), QPointF(20, 40)}));
    p.drawLine(QPointF(60, 50), QPointF(60, 98));
}

// ---- Pictures of the administrator notices

void campusMap(QPainter& p, QSizeF s, bool route)
{
    p.fillRect(QRectF(QPointF(), s), QColor(236, 244, 230));
    // The plan is laid out for a width of 480. A thumbnail of 160 scales by a third, text and pens
    // included. The ground is filled before scaling because its rectangle is in real pixels.
    const qreal u = s.width() / 480;
    p.scale(u, u);
    const QRectF buildings[] = {QRectF(40, 40, 150, 90), QRectF(290, 40, 150, 90),
                                QRectF(40, 230, 150, 90), QRectF(290, 230, 150, 90)};
    static const char* const names[] = {"教学楼", "图书馆", "食堂", "体育馆"};
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(150, 150, 150), 2));
        p.setBrush(colour(i + 2).lighter(130));
        p.drawRect(buildings[i]);
        caption(p, buildings[i], QString::fromUtf8(names[i]), 22, QColor(60, 60, 60));
    }
    // The two roads run through the gaps between the buildings: 160 to 200 lies between the rows
    // and 220 to 260 between the columns.
    p.fillRect(QRectF(0, 160, 480, 40), QColor(210, 210, 200));
    p.fillRect(QRectF(220, 0, 40, 360), QColor(210, 210, 200));
    if (route) {
        p.setPen(QPen(QColor(235, 60, 60), 6, Qt::DashLine, Qt::RoundCap));
        // The route follows the middle of the roads: up at x = 240, right along y = 180, then up
        // to y = 135, just below the second building, whose lower edge is at 130.
        p.drawPolyline(QPolygonF({QPointF(240, 350), QPointF(240, 180), QPointF(365, 180),
                                  QPointF(365, 135)}));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 60, 60));
        p.drawEllipse(QPointF(240, 345), 10, 10);
    }
}

void holidayCalendar(QPainter& p, QSizeF s)
{
    p.fillRect(QRectF(QPointF(), s), Qt::white);
    const qreal u = s.width() / 480;
    p.scale(u, u);
    p.fillRect(QRectF(0, 0, 480, 60), QColor(235, 87, 87));
    caption(p, QRectF(0, 0, 480, 60), QStringLiteral("寒假校历"), 28);
    // Five rows of seven boxes on the 480-wide layout. The last box ends at (462, 349), inside the
    // 360 of height.
    for (int day = 0; day < 35; ++day) {
        const QRectF box(20 + (day % 7) * 64, 75 + (day / 7) * 56, 58, 50);
        // Counted from zero, so the first holiday box is the one that shows 20.
        const bool holiday = day >= 19;
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.setBrush(holiday ? QColor(255, 230, 230) : QColor(248, 248, 248));
        p.drawRect(box);
        // Numbers start again after 31: box 30 shows 31, box 31 shows 1, and the last one shows 4.
        caption(p, box, QString::number(day % 31 + 1), 20,
                holiday ? QColor(220, 60, 60) : QColor(90, 90, 90));
    }
}

// Lists each picture with the function that draws it. Nothing is painted yet. The order here is
// the order of the resource list, and names must differ, since a repeated one would overwrite the
// earlier file.
QList<Picture> pictures()
{
    QList<Picture> list;
    const auto add = [&list](const QString& name, QSize size, Draw draw) {
        list.append({name, size, std::move(draw)});
    };
    // File names count from one and the drawing variants from zero, so sports-3 is scene 2. The
    // lambdas copy `i` because they run after the loop has ended.
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("art-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { painting(p, s, i); });
    add(QStringLiteral("garden-1"), kPhoto, garden);
    for (int i = 0; i < 9; ++i)
        add(QStringLiteral("sports-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { sportsDay(p, s, i); });
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("bike-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { cycling(p, s, i); });
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("reading-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { reading(p, s, i); });
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("classroom-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { classroom(p, s, i); });
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("cover-%1").arg(101 + i), kCover,
            [i](QPainter& p, QSizeF s) { cover(p, s, i); });
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("news-%1").arg(i + 1), kPhoto,
            [i](QPainter& p, QSizeF s) { article(p, s, i); });

    // Avatars: the teachers, the parents (their child's picture) and the public account.
    struct Person {
        int id;
        bool longHair;
        bool glasses;
    };
    // The id becomes part of the file name, as in avatar-2001; the two flags choose long hair and
    // glasses.
    const Person people[] = {{2001, true, false},  {2002, false, true},  {2003, false, false},
                             {3001, false, false}, {3002, false, false}, {3003, true, false},
                             {3004, true, false},  {3005, false, false}, {3006, true, false},
                             {3007, false, false}, {3008, true, false},  {3009, false, false},
                             {3010, true, false},  {3011, false, false}};
    int n = 0;
    for (const Person& person : people) {
        // Ground and shirt are three steps apart in a list of seven, so they do not start from the
        // same colour. After seven people the pairs repeat.
        const QColor ground = pale(colour(n));
        const QColor shirt = colour(n + 3);
        ++n;
        add(QStringLiteral("avatar-%1").arg(person.id), kAvatar,
            [=](QPainter& p, QSizeF s) { face(p, s, ground, shirt, person.longHair, person.glasses); });
    }
    add(QStringLiteral("avatar-9001"), kAvatar, publicMark);

    // The notice pictures are made twice, at 480 x 360 and at 160 x 120. Both have the same
    // proportions, so the drawings, which scale by width, fill either one.
    for (const bool thumb : {false, true}) {
        const QSize size = thumb ? kThumb : kPhoto;
        const QString suffix = thumb ? QStringLiteral("-thumb") : QString();
        add(QStringLiteral("open-day-map") + suffix, size,
            [](QPainter& p, QSizeF s) { campusMap(p, s, false); });
        add(QStringLiteral("open-day-route") + suffix, size,
            [](QPainter& p, QSizeF s) { campusMap(p, s, true); });
        add(QStringLiteral("holiday-calendar") + suffix, size, holidayCalendar);
    }
    return list;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before text is painted, and it removes Qt's own options
    // from the arguments before they are counted.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: falen-demo-pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.filePath(QStringLiteral("pictures"))))
        return 1;
    QStringList names;
    bool ok = true;
    for (const Picture& picture : pictures()) {
        // JPEG has no transparency, so the format has no alpha channel and the canvas starts white
        // where a scene leaves it bare.
        QImage image(picture.size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter goes out of scope before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            picture.draw(painter, QSizeF(picture.size));
        }
        const QString name = picture.name + QStringLiteral(".jpg");
        // Quality 70 keeps the files small. A failed save clears `ok` but the loop goes on, and
        // the name is listed all the same.
        ok &= image.save(folder.filePath(QStringLiteral("pictures/") + name), "JPG", 70);
        names << name;
    }

    QFile qrc(folder.filePath(QStringLiteral("pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&qrc);
    // The alias drops the pictures/ folder, so a file is reached as :/demo-pictures/art-1.jpg.
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/demo-pictures\">\n";
    for (const QString& name : names)
        out << "    <file alias=\"" << name << "\">pictures/" << name << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    // A picture that could not be saved gives 1, even though the resource list has been written.
    return ok ? 0 : 1;
}
