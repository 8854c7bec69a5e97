// The personal page's pictures: the more button of the own page and the frame around the avatar
// on the cover. Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// Three dots in a row.
void navigationMore(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (qreal x : {6.5, 13.5, 20.5})
        p.drawEllipse(QRectF(x, 13, 4, 4));
}

// A white rounded square with a faint edge, the avatar laid inside it.
void homepageAvatarFrame(QPainter& p, const QColor&)
{
    p.setPen(pen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 54, 54), 3, 3);
}

} // namespace

bool saveUserPageIcons(const QString& folder, QStringList& names)
{
    bool ok = save(folder, QStringLiteral("NavigationButtonMore"), {30, 30}, Qt::white,
                   navigationMore, names);
    ok &= save(folder, QStringLiteral("NavigationButtonMoreHL"), {30, 30}, QColor(200, 228, 255),
               navigationMore, names);
    ok &= save(folder, QStringLiteral("Class_homepage_avatar_bg"), {55, 55}, QColor(),
               homepageAvatarFrame, names);
    return ok;
}
