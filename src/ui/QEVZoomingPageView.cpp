/*
 * Shows one picture that zooms and pans, by keeping its place in content coordinates: m_origin and
 * m_baseSize times m_zoom give its frame, and m_offset is the content point at the page's top
 * left. Double taps, pinches and setZoomScale() have zoomedState() work out a target state, which
 * applyState() takes over, at once or in animation steps. Delayed work carries a generation number
 * and does nothing once the counter has moved on, which is how a press stops an animation and a
 * second tap cancels a pending single tap.
 */
#include "ui/QEVZoomingPageView.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVImageView.h"
#include "ui/QEVPagerMath.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPointer>

#include <algorithm>
#include <cmath>

QEVZoomingPageView::QEVZoomingPageView(qreal maximumZoomScale, QWidget* parent)
    : QWidget(parent)
    , m_imageView(new QEVImageView(this))
    , m_maximumZoom(maximumZoomScale)
{
    // The picture grows and shrinks cut like the thumbnail it comes from; at rest its frame
    // has the picture's own proportions, so nothing is cut.
    m_imageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_imageView->setGeometry(0, 0, 0, 0);
    grabGesture(Qt::PinchGesture);
}

QEVZoomingPageView::~QEVZoomingPageView() = default;

QRectF QEVZoomingPageView::imageFrame() const
{
    return QRectF(m_origin, m_baseSize * m_zoom);
}

void QEVZoomingPageView::setImageFrame(const QRectF& frame)
{
    // An animation still running would overwrite the new frame with its next step.
    ++m_animationGeneration;
    m_origin = frame.topLeft();
    // The frame is given at the current zoom: 600 wide at zoom 2 is kept as 300, and imageFrame()
    // gives 600 back.
    m_baseSize = m_zoom > 0 ? frame.size() / m_zoom : frame.size();
    layoutImageView();
}

void QEVZoomingPageView::setContentOffset(const QPointF& offset)
{
    m_offset = offset;
    layoutImageView();
}

void QEVZoomingPageView::setContentSize(const QSizeF& size)
{
    // No new layout is needed: the content size only limits panning, while the picture's place
    // comes from origin, base size, zoom and offset.
    m_contentSize = size;
}

void QEVZoomingPageView::applyFit(const QEVZoomFit& fit)
{
    ++m_animationGeneration;
    m_maximumZoom = fit.maximumZoomScale;
    m_minimumZoom = fit.minimumZoomScale;
    m_zoom = fit.zoomScale;
    m_contentSize = fit.contentSize;
    m_offset = QPointF();
    // Comes last, because it divides the frame by the zoom set above and lays out with the offset
    // just cleared.
    setImageFrame(fit.frame);
}

bool QEVZoomingPageView::canScroll(Qt::Orientation orientation, qreal delta) const
{
    if (!m_scrollEnabled)
        return false;
    // Content of 600 × 500 on a page of 375 × 667 can move 225 points sideways and none up or
    // down.
    const QPointF limit(std::max<qreal>(0, m_contentSize.width() - width()),
                        std::max<qreal>(0, m_contentSize.height() - height()));
    const qreal offset = orientation == Qt::Horizontal ? m_offset.x() : m_offset.y();
    const qreal maximum = orientation == Qt::Horizontal ? limit.x() : limit.y();
    if (maximum <= 0)
        return false;
    // A finger moving left (negative) moves the content towards its end.
    return delta < 0 ? offset < maximum - 0.5 : offset > 0.5;
}

QPointF QEVZoomingPageView::clampedOffset(const QPointF& offset, const QSizeF& contentSize) const
{
    return QPointF(std::clamp<qreal>(offset.x(), 0, std::max<qreal>(0, contentSize.width() - width())),
                   std::clamp<qreal>(offset.y(), 0,
                                     std::max<qreal>(0, contentSize.height() - height())));
}

QPointF QEVZoomingPageView::anchorAt(const QPointF& location) const
{
    const qreal zoom = m_zoom > 0 ? m_zoom : 1;
    // Adding the offset goes from page to content, taking off the origin goes to the picture, and
    // dividing undoes the zoom: x = 100 with offset 50, origin 0 and zoom 2 is picture point 75.
    return (location + m_offset - m_origin) / zoom;
}

QEVZoomingPageView::ZoomState QEVZoomingPageView::zoomedState(qreal scale, const QPointF& anchor,
                                                              const QPointF& target) const
{
    ZoomState state;
    // std::clamp needs its upper bound not below the lower one; if the maximum is under the
    // minimum, the minimum wins.
    state.zoom = std::clamp(scale, m_minimumZoom, std::max(m_minimumZoom, m_maximumZoom));
    state.contentSize = m_baseSize * state.zoom;
    state.origin = zoomCentredOrigin(size(), state.contentSize);
    // Solves anchorAt() for the offset: picture point 75 at zoom 3 with origin 0, wanted at x =
    // 100, needs offset 125. Clamping may then leave the point short of the target.
    state.offset = clampedOffset(state.origin + anchor * state.zoom - target, state.contentSize);
    return state;
}

void QEVZoomingPageView::applyState(const ZoomState& state)
{
    m_zoom = state.zoom;
    m_contentSize = state.contentSize;
    m_origin = state.origin;
    m_offset = state.offset;
    layoutImageView();
    Q_EMIT didZoom();
}

void QEVZoomingPageView::animateTo(const ZoomState& end, bool animated)
{
    // Raised for an immediate change too, so an older animation cannot undo it.
    const int generation = ++m_animationGeneration;
    if (!animated) {
        applyState(end);
        return;
    }
    // The values follow the order of ZoomState's fields.
    const ZoomState start{m_zoom, m_origin, m_contentSize, m_offset};
    QPointer<QEVZoomingPageView> self = this;
    QEVAnimator::animate(this, kZoomAnimationMsec, [self, start, end, generation](qreal t) {
        if (!self || self->m_animationGeneration != generation)
            return;
        // The end state is applied as computed, not interpolated, so the zoom lands exactly on the
        // limit that zoomToLocation() compares with.
        if (t >= 1) {
            self->applyState(end);
            return;
        }
        ZoomState step;
        step.zoom = start.zoom + (end.zoom - start.zoom) * t;
        step.contentSize = self->m_baseSize * step.zoom;
        // Computed anew from each step's size, not interpolated, so the origin fits the size shown
        // at that moment.
        step.origin = zoomCentredOrigin(self->size(), step.contentSize);
        step.offset = self->clampedOffset(start.offset + (end.offset - start.offset) * t,
                                          step.contentSize);
        self->applyState(step);
    });
}

void QEVZoomingPageView::setZoomScale(qreal scale, bool animated)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    animateTo(zoomedState(scale, anchorAt(centre), centre), animated);
}

void QEVZoomingPageView::zoomToLocation(const QPointF& location)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (qFuzzyCompare(m_zoom, m_maximumZoom))
        animateTo(zoomedState(m_minimumZoom, anchorAt(centre), centre), true);
    else
        animateTo(zoomedState(m_maximumZoom, anchorAt(location), centre), true);
}

void QEVZoomingPageView::doubleTap(const QPointF& location)
{
    // The second tap cancels the first one's pending single tap.
    m_tapPending = false;
    // The callback already scheduled for the first tap holds the older number and returns without
    // telling it.
    ++m_tapGeneration;
    // Set even while scrolling is off, so the release of this press does not count as another
    // single tap.
    m_doubleTapped = true;
    if (m_scrollEnabled)
        zoomToLocation(location);
}

void QEVZoomingPageView::pinch(qreal scale, const QPointF& centre)
{
    if (!m_scrollEnabled)
        return;
    ++m_animationGeneration;
    applyState(zoomedState(scale, m_pinchAnchor, centre));
}

void QEVZoomingPageView::handleSingleTap()
{
    Q_EMIT singleTapped();
}

void QEVZoomingPageView::layoutImageView()
{
    // The rectangle is rounded outwards to whole pixels, so it covers the exact frame.
    m_imageView->setGeometry(imageFrame().translated(-m_offset).toAlignedRect());
}

void QEVZoomingPageView::resizeEvent(QResizeEvent*)
{
    layoutImageView();
}

bool QEVZoomingPageView::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* gesture = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const QPointF centre = mapFromGlobal(gesture->centerPoint());
            // totalScaleFactor() counts from the start of the gesture, so it multiplies the zoom
            // kept here: 1.5 with factor 2 asks for 3, before the limits.
            if (gesture->state() == Qt::GestureStarted) {
                m_pinchStartZoom = m_zoom;
                m_pinchAnchor = anchorAt(centre);
            }
            pinch(m_pinchStartZoom * gesture->totalScaleFactor(), centre);
            gestures->accept(gesture);
            return true;
        }
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_pinchAnchor = anchorAt(gesture->position());
            // This gesture's value is a change since the last event, so it multiplies the current
            // zoom: 0.1 at zoom 2 gives 2.2.
            pinch(m_zoom * (1 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void QEVZoomingPageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_moved = false;
    m_pressGlobal = event->globalPosition();
    m_pressOffset = m_offset;
    ++m_animationGeneration; // a finger stops a zoom animation where it is
    if (m_tapPending)
        doubleTap(event->position());
    else
        m_doubleTapped = false;
    event->accept();
}

void QEVZoomingPageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Some platforms send the second press of a double click as this event alone.
    if (event->button() == Qt::LeftButton && !m_doubleTapped) {
        m_pressed = true;
        m_moved = false;
        doubleTap(event->position());
    }
    event->accept();
}

void QEVZoomingPageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF delta = event->globalPosition() - m_pressGlobal;
    if (std::abs(delta.x()) >= kDragSlop || std::abs(delta.y()) >= kDragSlop)
        m_moved = true;
    if (m_moved && m_scrollEnabled) {
        // Reckoned from the offset at the press, not from the last move, so pulling past an edge
        // does not add up. A finger 30 points to the left raises the offset by 30.
        m_offset = clampedOffset(m_pressOffset - delta, m_contentSize);
        layoutImageView();
    }
}

void QEVZoomingPageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_moved || m_doubleTapped || !rect().contains(event->position().toPoint()))
        return;
    m_tapPending = true;
    const int generation = ++m_tapGeneration;
    QPointer<QEVZoomingPageView> self = this;
    QEVAnimator::after(this, kSingleTapDelayMsec, [self, generation]() {
        if (!self || !self->m_tapPending || self->m_tapGeneration != generation)
            return;
        // Cleared before the handler runs, so isSingleTapPending() is already false for whoever
        // receives singleTapped.
        self->m_tapPending = false;
        self->handleSingleTap();
    });
}
