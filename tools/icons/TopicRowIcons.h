// The topic row's pictures: the comment-and-like button, the bar's like, take-back and comment
// marks with its divider, the file cards' icons and the performance card's icon. Included by
// main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// Paints a set of small pictures with QPainter, each in fixed coordinates of its final pixel size,
// and writes them out through one routine at the end. The painters ignore the colour they are
// handed and use their own, so a single empty colour serves for all the calls. The code leans on
// kWhite, Draw, pen and save from the including file, which must therefore stand above the
// include. Each call to save adds to the caller's list of names, and the results are folded into
// one flag.
const QColor kRowLink(40, 77, 134);
const QColor kBarGrey(128, 128, 128);

// Two dots in a rounded box: the row's comment-and-like button.
void commentLikeButton(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 236, 243));
    p.drawRoundedRect(QRectF(2, 5, 20, 12), 3, 3);
    p.setBrush(kRowLink);
    p.drawEllipse(QRectF(6.5, 9.5, 3.5, 3.5));
    p.drawEllipse(QRectF(14, 9.5, 3.5, 3.5));
}

// Starts at the bottom tip, climbs the left lobe to the notch at (7.5, 4) and returns by the right
// one. The right half mirrors the left about x = 7.5, so a change to 1.2 on one side needs 13.8 on
// the other.
QPainterPath heartPath()
{
    QPainterPath heart;
    heart.moveTo(7.5, 13);
    heart.cubicTo(2, 9, 0.8, 6.5, 1.2, 4.4);
    heart.cubicTo(1.8, 1.6, 5.6, 1, 7.5, 4);
    heart.cubicTo(9.4, 1, 13.2, 1.6, 13.8, 4.4);
    heart.cubicTo(14.2, 6.5, 13, 9, 7.5, 13);
    return heart;
}

void barLikeMark(QPainter& p, const QColor&)
{
    p.setPen(pen(kBarGrey, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(heartPath());
}

// The heart struck through: taking one's like back.
void barCancelLikeMark(QPainter& p, const QColor&)
{
    barLikeMark(p, QColor());
    p.setPen(pen(kBarGrey, 1.3));
    p.drawLine(QPointF(2, 13), QPointF(13.5, 1.5));
}

void barCommentMark(QPainter& p, const QColor&)
{
    p.setPen(pen(kBarGrey, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.2, 1.5, 12.6, 9), 2.5, 2.5);
    // The tail begins and ends at y = 10.5, the box's lower edge (1.5 + 9), so the two outlines
    // join.
    p.drawPolyline(QPolygonF({QPointF(4, 10.5), QPointF(3.5, 13.5), QPointF(7.5, 10.5)}));
}

void barDivider(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 1, 30), QColor(200, 200, 200));
}

// A sheet with a folded corner and the format's letters, in the format's colour.
Draw fileIcon(const QColor& colour, const char* letters)
{
    // The lambda keeps a copy of the colour but only the pointer to the letters, so the text must
    // outlive the returned function; string literals do.
    return [colour, letters](QPainter& p, const QColor&) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0, 0, 40, 40), 5, 5);
        p.setBrush(kWhite);
        p.drawPolygon(QPolygonF({QPointF(9, 5), QPointF(25, 5), QPointF(31, 11), QPointF(31, 35),
                                 QPointF(9, 35)}));
        p.setBrush(colour.lighter(150));
        p.drawPolygon(QPolygonF({QPointF(25, 5), QPointF(31, 11), QPointF(25, 11)}));
        QFont font;
        // The size is in drawing units: under the doubling in save, 8 becomes 16 pixels on the
        // larger image.
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRectF(9, 18, 22, 12), Qt::AlignCenter, QString::fromLatin1(letters));
    };
}

// A play triangle in a frame: a shared video.
void videoIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 90, 200));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 5, 5);
    p.setPen(pen(kWhite, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(7, 10, 26, 20), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(17, 14.5), QPointF(25, 20), QPointF(17, 25.5)}));
}

// A red flower on a round badge: good performance.
void performanceCardIcon(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 236, 236));
    p.drawEllipse(QRectF(1, 1, 48, 48));
    p.setBrush(QColor(235, 70, 70));
    for (int i = 0; i < 5; ++i) {
        p.save();
        // Moving to the centre before turning makes each petal swing about (25, 25). Petals reach
        // from 3 to 17 units out, and the yellow disc of radius 5 drawn afterwards hides their
        // inner ends. Restoring on each pass keeps the turns from adding up.
        p.translate(25, 25);
        p.rotate(72 * i);
        p.drawEllipse(QRectF(-6, -17, 12, 14));
        p.restore();
    }
    p.setBrush(QColor(255, 205, 60));
    p.drawEllipse(QRectF(20, 20, 10, 10));
}

bool saveTopicRowIcons(const QString& folder, QStringList& names)
{
    const QColor unused;
    bool ok = save(folder, QStringLiteral("TopicCellCommentLikeButton"), {24, 22}, unused,
                   commentLikeButton, names);
    // The &= form still runs the call after an earlier failure, so one bad file does not stop the
    // rest.
    ok &= save(folder, QStringLiteral("TopicCellCancelLikeButton"), {15, 15}, unused,
               barCancelLikeMark, names);
    ok &= save(folder, QStringLiteral("TopicCellCommentButton"), {15, 15}, unused,
               barCommentMark, names);
    ok &= save(folder, QStringLiteral("TopicCellVerticalLine"), {1, 30}, unused, barDivider,
               names);
    const struct {
        const char* name;
        QColor colour;
        const char* letters;
    } files[] = {{"ForumShareDOC", QColor(40, 110, 210), "DOC"},
                 {"ForumShareXLS", QColor(30, 150, 80), "XLS"},
                 {"ForumSharePPT", QColor(225, 100, 40), "PPT"},
                 {"ForumSharePDF", QColor(210, 50, 50), "PDF"},
                 {"ForumShareRAR", QColor(130, 100, 60), "RAR"},
                 {"ForumShareTXT", QColor(110, 120, 135), "TXT"}};
    for (const auto& file : files)
        ok &= save(folder, QString::fromLatin1(file.name), {40, 40}, unused,
                   fileIcon(file.colour, file.letters), names);
    ok &= save(folder, QStringLiteral("ForumShareVideo"), {40, 40}, unused, videoIcon, names);
    ok &= save(folder, QStringLiteral("PerformanceButtonGood"), {50, 50}, unused,
               performanceCardIcon, names);
    return ok;
}

} // namespace
