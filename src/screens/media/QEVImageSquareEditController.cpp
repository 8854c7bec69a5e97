/*
 * Shows a picture behind a centred square and cuts out the part the square covers. The whole state
 * is m_zoom, in view points per picture pixel, and m_origin, the picture's corner relative to the
 * square's. Dragging and the wheel change them through moveBy and setZoom, which both end in
 * clampOrigin so that the picture keeps covering the square. Painting and croppedImage read the
 * same two values, so the result matches what is on screen.
 */
#include "screens/media/QEVImageSquareEditController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>

namespace {

QPushButton* barButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: transparent; color: white; font-size: 17px; }"));
    return button;
}

} // namespace

QEVImageSquareEditController::QEVImageSquareEditController(const QImage& image, QWidget* parent)
    : QEVViewController(parent)
    , m_image(image)
{
}

// The shorter side decides: a picture of 4000 by 3000 over a square of 300 gives 0.1 and is drawn
// 400 by 300. An empty picture gives 1 instead of dividing by zero.
qreal QEVImageSquareEditController::coveringZoom(const QSizeF& image, qreal side)
{
    const qreal shorter = qMin(image.width(), image.height());
    return shorter > 0 ? side / shorter : 1;
}

QRectF QEVImageSquareEditController::cropRect(const QSizeF& image, qreal zoom,
    const QPointF& origin, qreal side)
{
    // Written as a negation so that NaN is turned away along with zero and negative zooms.
    if (!(zoom > 0))
        return {};
    // Undoes the drawing: with zoom 0.1, origin (-50, 0) and side 300 the crop starts at pixel
    // (500, 0) and is 3000 wide.
    const QRectF crop(-origin.x() / zoom, -origin.y() / zoom, side / zoom, side / zoom);
    return crop.intersected(QRectF(QPointF(0, 0), image));
}

void QEVImageSquareEditController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    auto* cancel = barButton(QStringLiteral("取消"), this);
    auto* choose = barButton(QStringLiteral("选取"), this);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (cancelBlock)
            cancelBlock();
    });
    connect(choose, &QPushButton::clicked, this, [this] {
        if (chooseBlock)
            chooseBlock(croppedImage());
    });
    m_cancelButton = cancel;
    m_chooseButton = choose;
    // Resizes that came before the buttons existed skipped them, so they are placed here once.
    layoutButtons();
}

QRectF QEVImageSquareEditController::squareFrame() const
{
    const qreal side = qMin(width(), height());
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

void QEVImageSquareEditController::setZoom(qreal zoom)
{
    const QRectF square = squareFrame();
    const qreal low = coveringZoom(m_image.size(), square.width());
    const qreal next = qBound(low, zoom, qMax(low, kMaximumZoom * low));
    // Keeps the picture's point under the square's centre where it is.
    const QPointF centre(square.width() / 2, square.height() / 2);
    // With the centre at 150, origin -50 and zoom going from 0.1 to 0.2, the new origin is 150 -
    // 200 * 2 = -250; pixel 2000 is under the centre both times. A zoom of 0, which a square
    // without size gives, has no ratio to scale by.
    if (m_zoom > 0)
        m_origin = centre - (centre - m_origin) * (next / m_zoom);
    m_zoom = next;
    clampOrigin();
    update();
}

void QEVImageSquareEditController::moveBy(const QPointF& delta)
{
    m_origin += delta;
    clampOrigin();
    update();
}

void QEVImageSquareEditController::clampOrigin()
{
    const qreal side = squareFrame().width();
    const QSizeF drawn = QSizeF(m_image.size()) * m_zoom;
    // For a side of 300 and a drawn width of 400 the origin may run from -100 to 0. The range
    // relies on a zoom no smaller than the covering one.
    m_origin.setX(qBound(side - drawn.width(), m_origin.x(), 0.0));
    m_origin.setY(qBound(side - drawn.height(), m_origin.y(), 0.0));
}

QImage QEVImageSquareEditController::croppedImage() const
{
    // toAlignedRect rounds outwards to whole pixels, so the result is cut to the picture's bounds
    // again.
    const QRect crop = cropRect(m_image.size(), m_zoom, m_origin, squareFrame().width())
                           .toAlignedRect()
                           .intersected(m_image.rect());
    // The square stays square though rounding touched an edge.
    const int side = qMin(crop.width(), crop.height());
    return m_image.copy(QRect(crop.topLeft(), QSize(side, side)));
}

void QEVImageSquareEditController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // A new size means a new square and a new covering zoom, so the picture starts over, centred;
    // the user's zoom and position are dropped.
    const QRectF square = squareFrame();
    const qreal low = coveringZoom(m_image.size(), square.width());
    m_zoom = low;
    const QSizeF drawn = QSizeF(m_image.size()) * m_zoom;
    m_origin = QPointF((square.width() - drawn.width()) / 2, (square.height() - drawn.height()) / 2);
    clampOrigin();
    layoutButtons();
}

void QEVImageSquareEditController::layoutButtons()
{
    if (!m_cancelButton)
        return;
    m_cancelButton->setGeometry(0, height() - kBarHeight, 90, kBarHeight);
    m_chooseButton->setGeometry(width() - 90, height() - kBarHeight, 90, kBarHeight);
    m_cancelButton->raise();
    m_chooseButton->raise();
}

void QEVImageSquareEditController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRectF square = squareFrame();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(square.topLeft() + m_origin, QSizeF(m_image.size()) * m_zoom),
        m_image);
    // Dims what the square leaves out.
    QPainterPath outside;
    // The path's default odd-even rule leaves the area inside both rectangles unfilled, so the
    // square stays bright.
    outside.addRect(QRectF(rect()));
    outside.addRect(square);
    painter.fillPath(outside, QColor(0, 0, 0, 150));
    painter.setPen(QPen(Qt::white, 1));
    // The half-point inset puts the one-point line just inside the square's edge.
    painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
}

void QEVImageSquareEditController::mousePressEvent(QMouseEvent* event)
{
    m_lastPos = event->position();
}

void QEVImageSquareEditController::mouseMoveEvent(QMouseEvent* event)
{
    moveBy(event->position() - m_lastPos);
    // Updated even when clamping swallowed the move, so dragging back takes effect at once.
    m_lastPos = event->position();
}

void QEVImageSquareEditController::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for a usual wheel notch; two notches multiply the zoom by 1.21, and finer
    // devices give fractions of a step.
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoom(m_zoom * std::pow(1.1, steps));
}
