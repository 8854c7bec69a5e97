// The chat's pictures: message bubbles, voice frames, marks, the input bar, the more pad and the
// recording overlay. Included by main.cpp after its drawing helpers (save, pen).
#pragma once

#include <QFont>
#include <QPainterPath>

#include <cmath>

namespace {

// Paints the chat's pictures, from the bubbles to the recording meter, and stores them through
// save(). Small wrappers with the common signature, painter and colour, fix the variant and call a
// shared drawing such as bubble(), panelButton() or roundControl(). Several shared helpers also
// leave a pen or brush set, on which their callers go on drawing, so the helper has to be called
// first. saveChatIcons() handles the fixed pictures from a table and builds the numbered voice and
// meter frames in loops. Coordinates fit the size given there, so both must change together.
const QColor kBubbleIn(255, 255, 255);
const QColor kBubbleInHL(222, 222, 226);
const QColor kBubbleInBorder(206, 206, 212);
const QColor kBubbleOut(160, 212, 255);
const QColor kBubbleOutHL(118, 182, 246);
const QColor kDarkGrey(85, 85, 92);

// A bubble 30 × 24 whose tail lies within the top 10 rows (the stretching row is row 10), so it
// keeps pointing at the avatar however tall the bubble grows.
void bubble(QPainter& p, bool own, const QColor& fill, const QColor& border)
{
    // The body is 23 wide and leaves about 6 units free on the side of the tail: on the right for
    // one's own messages, on the left for the others.
    QPainterPath body;
    body.addRoundedRect(own ? QRectF(0.5, 0.5, 23, 23) : QRectF(6.5, 0.5, 23, 23), 6, 6);
    QPainterPath tail;
    if (own)
        tail.addPolygon(QPolygonF({QPointF(22, 2), QPointF(29.5, 5.5), QPointF(22, 10)}));
    else
        tail.addPolygon(QPolygonF({QPointF(8, 2), QPointF(0.5, 5.5), QPointF(8, 10)}));
    // Uniting body and tail gives one outline. Drawn separately, the border would run across the
    // place where the tail joins the body.
    const QPainterPath shape = body.united(tail);
    // An invalid colour is the sign for "no border"; the own bubbles pass a default QColor() for
    // that purpose.
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
}

void bubbleIn(QPainter& p, const QColor&)
{
    bubble(p, false, kBubbleIn, kBubbleInBorder);
}

void bubbleInHL(QPainter& p, const QColor&)
{
    bubble(p, false, kBubbleInHL, kBubbleInBorder);
}

void bubbleOut(QPainter& p, const QColor&)
{
    bubble(p, true, kBubbleOut, QColor());
}

void bubbleOutHL(QPainter& p, const QColor&)
{
    bubble(p, true, kBubbleOutHL, QColor());
}

void thumbPlaceholder(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 232, 236));
    p.drawRect(QRectF(0, 0, 60, 60));
    p.setBrush(QColor(196, 196, 204));
    p.drawEllipse(QRectF(36, 14, 10, 10));
    p.drawPolygon(QPolygonF({QPointF(10, 46), QPointF(24, 26), QPointF(33, 38), QPointF(39, 31),
        QPointF(50, 46)}));
}

// A loudspeaker's waves: a dot and up to two arcs, opening to the right (or the left, mirrored).
void voiceWaves(QPainter& p, const QColor& c, int arcs, bool mirrored)
{
    // Maps x to 21 - x, so the dot at 3 moves to 18. The 21 is the picture's width and must follow
    // it. The transformation is not undone here and also applies to whatever is drawn later with
    // this painter.
    if (mirrored) {
        p.translate(21, 0);
        p.scale(-1, 1);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Starting at -45 degrees with a span of 90, the wedge is centred on 3 o'clock. The dot and
    // both arcs have their centre at height 10.5, which keeps them in line.
    p.drawPie(QRectF(-1, 7.5, 8, 6), -45 * 16, 90 * 16);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c, 2));
    if (arcs >= 1)
        p.drawArc(QRectF(-3, 4.5, 16, 12), -50 * 16, 100 * 16);
    if (arcs >= 2)
        p.drawArc(QRectF(-6, 0.5, 24, 20), -50 * 16, 100 * 16);
}

// Leaves the white 2.2 wide pen set for the sign that the caller draws on the disc.
void mark(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(7, 7, 18, 18));
    p.setPen(pen(kWhite, 2.2));
}

void sendFailed(QPainter& p, const QColor&)
{
    mark(p, QColor(240, 70, 60));
    p.drawLine(QPointF(16, 11), QPointF(16, 17.5));
    // A single point appears as a dot as wide as the pen that mark() left, and forms the foot of
    // the exclamation mark.
    p.drawPoint(QPointF(16, 21));
}

void sendGroupSent(QPainter& p, const QColor&)
{
    mark(p, QColor(71, 165, 253));
    p.drawPolyline(QPolygonF({QPointF(11.5, 16.5), QPointF(14.5, 19.5), QPointF(20.5, 12.5)}));
}

void quickReply(QPainter& p, bool pressed)
{
    p.setPen(QPen(kBlue, 1));
    p.setBrush(pressed ? QColor(200, 228, 255) : kWhite);
    // The corner radius 11.5 is half of the height 23, so the ends become full half circles.
    p.drawRoundedRect(QRectF(7.5, 8.5, 45, 23), 11.5, 11.5);
    // The label is rendered with a font of the machine that runs this tool. If this family is not
    // installed, Qt substitutes another and the picture looks different.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A size in pixels, not points, keeps the text the same whatever the resolution of the paint
    // device.
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(kBlue);
    p.drawText(QRectF(7.5, 8.5, 45, 23), Qt::AlignCenter, QStringLiteral("回复"));
}

void quickReplyNormal(QPainter& p, const QColor&)
{
    quickReply(p, false);
}

void quickReplyPressed(QPainter& p, const QColor&)
{
    quickReply(p, true);
}

// Leaves a white pen and no brush, which suits the tick. The heart and the star are filled shapes
// and swap both before they draw.
void replyBadge(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(kWhite, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 18, 18));
    p.setPen(pen(kWhite, 1.8));
    p.setBrush(Qt::NoBrush);
}

void replyReceived(QPainter& p, const QColor&)
{
    replyBadge(p, QColor(76, 190, 100));
    p.drawPolyline(QPolygonF({QPointF(5.5, 10), QPointF(8.5, 13), QPointF(14.5, 7)}));
}

void replyCare(QPainter& p, const QColor&)
{
    replyBadge(p, QColor(245, 110, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    QPainterPath heart;
    heart.moveTo(10, 15);
    // The two curves mirror each other about x = 10: control points 3 and 5 on the left answer 17
    // and 15 on the right. A change on one side needs its counterpart on the other.
    heart.cubicTo(3, 10, 5, 4.5, 10, 7.5);
    heart.cubicTo(15, 4.5, 17, 10, 10, 15);
    p.drawPath(heart);
}

void replyHardWork(QPainter& p, const QColor&)
{
    replyBadge(p, QColor(250, 160, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    QPolygonF star;
    // Ten corners, 36 degrees apart, alternate between radius 6 and 2.6. The -90 puts the first
    // one at the top: i = 0 gives (10, 4.5), i = 1 gives about (11.5, 8.4).
    for (int i = 0; i < 10; ++i) {
        const qreal angle = (i * 36 - 90) * 3.14159265 / 180;
        const qreal radius = i % 2 == 0 ? 6 : 2.6;
        star << QPointF(10 + radius * std::cos(angle), 10.5 + radius * std::sin(angle));
    }
    p.drawPolygon(star);
}

void flower(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    // Stem and leaves come first, because the petals reach down to y 39 and have to cover the top
    // of the stem, which begins at 32.
    p.setBrush(QColor(80, 170, 80));
    p.drawRect(QRectF(29, 32, 2.5, 24));
    p.drawEllipse(QRectF(31, 42, 12, 6));
    p.drawEllipse(QRectF(18, 46, 12, 6));
    p.setBrush(QColor(235, 60, 72));
    for (int i = 0; i < 6; ++i) {
        // save() and restore() bracket each petal. Without them the shifts and rotations would add
        // up and the second petal would already lie far from the centre.
        p.save();
        p.translate(30, 22);
        p.rotate(60 * i);
        p.drawEllipse(QRectF(-6, -17, 12, 15));
        p.restore();
    }
    // Drawn last, so that the yellow disc hides the inner ends of the petals, which start 2 units
    // from the centre.
    p.setBrush(QColor(255, 205, 70));
    p.drawEllipse(QRectF(24.5, 16.5, 11, 11));
}

void entryField(QPainter& p, const QColor&)
{
    p.setPen(QPen(QColor(200, 200, 206), 1));
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(0.5, 0.5, 29, 34), 6, 6);
}

// Leaves the grey pen and an empty brush for the symbol that the three tool buttons draw inside
// the ring.
void toolCircle(QPainter& p)
{
    p.setPen(pen(QColor(130, 132, 140), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 30, 30));
}

void toolVoice(QPainter& p, const QColor&)
{
    toolCircle(p);
    p.drawRoundedRect(QRectF(14, 9, 7, 12), 3.5, 3.5);
    // The arc from 180 degrees over another 180 is the lower half of the ellipse. It ends at y 24,
    // where the stand below it begins.
    p.drawArc(QRectF(11, 13, 13, 11), 180 * 16, 180 * 16);
    p.drawLine(QPointF(17.5, 24), QPointF(17.5, 27));
}

void toolKeyboard(QPainter& p, const QColor&)
{
    toolCircle(p);
    p.drawRoundedRect(QRectF(9, 12, 17, 11), 2, 2);
    // The keys lie 3.7 apart, at x 12, 15.7, 19.4 and 23.1, inside the frame that spans 9 to 26.
    for (int i = 0; i < 4; ++i)
        p.drawPoint(QPointF(12 + i * 3.7, 15.5));
    p.drawLine(QPointF(13, 19.5), QPointF(22, 19.5));
}

void toolOther(QPainter& p, const QColor&)
{
    toolCircle(p);
    p.drawLine(QPointF(17.5, 10.5), QPointF(17.5, 24.5));
    p.drawLine(QPointF(10.5, 17.5), QPointF(24.5, 17.5));
}

void voiceButton(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 30, 30), 5, 5);
}

void voiceButtonNormal(QPainter& p, const QColor&)
{
    voiceButton(p, kBlue);
}

void voiceButtonHL(QPainter& p, const QColor&)
{
    voiceButton(p, QColor(38, 128, 222));
}

// The two buttons along the bottom of the recording panel, each with its outer corner rounded.
void panelButton(QPainter& p, bool left, const QColor& fill)
{
    QPainterPath shape;
    // The rounded shape starts 10 units above the picture, so its upper corners fall outside and
    // only the lower ones, at y 39, can show.
    shape.addRoundedRect(QRectF(0, -10, 110, 49), 10, 10);
    QPainterPath straight;
    // Covers the inner half with a plain rectangle, which squares the corner facing the other
    // button: the right half for the left button, the left half for the right one.
    straight.addRect(left ? QRectF(55, -10, 55, 49) : QRectF(0, -10, 55, 49));
    p.setClipRect(QRectF(0, 0, 110, 39));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape.united(straight));
    p.setPen(QPen(QColor(175, 175, 180), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(110, 0.5));
    // Only the left button draws the dividing line, so there is a single line where the two stand
    // side by side.
    if (left)
        p.drawLine(QPointF(109.5, 0), QPointF(109.5, 39));
}

void panelLeft(QPainter& p, const QColor&)
{
    panelButton(p, true, QColor(232, 232, 235));
}

void panelLeftHL(QPainter& p, const QColor&)
{
    panelButton(p, true, QColor(196, 196, 202));
}

void panelRight(QPainter& p, const QColor&)
{
    panelButton(p, false, QColor(232, 232, 235));
}

void panelRightHL(QPainter& p, const QColor&)
{
    panelButton(p, false, QColor(196, 196, 202));
}

// Leaves a white brush and no pen, so the play triangle and the stop square can follow without
// settings of their own.
void roundControl(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 38, 38));
    p.setBrush(kWhite);
}

void playControl(QPainter& p, const QColor&)
{
    roundControl(p, kBlue);
    p.drawPolygon(QPolygonF({QPointF(16, 12), QPointF(28, 20), QPointF(16, 28)}));
}

void playControlHL(QPainter& p, const QColor&)
{
    roundControl(p, QColor(38, 128, 222));
    p.drawPolygon(QPolygonF({QPointF(16, 12), QPointF(28, 20), QPointF(16, 28)}));
}

void stopControl(QPainter& p, const QColor&)
{
    roundControl(p, kBlue);
    p.drawRoundedRect(QRectF(14, 14, 12, 12), 2, 2);
}

void stopControlHL(QPainter& p, const QColor&)
{
    roundControl(p, QColor(38, 128, 222));
    p.drawRoundedRect(QRectF(14, 14, 12, 12), 2, 2);
}

void recordingMicrophone(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kDarkGrey);
    p.drawRoundedRect(QRectF(7, 6, 22, 52), 11, 11);
    p.setPen(pen(kDarkGrey, 3));
    p.setBrush(Qt::NoBrush);
    // The lower half of the ellipse, whose lowest point at y 70 is where the stand starts.
    p.drawArc(QRectF(2, 30, 32, 40), 180 * 16, 180 * 16);
    p.drawLine(QPointF(18, 70), QPointF(18, 88));
    p.drawLine(QPointF(8, 90), QPointF(28, 90));
}

void recordCancel(QPainter& p, const QColor&)
{
    // A turning-back arrow: release here and the recording is dropped.
    const QColor red(214, 64, 60);
    p.setPen(pen(red, 7));
    p.setBrush(Qt::NoBrush);
    // Starts at the bottom (-90 degrees) and runs 200 degrees counter-clockwise, up the right side
    // and just past the top. The start, (50, 76), is also where the straight line to the left
    // begins.
    p.drawArc(QRectF(24, 28, 52, 48), -90 * 16, 200 * 16);
    p.drawLine(QPointF(50, 76), QPointF(34, 76));
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPolygon(QPolygonF({QPointF(18, 36), QPointF(40, 20), QPointF(38, 46)}));
}

void meterLevel(QPainter& p, int level)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kDarkGrey);
    // Bars are stacked upwards, 8.7 apart and each 2 wider than the one below. The lowest lies at
    // y 52.3 and is 6 wide; the seventh lies at 0.1 and is 18 wide, which fills the 18 by 61
    // picture, so there is no room for an eighth.
    for (int bar = 0; bar < level; ++bar)
        p.drawRoundedRect(QRectF(0, 61 - (bar + 1) * 8.7, 6 + bar * 2, 5), 1.5, 1.5);
}

// Leaves the grey 2 wide pen and no brush for the symbol on the tile.
void padTile(QPainter& p)
{
    p.setPen(QPen(QColor(210, 210, 216), 1));
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(0.5, 0.5, 49, 49), 8, 8);
    p.setPen(pen(QColor(120, 122, 130), 2));
    p.setBrush(Qt::NoBrush);
}

void padAlbum(QPainter& p, const QColor&)
{
    padTile(p);
    p.drawRoundedRect(QRectF(12, 14, 26, 22), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(14, 33), QPointF(22, 24), QPointF(28, 30), QPointF(31, 27),
        QPointF(36, 33)}));
    p.drawEllipse(QRectF(29, 18, 4, 4));
}

void padCamera(QPainter& p, const QColor&)
{
    padTile(p);
    p.drawRoundedRect(QRectF(11, 17, 28, 19), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(19, 17), QPointF(21, 13), QPointF(29, 13), QPointF(31, 17)}));
    p.drawEllipse(QRectF(19.5, 20.5, 11, 11));
}

bool saveChatIcons(const QString& folder, QStringList& names)
{
    bool ok = true;
    // The number in Reply_type_ chooses the picture: 1 is the star, 2 the heart and 3 the tick.
    // Swapping the functions would change what a stored reply type looks like.
    const struct {
        const char* name;
        QSize size;
        void (*draw)(QPainter&, const QColor&);
    } icons[] = {{"MessageBubbleInBg", {30, 24}, bubbleIn},
        {"MessageBubbleInBgHL", {30, 24}, bubbleInHL}, {"MessageBubbleOutBg", {30, 24}, bubbleOut},
        {"MessageBubbleOutBgHL", {30, 24}, bubbleOutHL},
        {"Thumb_Placeholder", {60, 60}, thumbPlaceholder}, {"MessageFlower", {60, 60}, flower},
        {"Msg_send_status_failed", {32, 32}, sendFailed},
        {"Msg_send_status_success", {32, 32}, sendGroupSent},
        {"Msg_quick_reply_btn", {60, 40}, quickReplyNormal},
        {"Msg_quick_reply_btn_pressed", {60, 40}, quickReplyPressed},
        {"Reply_type_1", {20, 20}, replyHardWork}, {"Reply_type_2", {20, 20}, replyCare},
        {"Reply_type_3", {20, 20}, replyReceived},
        {"MessageEntryInputField", {30, 35}, entryField},
        {"ToolViewInputVoice", {35, 35}, toolVoice}, {"ToolViewKeyboard", {35, 35}, toolKeyboard},
        {"ToolViewInputOther", {35, 35}, toolOther}, {"VoiceButtonBg", {30, 30}, voiceButtonNormal},
        {"VoiceButtonBgHL", {30, 30}, voiceButtonHL},
        {"record_view_left_bt", {110, 39}, panelLeft},
        {"record_view_left_bt_HL", {110, 39}, panelLeftHL},
        {"record_view_right_bt", {110, 39}, panelRight},
        {"record_view_right_bt_HL", {110, 39}, panelRightHL},
        {"record_view_play_bt", {40, 40}, playControl},
        {"record_view_play_bt_HL", {40, 40}, playControlHL},
        {"record_view_stop_bt", {40, 40}, stopControl},
        {"record_view_stop_bt_HL", {40, 40}, stopControlHL},
        {"RecordingBkg", {36, 99}, recordingMicrophone}, {"RecordCancel", {100, 100}, recordCancel},
        {"InputPadAlbum", {50, 50}, padAlbum}, {"InputPadCamera", {50, 50}, padCamera}};
    for (const auto& icon : icons)
        ok &= save(folder, QString::fromLatin1(icon.name), icon.size, kWhite, icon.draw, names);
    // Frames 1 to 3 show 0, 1 and 2 arcs, so that played in turn the waves seem to spread from the
    // dot.
    for (int frame = 1; frame <= 3; ++frame) {
        const auto waves = [frame](bool own) {
            // The inner lambda has to copy `own`: the call that received it has returned by the
            // time save() draws. For one's own messages the flag selects both the blue colour and
            // the mirrored direction.
            return [frame, own](QPainter& p, const QColor&) {
                voiceWaves(p, own ? QColor(30, 84, 150) : kDarkGrey, frame - 1, own);
            };
        };
        ok &= save(folder, QStringLiteral("MessageVoiceInPlayFrame0%1").arg(frame), {21, 21},
            kWhite, waves(false), names);
        ok &= save(folder, QStringLiteral("MessageVoiceOutPlayFrame0%1").arg(frame), {21, 21},
            kWhite, waves(true), names);
    }
    // The file number equals the count of bars: RecordingSignal001 has one bar and
    // RecordingSignal007 all seven that fit in the picture.
    for (int level = 1; level <= 7; ++level) {
        ok &= save(folder, QStringLiteral("RecordingSignal00%1").arg(level), {18, 61}, kWhite,
            [level](QPainter& p, const QColor&) { meterLevel(p, level); }, names);
    }
    return ok;
}

} // namespace
