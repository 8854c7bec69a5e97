// Draws the client's own simple icons into PNG files and writes the resource list for them.
// Usage: falen-icons <output folder>   (the repository keeps the result in resources/images)
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {
const QColor kBlue(71, 165, 253);
const QColor kGrey(134, 142, 162);
const QColor kWhite(255, 255, 255);

using Draw = std::function<void(QPainter&, const QColor&)>;

QPen pen(const QColor& color, qreal width)
{
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

bool save(const QString& folder, const QString& name, QSize size, const QColor& color,
    const Draw& draw, QStringList& names)
{
    // Drawn at twice the size and scaled down for smooth edges.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        draw(painter, color);
    }
    const QImage out = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    names << name;
    return out.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void chevronLeft(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2.5));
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

void avatar(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(208, 213, 222));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 4, 4);
    p.setBrush(kWhite);
    p.drawEllipse(QRectF(13, 7, 14, 14));
    QPainterPath body;
    body.moveTo(6, 40);
    body.cubicTo(6, 26, 34, 26, 34, 40);
    p.drawPath(body);
}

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
        p.drawPie(QRectF(-15, -15, 30, 30), 0, 100 * 16);
        p.restore();
    }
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
    p.drawPolyline(QPolygonF({QPointF(12, 25), QPointF(25, 13), QPointF(38, 25)}));
    p.drawPolyline(QPolygonF({QPointF(16, 23), QPointF(16, 37), QPointF(34, 37), QPointF(34, 23)}));
}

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
    p.drawArc(QRectF(2, 15, 14, 14), 0, 180 * 16);
    p.drawArc(QRectF(14, 15, 14, 14), 0, 180 * 16);
}

void tabStudy(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({QPointF(4, 7), QPointF(15, 9), QPointF(15, 25), QPointF(4, 23)}));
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
    p.drawArc(QRectF(5, 16, 20, 20), 0, 180 * 16);
}

void tabBarBackground(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 375, 49), QColor(248, 248, 248));
    p.fillRect(QRectF(0, 0, 375, 0.5), QColor(200, 199, 204));
}
} // namespace

int main(int argc, char** argv)
{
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
    const struct {
        const char* name;
        void (*draw)(QPainter&, const QColor&);
    } tabs[] = {{"TabMessage", tabMessage}, {"TabClass", tabClass}, {"TabStudy", tabStudy},
        {"TabFind", tabFind}, {"TabMe", tabMe}};
    for (const auto& tab : tabs) {
        const QString name = QString::fromLatin1(tab.name);
        ok &= save(folder, name, {30, 30}, kGrey, tab.draw, names);
        ok &= save(folder, name + QStringLiteral("ParentHL"), {30, 30}, kBlue, tab.draw, names);
    }
    ok &= save(folder, QStringLiteral("QEVTabBarBg"), {375, 49}, kWhite, tabBarBackground, names);

    // The resource list sits beside the folder so the build picks it up.
    QDir out(folder);
    QFile qrc(out.absoluteFilePath(QStringLiteral("../images.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream stream(&qrc);
    stream << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    names.sort();
    for (const QString& name : names)
        stream << "    <file>" << out.dirName() << '/' << name << ".png</file>\n";
    stream << "</qresource>\n</RCC>\n";
    return ok ? 0 : 1;
}
