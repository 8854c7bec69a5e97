// Draws the pictures of the sign-in, guest, progress and advert screens into PNG files and
// writes their resource list. Usage: falen-app-images <resources folder>
// (the repository keeps the result in resources/app and resources/app.qrc)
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

#include <cstdio>
#include <functional>

namespace {
const QColor kBlue(71, 165, 253);
const QColor kDarkBlue(40, 77, 134);
const QString kFamily = QStringLiteral("WenQuanYi Micro Hei");

using Draw = std::function<void(QPainter&, QSizeF)>;

// Paints one picture through `draw` and writes it as app/<name>.png under the folder. The name is
// added to `names` even when writing fails, so the resource list follows the order of the calls,
// and failure shows only in the result.
bool save(const QString& folder, const QString& name, QSize size, const Draw& draw,
    QStringList& names)
{
    // Drawn at twice the size, like the phone's @2x pictures.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted on
    // it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The drawing functions work in the unscaled size: a 40 x 40 button fills 80 x 80 pixels.
        painter.scale(2, 2);
        draw(painter, QSizeF(size));
    }
    names << name;
    const QString path = folder + QStringLiteral("/app/") + name + QStringLiteral(".png");
    // A name may carry a folder of its own, as Login.bundle/MeBg does, so the parent of the final
    // path is created and not just app.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

QFont font(qreal pixelSize, bool bold = false)
{
    QFont f(kFamily);
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    return f;
}

void logo(QPainter& p, QSizeF s)
{
    // At a height of 40 the mark is a 36-pixel square with a margin of 2 above and below, and the
    // text begins at x = 44.
    const QRectF mark(0, 2, s.height() - 4, s.height() - 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(mark, 7, 7);
    p.setPen(Qt::white);
    p.setFont(font(24, true));
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("F"));
    p.setPen(kBlue);
    p.setFont(font(22, true));
    p.drawText(QRectF(mark.right() + 8, 0, s.width(), s.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Falen 家校"));
}

void mobileTitle(QPainter& p, QSizeF s)
{
    p.setPen(kDarkBlue);
    p.setFont(font(15, true));
    p.drawText(QRectF(0, 0, s.width(), s.height() - 4), Qt::AlignRight | Qt::AlignBottom,
        QStringLiteral("家长版"));
}

// The winding fill keeps the places where the ellipses and the rectangle overlap filled, and
// simplified() then merges them into one outline.
QPainterPath cloudPath(QRectF r)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(r.left(), r.top() + r.height() * 0.40, r.width() * 0.42, r.height() * 0.52));
    path.addEllipse(QRectF(r.left() + r.width() * 0.22, r.top() + r.height() * 0.08, r.width() * 0.48,
        r.height() * 0.70));
    path.addEllipse(QRectF(r.left() + r.width() * 0.52, r.top() + r.height() * 0.30, r.width() * 0.46,
        r.height() * 0.62));
    path.addRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6, r.width() * 0.6,
        r.height() * 0.32));
    return path.simplified();
}

void cloudSync(QPainter& p, QSizeF s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPath(cloudPath(QRectF(4, 4, s.width() - 8, s.height() - 24)));
    // Two arrows turning round: the address book coming down.
    QPen pen(Qt::white, 6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(s.width() / 2 - 26, s.height() / 2 - 34, 52, 52);
    // Arc angles are sixteenths of a degree, counter-clockwise from three o'clock. The two arcs
    // cover 30 to 180 and 210 to 360 degrees, which leaves two gaps of 30 degrees.
    p.drawArc(ring, 30 * 16, 150 * 16);
    p.drawArc(ring, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The start of the first arc: 0.866 and 0.5 are the cosine and sine of 30 degrees, and y is
    // negative because it grows downwards. The second arrowhead is the same shape turned by half a
    // circle.
    const QPointF a = ring.center() + QPointF(26 * 0.866, -26 * 0.5);
    p.drawPolygon(QPolygonF({a + QPointF(-9, -4), a + QPointF(7, -6), a + QPointF(2, 9)}));
    const QPointF b = ring.center() + QPointF(-26 * 0.866, 26 * 0.5);
    p.drawPolygon(QPolygonF({b + QPointF(9, 4), b + QPointF(-7, 6), b + QPointF(-2, -9)}));
}

// Fills the panel with a vertical gradient, then hands `motif` a 140 x 110 box centred near the
// top. The pen is off and a faint blue brush is set before the call, and the motifs rely on both.
void background(QPainter& p, QSizeF s, const std::function<void(QPainter&, QRectF)>& motif)
{
    QLinearGradient g(0, 0, 0, s.height());
    g.setColorAt(0, QColor(214, 234, 252));
    g.setColorAt(1, QColor(247, 247, 247));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(71, 165, 253, 40));
    motif(p, QRectF(s.width() / 2 - 70, 30, 140, 110));
}

void bubble(QPainter& p, QRectF r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.8), 24, 24);
    path.addPolygon(QPolygonF({QPointF(r.left() + 30, r.top() + r.height() * 0.7),
        QPointF(r.left() + 24, r.bottom()), QPointF(r.left() + 60, r.top() + r.height() * 0.7)}));
    p.drawPath(path.simplified());
}

void people(QPainter& p, QRectF r)
{
    for (int i = 0; i < 3; ++i) {
        // In the 140-wide box the centres fall at 28, 70 and 112. Bodies are 52 wide, so
        // neighbours overlap by 10 and the translucent blue is deeper there.
        const qreal cx = r.left() + r.width() * (0.2 + 0.3 * i);
        p.drawEllipse(QPointF(cx, r.top() + 28), 18, 18);
        p.drawRoundedRect(QRectF(cx - 26, r.top() + 52, 52, 50), 20, 20);
    }
}

void person(QPainter& p, QRectF r)
{
    p.drawEllipse(QPointF(r.center().x(), r.top() + 32), 30, 30);
    p.drawRoundedRect(QRectF(r.center().x() - 52, r.top() + 70, 104, 44), 22, 22);
}

void closeButton(QPainter& p, QSizeF s, const QColor& fill)
{
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(fill);
    // The inset of 6 leaves a disc 28 across in the 40 x 40 picture.
    p.drawEllipse(QRectF(QPointF(6, 6), s - QSizeF(12, 12)));
    QPen cross(Qt::white, 2.5);
    cross.setCapStyle(Qt::RoundCap);
    p.setPen(cross);
    const QPointF c(s.width() / 2, s.height() / 2);
    p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
    p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
}

} // namespace

int main(int argc, char* argv[])
{
    // Text painting needs the application object. Its constructor also takes Qt's own options out
    // of argc and argv, so the argument check comes after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: falen-app-images <resources folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QStringList names;
    // &= does not short-circuit, so one failed picture still lets the others be drawn.
    bool ok = true;
    ok &= save(folder, QStringLiteral("LoginHeaderBg"), QSize(180, 40), logo, names);
    ok &= save(folder, QStringLiteral("LoginTitleMobile"), QSize(90, 43), mobileTitle, names);
    ok &= save(folder, QStringLiteral("CloudSyn"), QSize(144, 120), cloudSync, names);
    const QSize panel(375, 554);
    ok &= save(folder, QStringLiteral("Login.bundle/MessageBg"), panel,
        [](QPainter& p, QSizeF s) { background(p, s, bubble); }, names);
    ok &= save(folder, QStringLiteral("Login.bundle/ClassBg"), panel,
        [](QPainter& p, QSizeF s) { background(p, s, people); }, names);
    ok &= save(folder, QStringLiteral("Login.bundle/MeBg"), panel,
        [](QPainter& p, QSizeF s) { background(p, s, person); }, names);
    // The two close buttons differ only in the opacity of the black disc, 150 against 220 of 255.
    ok &= save(folder, QStringLiteral("AdCloseButton"), QSize(40, 40),
        [](QPainter& p, QSizeF s) { closeButton(p, s, QColor(0, 0, 0, 150)); }, names);
    ok &= save(folder, QStringLiteral("AdCloseButtonHL"), QSize(40, 40),
        [](QPainter& p, QSizeF s) { closeButton(p, s, QColor(0, 0, 0, 220)); }, names);

    QFile qrc(folder + QStringLiteral("/app.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&qrc);
    // The alias drops the app/ folder, so a picture is reached as :/images/CloudSyn.png.
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n";
    for (const QString& name : names)
        out << "    <file alias=\"" << name << ".png\">app/" << name << ".png</file>\n";
    out << "</qresource>\n</RCC>\n";
    // Exit codes: 0 when each picture was saved, 1 when a picture or opening the list failed, 2
    // when the folder argument is missing.
    return ok ? 0 : 1;
}
