/*
 * Draws a button whose look depends on whether it is pressed, and reports touches beyond a plain
 * click. The setters store pictures, backgrounds and title colours in two slots chosen by index()
 * and ask for a repaint. paintEvent takes the slot of currentState(), falling back to the normal
 * one where the highlighted one is empty, and draws background, picture and title in that order.
 * The mouse handlers leave the pressed state to QAbstractButton and use m_tracking to link a press
 * with the moves and release that follow.
 */
#include "ui/QEVButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

int index(QEVButton::State state)
{
    return state == QEVButton::State::Highlighted ? 1 : 0;
}

// Insets of 10 left and 4 right move the part 3 to the right; equal insets on opposite sides
// cancel out.
QPointF insetShift(const QMarginsF& insets)
{
    return QPointF((insets.left() - insets.right()) / 2, (insets.top() - insets.bottom()) / 2);
}

} // namespace

void drawStretchableImage(QPainter& painter, const QRectF& target, const QPixmap& image,
                          int leftCap, int topCap)
{
    if (image.isNull() || target.isEmpty())
        return;
    const QSizeF size = image.deviceIndependentSize();
    // Taken only when both caps are 0. With one cap of 0, that axis has no leading band: its first
    // point stretches and the rest keeps its size.
    if (leftCap <= 0 && topCap <= 0) {
        painter.drawPixmap(target, image, QRectF(image.rect()));
        return;
    }
    const qreal scale = image.devicePixelRatio();
    // The stretching column and row are one point wide, as UIKit's stretchable images have them.
    const qreal left = qMin<qreal>(leftCap, size.width() - 1);
    const qreal top = qMin<qreal>(topCap, size.height() - 1);
    // What is left after the cap and the stretching point. A picture 30 wide with leftCap 14 has
    // 14 on the left and 15 on the right; over a target 100 wide the point between them fills 71.
    const qreal right = qMax<qreal>(0, size.width() - left - 1);
    const qreal bottom = qMax<qreal>(0, size.height() - top - 1);
    // Caps larger than the target give way proportionally.
    const qreal fitX = qMin<qreal>(1, target.width() / qMax<qreal>(1, left + right));
    // With the same 14 and 15 over a target 20 wide, both shrink by 20/29 and the middle is left
    // with no width.
    const qreal fitY = qMin<qreal>(1, target.height() / qMax<qreal>(1, top + bottom));
    // These source edges are in points, while drawPixmap reads its source rectangle in the
    // picture's pixels; hence the factor scale in the loop.
    const qreal xs[] = {0, left, size.width() - right, size.width()};
    const qreal ys[] = {0, top, size.height() - bottom, size.height()};
    const qreal txs[] = {target.left(), target.left() + left * fitX,
                         target.right() - right * fitX, target.right()};
    const qreal tys[] = {target.top(), target.top() + top * fitY,
                         target.bottom() - bottom * fitY, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF to(QPointF(txs[column], tys[row]), QPointF(txs[column + 1], tys[row + 1]));
            const QRectF from(QPointF(xs[column] * scale, ys[row] * scale),
                              QPointF(xs[column + 1] * scale, ys[row + 1] * scale));
            if (!to.isEmpty() && !from.isEmpty())
                painter.drawPixmap(to, image, from);
        }
    }
}

QEVButton::QEVButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void QEVButton::setImage(const QPixmap& image, State state)
{
    m_images[index(state)] = image;
    update();
}

QPixmap QEVButton::image(State state) const
{
    return m_images[index(state)];
}

void QEVButton::setBackgroundImage(const QPixmap& image, State state, int leftCap, int topCap)
{
    m_backgrounds[index(state)] = {image, leftCap, topCap};
    update();
}

QPixmap QEVButton::backgroundImage(State state) const
{
    return m_backgrounds[index(state)].image;
}

void QEVButton::setTitleColor(const QColor& color, State state)
{
    m_titleColors[index(state)] = color;
    update();
}

void QEVButton::setTitleShadow(const QColor& color, const QPointF& offset)
{
    m_shadowColor = color;
    m_shadowOffset = offset;
    update();
}

void QEVButton::setTitleEdgeInsets(const QMarginsF& insets)
{
    m_titleInsets = insets;
    update();
}

void QEVButton::setImageEdgeInsets(const QMarginsF& insets)
{
    m_imageInsets = insets;
    update();
}

QPixmap QEVButton::shownImage() const
{
    const QPixmap& shown = m_images[index(currentState())];
    // A pressed button without a highlighted picture keeps the normal one. The result is null when
    // that is missing too.
    return shown.isNull() ? m_images[0] : shown;
}

QSizeF QEVButton::titleSize() const
{
    if (text().isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(text()), metrics.height());
}

QRectF QEVButton::imageRect() const
{
    const QSizeF image = shownImage().deviceIndependentSize();
    const QSizeF title = titleSize();
    // Picture and title are centred as one block. In a button 100 wide, a picture of 20 and a
    // title of 30 put the picture at 25 and the title, in titleRect, at 45. Each part is moved by
    // its own insets only afterwards, so shifting one does not shift the other.
    const qreal x = (width() - image.width() - title.width()) / 2;
    return QRectF(QPointF(x, (height() - image.height()) / 2), image)
        .translated(insetShift(m_imageInsets));
}

QRectF QEVButton::titleRect() const
{
    const QSizeF image = shownImage().deviceIndependentSize();
    const QSizeF title = titleSize();
    const qreal x = (width() - image.width() - title.width()) / 2 + image.width();
    return QRectF(QPointF(x, (height() - title.height()) / 2), title)
        .translated(insetShift(m_titleInsets));
}

void QEVButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int state = index(currentState());
    // Picture and caps are chosen together, so the normal picture is not stretched with the caps
    // of the highlighted one.
    const Background& background =
        m_backgrounds[state].image.isNull() ? m_backgrounds[0] : m_backgrounds[state];
    drawStretchableImage(painter, QRectF(rect()), background.image, background.leftCap,
                         background.topCap);
    const QPixmap picture = shownImage();
    if (!picture.isNull())
        painter.drawPixmap(imageRect(), picture, QRectF(picture.rect()));
    if (text().isEmpty())
        return;
    painter.setFont(font());
    const QRectF title = titleRect();
    // The shadow colour is invalid until set, which means no shadow. It is drawn before the title
    // so that the title lies on top.
    if (m_shadowColor.isValid()) {
        painter.setPen(m_shadowColor);
        painter.drawText(title.translated(m_shadowOffset), Qt::AlignCenter, text());
    }
    const QColor color = m_titleColors[state].isValid() ? m_titleColors[state] : m_titleColors[0];
    painter.setPen(color);
    painter.drawText(title, Qt::AlignCenter, text());
}

void QEVButton::mousePressEvent(QMouseEvent* event)
{
    QAbstractButton::mousePressEvent(event);
    // The base class goes down only for a left press that hits the button, so isDown() tells
    // whether this press is to be followed.
    m_tracking = isDown();
    if (m_tracking)
        Q_EMIT touchDown();
}

void QEVButton::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    if (!m_tracking)
        return;
    if (hitButton(event->position().toPoint()))
        Q_EMIT touchDragInside();
    else
        Q_EMIT touchDragOutside();
}

void QEVButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler may emit clicked() and so run other code; the flag is taken and cleared
    // before that. A release inside is left to clicked(), and one outside is reported here if the
    // press was being tracked.
    const bool tracking = m_tracking;
    m_tracking = false;
    const bool inside = hitButton(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    if (tracking && !inside && event->button() == Qt::LeftButton)
        Q_EMIT touchUpOutside();
}
