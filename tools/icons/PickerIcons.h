// The pictures of the recipient pickers and the add-contact screens: the half mark, the two
// entry icons, the chip and confirm backgrounds, the footer bar's pieces, the delete mark, the
// class filter button, the school icon and the gender marks. Included by main.cpp after its
// drawing helpers (save, pen).
#pragma once

namespace {

// Draws the pickers' marks, buttons and backgrounds, each in absolute coordinates matched to the
// size in its save call, with savePickerIcons as the entry point. Some drawings take their colour
// from that call: roundedFill, the two footer arrows and the funnel. The others leave the
// parameter unnamed and use fixed colours, so the colour passed for them changes nothing. Layered
// pictures depend on paint order, a filled shape first and the light symbol over it.
void contactHalfselected(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setPen(pen(kWhite, 2));
    p.drawLine(QPointF(6.5, 11), QPointF(15.5, 11));
}

// One head: writing to persons.
void sendToPerson(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    p.setBrush(kWhite);
    // Head and shoulders share the centre line x 12, the middle of the 24 wide badge.
    p.drawEllipse(QRectF(8.5, 4.5, 7, 7));
    p.drawRoundedRect(QRectF(5, 13, 14, 7), 3, 3);
}

// Three heads: writing to groups.
void sendToMany(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 190, 110));
    p.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    p.setBrush(kWhite);
    // The side heads mirror each other about x 12 and stay 0.5 clear of the middle one, which
    // keeps three heads readable at this size.
    p.drawEllipse(QRectF(9, 4, 6, 6));
    p.drawEllipse(QRectF(3.5, 7, 5, 5));
    p.drawEllipse(QRectF(15.5, 7, 5, 5));
    p.drawRoundedRect(QRectF(7, 11.5, 10, 8), 3, 3);
    // Each side body overlaps the middle one by 2 units. All are white, so they merge into one
    // silhouette.
    p.drawRoundedRect(QRectF(2, 13, 7, 6), 2.5, 2.5);
    p.drawRoundedRect(QRectF(15, 13, 7, 6), 2.5, 2.5);
}

// One shape serves several names, with the colour alone telling them apart. It fills the 20 by 20
// picture to its edges, and only the corners outside the radius 5 arcs stay unpainted.
void roundedFill(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(0, 0, 20, 20), 5, 5);
}

// The chosen-recipients bar: a light rounded field with a thin frame.
void footerField(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(214, 214, 218), 1));
    p.setBrush(QColor(244, 244, 246));
    // The half-unit inset keeps the 1 wide frame inside the picture: centred on 0.5 and 19.5, it
    // covers 0 to 1 and 19 to 20.
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 5, 5);
}

void arrowUp(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawPolyline(QPolygonF({QPointF(5, 11), QPointF(12, 4), QPointF(19, 11)}));
}

// arrowUp mirrored about y 7.5, the middle of the 15 high picture: 11 and 4 change places. Change
// both together to keep them a pair.
void arrowDown(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.drawPolyline(QPolygonF({QPointF(5, 4), QPointF(12, 11), QPointF(19, 4)}));
}

// Same disc and bar positions as contactHalfselected; the red fill and the slightly thicker bar
// set it apart.
void deleteMark(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 59, 48));
    p.drawEllipse(QRectF(1, 1, 20, 20));
    p.setPen(pen(kWhite, 2.2));
    p.drawLine(QPointF(6.5, 11), QPointF(15.5, 11));
}

// A funnel: narrowing the list to one class.
void filterFunnel(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 1.8));
    // The picture is 30 by 44, and the funnel takes only y 13 to 30, so it sits near the middle of
    // the height with empty space above and below.
    p.drawPolygon(QPolygonF({QPointF(6, 13), QPointF(24, 13), QPointF(17, 21), QPointF(17, 28),
                             QPointF(13, 30), QPointF(13, 21)}));
}

void plusMark(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 149, 0));
    // The 15 unit picture has its centre at 7.5, so the disc and both bars use half units to stay
    // symmetrical. Each arm of the plus is 3.5 long.
    p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    p.setPen(pen(kWhite, 1.6));
    p.drawLine(QPointF(7.5, 4), QPointF(7.5, 11));
    p.drawLine(QPointF(4, 7.5), QPointF(11, 7.5));
}

// A school house with a flag.
void schoolHouse(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 149, 0));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 5, 5);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(8, 18), QPointF(20, 10), QPointF(32, 18)}));
    p.drawRect(QRectF(11, 18, 18, 13));
    // The door is painted in the badge's orange over the white wall, so it looks like an opening.
    // It must come after the wall and keep the badge's colour; both end at y 31.
    p.setBrush(QColor(255, 149, 0));
    p.drawRect(QRectF(18, 23, 4, 8));
    p.setPen(pen(kWhite, 1.5));
    p.drawLine(QPointF(20, 10), QPointF(20, 4));
    p.drawLine(QPointF(20, 4), QPointF(25, 6));
}

void genderMale(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(71, 165, 253), 1.8));
    p.drawEllipse(QRectF(2, 6, 10, 10));
    // Starts on the circle: (10.5, 7.5) is about 4.95 from the centre (7, 11), and the radius is
    // 5. From there it runs at 45 degrees to the arrow's corner.
    p.drawLine(QPointF(10.5, 7.5), QPointF(16, 2));
    p.drawPolyline(QPolygonF({QPointF(11.5, 2), QPointF(16, 2), QPointF(16, 6.5)}));
}

void genderFemale(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(255, 94, 140), 1.8));
    p.drawEllipse(QRectF(4, 1.5, 10, 10));
    // The stem starts at the circle's lowest point, y 1.5 + 10 = 11.5, so the two meet without a
    // gap.
    p.drawLine(QPointF(9, 11.5), QPointF(9, 17));
    p.drawLine(QPointF(6, 14.5), QPointF(12, 14.5));
}

bool savePickerIcons(const QString& folder, QStringList& names)
{
    bool ok = save(folder, QStringLiteral("ContactHalfselected"), {22, 22}, kWhite,
                   contactHalfselected, names);
    ok &= save(folder, QStringLiteral("QEVSendToPerson"), {24, 24}, kWhite, sendToPerson, names);
    ok &= save(folder, QStringLiteral("QEVSendToMuti"), {24, 24}, kWhite, sendToMany, names);
    // The colour matters here: roundedFill paints with it, so this and ConfirmPressed come out as
    // the same blue picture under two names.
    ok &= save(folder, QStringLiteral("selectedGroupBg"), {20, 20}, kBlue, roundedFill, names);
    ok &= save(folder, QStringLiteral("ConfirmNoPressed"), {20, 20}, QColor(190, 196, 206),
               roundedFill, names);
    ok &= save(folder, QStringLiteral("ConfirmPressed"), {20, 20}, kBlue, roundedFill, names);
    ok &= save(folder, QStringLiteral("footerViewBg"), {20, 20}, kWhite, footerField, names);
    ok &= save(folder, QStringLiteral("FooterbuttonPush"), {24, 15}, kGrey, arrowUp, names);
    ok &= save(folder, QStringLiteral("FooterbuttonPop"), {24, 15}, kGrey, arrowDown, names);
    ok &= save(folder, QStringLiteral("ContactDelete"), {22, 22}, kWhite, deleteMark, names);
    // The funnel is stroked in the colour given here, so it comes out white.
    ok &= save(folder, QStringLiteral("NavigationButtonSelectContact"), {30, 44}, kWhite,
               filterFunnel, names);
    ok &= save(folder, QStringLiteral("PlusStandardTitleImage"), {15, 15}, kWhite, plusMark,
               names);
    ok &= save(folder, QStringLiteral("SameSchoolTeacher"), {40, 40}, kWhite, schoolHouse, names);
    ok &= save(folder, QStringLiteral("Gender_male"), {18, 18}, kWhite, genderMale, names);
    ok &= save(folder, QStringLiteral("Gender_female"), {18, 18}, kWhite, genderFemale, names);
    return ok;
}

} // namespace
