// The photo-question screens' pictures: the entry screen's background and camera button, the
// placeholder of a question picture, and the pictures of no answer and of an empty history.
// Included by main.cpp after its drawing helpers (save, pen).
#pragma once

namespace {

// A soft sky with two clouds.
void photoAnswerBackground(QPainter& p, const QColor&)
{
    QLinearGradient sky(0, 0, 0, 667);
    sky.setColorAt(0, QColor(214, 236, 255));
    sky.setColorAt(1, QColor(246, 251, 255));
    p.fillRect(QRectF(0, 0, 375, 667), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(-60, 60, 220, 120));
    p.drawEllipse(QRectF(220, 130, 200, 100));
}

// A white camera on a blue disc.
void photoAnswerCamera(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 163, 255));
    p.drawEllipse(QRectF(5, 5, 140, 140));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(38, 52, 74, 52), 8, 8);
    p.drawRoundedRect(QRectF(60, 44, 30, 12), 3, 3);
    p.setBrush(QColor(64, 163, 255));
    p.drawEllipse(QRectF(59, 62, 32, 32));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(66, 69, 18, 18));
}

// A grey frame with a mountain: a picture still loading.
void questionPicturePlaceholder(QPainter& p, const QColor&)
{
    p.fillRect(QRectF(0, 0, 80, 50), QColor(232, 236, 242));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 204, 216));
    p.drawPolygon(QPolygonF({QPointF(14, 40), QPointF(32, 18), QPointF(44, 32), QPointF(52, 24),
                             QPointF(66, 40)}));
    p.drawEllipse(QRectF(54, 9, 9, 9));
}

// A sheet with a question mark: no answer found.
void noAnswer(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 236, 248));
    p.drawEllipse(QRectF(20, 8, 120, 120));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(50, 26, 60, 80), 6, 6);
    p.setPen(pen(QColor(150, 170, 196), 6));
    QFont font;
    font.setPixelSize(52);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(50, 26, 60, 80), Qt::AlignCenter, QStringLiteral("?"));
}

// An empty tray: no questions asked yet.
void noQuestionHistory(QPainter& p, const QColor&)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 236, 248));
    p.drawEllipse(QRectF(10, 10, 140, 140));
    p.setPen(pen(QColor(150, 170, 196), 5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(40, 80), QPointF(55, 110), QPointF(105, 110),
                              QPointF(120, 80)}));
    p.drawLine(QPointF(80, 40), QPointF(80, 85));
    p.drawPolyline(QPolygonF({QPointF(66, 72), QPointF(80, 86), QPointF(94, 72)}));
}

bool savePhotoAnswerIcons(const QString& folder, QStringList& names)
{
    bool ok = save(folder, QStringLiteral("MENLIOPhotoAnswerBg"), {375, 667}, kWhite,
                   photoAnswerBackground, names);
    ok &= save(folder, QStringLiteral("MENLIOPhoto"), {150, 150}, kWhite, photoAnswerCamera, names);
    ok &= save(folder, QStringLiteral("QEVMENLIOPhotoImageBg"), {80, 50}, kWhite,
               questionPicturePlaceholder, names);
    ok &= save(folder, QStringLiteral("MENLIONOAnswer"), {160, 140}, kWhite, noAnswer, names);
    ok &= save(folder, QStringLiteral("MENLIONOQuestionHistory"), {160, 160}, kWhite,
               noQuestionHistory, names);
    return ok;
}

} // namespace
