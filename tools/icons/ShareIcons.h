// The pictures of sharing to class boards and of the discovery tab: the board row's icon, its
// arrow, the link cards' icons, the picker's ticks and the refresh button. Included by main.cpp
// after its drawing helpers (save, pen).
#pragma once

namespace {

// Two heads over a board: choosing classes.
void shareSelectClass(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(23, 135, 255));
    p.drawRoundedRect(QRectF(1, 1, 28, 28), 6, 6);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(7, 7, 7, 7));
    p.drawEllipse(QRectF(16, 7, 7, 7));
    p.drawRoundedRect(QRectF(5, 16, 20, 8), 3, 3);
}

// A chevron pointing right, grey: the row opens a further screen.
void cellUnfold(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(170, 170, 176), 2));
    p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
}

// A news page: a sheet with lines on the brand's blue.
void publicShareIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 5, 5);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(9, 7, 22, 26), 2, 2);
    p.setPen(pen(kBlue, 2));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(13, 13 + 5 * i), QPointF(i == 3 ? 21 : 27, 13 + 5 * i));
}

// A link: two chain rings on green.
void forumShareLink(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 190, 110));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 5, 5);
    p.setPen(pen(kWhite, 3));
    p.setBrush(Qt::NoBrush);
    p.save();
    p.translate(20, 20);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-13, -4.5, 14, 9), 4.5, 4.5);
    p.drawRoundedRect(QRectF(-1, -4.5, 14, 9), 4.5, 4.5);
    p.restore();
}

bool saveShareIcons(const QString& folder, QStringList& names)
{
    bool ok = save(folder, QStringLiteral("ShareSelectClass"), {30, 30}, kWhite, shareSelectClass,
                   names);
    ok &= save(folder, QStringLiteral("ContactCellUnfold"), {24, 24}, kWhite, cellUnfold, names);
    ok &= save(folder, QStringLiteral("PublicShareIcon"), {40, 40}, kWhite, publicShareIcon,
               names);
    ok &= save(folder, QStringLiteral("ForumShareLink"), {40, 40}, kWhite, forumShareLink, names);
    ok &= save(folder, QStringLiteral("NavigationButtonRefresh"), {30, 30}, kWhite,
               refreshArrow, names);
    ok &= save(folder, QStringLiteral("NavigationButtonRefreshHL"), {30, 30},
               QColor(200, 228, 255), refreshArrow, names);
    return ok;
}

} // namespace
