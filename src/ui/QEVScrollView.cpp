#include "ui/QEVScrollView.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVTapRule.h"
#include "ui/QEVTouchArbiter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr int kSettleMsec = 200;

// Past either end the content follows the finger at half speed.
qreal rubberBand(qreal offset, qreal minOffset, qreal maxOffset)
{
    if (offset < minOffset)
        return minOffset - (minOffset - offset) / 2;
    if (offset > maxOffset)
        return maxOffset + (offset - maxOffset) / 2;
    return offset;
}
} // namespace

QEVScrollView::QEVScrollView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    QEVTapRule::install();
    qApp->installEventFilter(this);
}

QEVScrollView::~QEVScrollView()
{
    if (qApp)
        qApp->removeEventFilter(this);
    QEVTouchArbiter::release(this);
}

qreal QEVScrollView::minOffsetY() const
{
    return -m_inset.top();
}

qreal QEVScrollView::maxOffsetY() const
{
    return std::max(minOffsetY(), m_contentSize.height() + m_inset.bottom() - height());
}

void QEVScrollView::setContentSize(const QSizeF& size)
{
    m_contentSize = size;
}

void QEVScrollView::setContentInset(const QMarginsF& inset)
{
    m_inset = inset;
}

void QEVScrollView::applyOffset(const QPointF& offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    QEVTapRule::scrolled(this);
    layoutContent();
    notifyScrolled();
}

void QEVScrollView::notifyScrolled()
{
    if (m_scrollDelegate)
        m_scrollDelegate->scrollViewDidScroll(this);
    Q_EMIT didScroll();
}

void QEVScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    ++m_settleGeneration;
    if (!animated) {
        applyOffset(offset);
        return;
    }
    const QPointF from = m_offset;
    const int generation = m_settleGeneration;
    QPointer<QEVScrollView> self = this;
    QEVAnimator::animate(this, kSettleMsec, [self, from, offset, generation](qreal t) {
        if (self && self->m_settleGeneration == generation)
            self->applyOffset(from + (offset - from) * t);
    });
}

void QEVScrollView::settle()
{
    const qreal y = std::clamp(m_offset.y(), minOffsetY(), maxOffsetY());
    if (y != m_offset.y())
        setContentOffset(QPointF(m_offset.x(), y), true);
}

void QEVScrollView::resizeEvent(QResizeEvent*)
{
    const qreal y = std::clamp(m_offset.y(), minOffsetY(), maxOffsetY());
    if (y != m_offset.y() && !m_dragging)
        m_offset.setY(y);
    layoutContent();
}

void QEVScrollView::wheelEvent(QWheelEvent* event)
{
    if (!m_scrollEnabled) {
        event->ignore();
        return;
    }
    qreal dy = 0;
    if (!event->pixelDelta().isNull())
        dy = event->pixelDelta().y();
    else
        dy = event->angleDelta().y() / 120.0 * 3 * 20;
    const qreal y = std::clamp(m_offset.y() - dy, minOffsetY(), maxOffsetY());
    ++m_settleGeneration;
    applyOffset(QPointF(m_offset.x(), y));
    event->accept();
}

void QEVScrollView::cancelChildPress()
{
    QEVTapRule::pressTaken();
    // The rest of the press is the view's. Qt sends a press's moves and release to the widget
    // that took the press, and once that widget hides (a row's time makes way for its delete
    // button) to none at all: the drag would never end.
    if (!QWidget::mouseGrabber())
        grabMouse();
    if (!m_pressReceiver || m_pressReceiver == this)
        return;
    m_cancelling = true;
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-10000, -10000),
        QPointF(-10000, -10000), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_pressReceiver, &cancel);
    m_cancelling = false;
}

bool QEVScrollView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_cancelling || (widget != this && !isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child ignored comes again, as a copy, for each parent it passes on its way up:
    // the press belongs to the widget it reached first.
    if (mouse->timestamp() == m_lastTimestamp && int(type) == m_lastType
        && mouse->globalPosition() == m_lastGlobalPos)
        return m_drag == Drag::Vertical || m_drag == Drag::Horizontal || m_drag == Drag::Ignored;
    m_lastGlobalPos = mouse->globalPosition();
    m_lastTimestamp = mouse->timestamp();
    m_lastType = int(type);
    return handleMouse(widget, mouse);
}

bool QEVScrollView::handleMouse(QWidget* receiver, QMouseEvent* event)
{
    const QPointF pos = mapFromGlobal(event->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton)
            return false;
        // A drag whose release never reached the table (the mouse went to another window)
        // ends with the next press, so the table is not taken as held for good.
        if (m_dragging) {
            m_dragging = false;
            QEVTouchArbiter::release(this);
            if (m_scrollDelegate)
                m_scrollDelegate->scrollViewDidEndDragging(this, false);
        }
        ++m_settleGeneration; // a touch stops a settling animation where it is
        m_pressPos = pos;
        m_pressOffsetY = m_offset.y();
        m_pressReceiver = receiver;
        if (consumePress(receiver, pos)) {
            m_drag = Drag::Ignored;
            return true;
        }
        m_drag = acceptsDragFrom(receiver, pos) ? Drag::Pending : Drag::None;
        return false;
    }
    case QEvent::MouseMove: {
        if (!(event->buttons() & Qt::LeftButton))
            return false;
        const QPointF delta = pos - m_pressPos;
        // A long press under way keeps the list where it is.
        if (m_drag == Drag::Pending && QEVTapRule::isHeldByLongPress())
            m_drag = Drag::None;
        if (m_drag == Drag::Pending && !QEVTouchArbiter::isClaimedByOther(this)
            && QEVTapRule::isPastDragDistance(delta)) {
            if (std::abs(delta.y()) >= std::abs(delta.x())) {
                if (m_scrollEnabled && QEVTouchArbiter::claim(this)) {
                    m_drag = Drag::Vertical;
                    m_dragging = true;
                    cancelChildPress();
                    if (m_scrollDelegate)
                        m_scrollDelegate->scrollViewWillBeginDragging(this);
                }
            } else if (beginHorizontalDrag(m_pressPos, delta.x()) && QEVTouchArbiter::claim(this)) {
                m_drag = Drag::Horizontal;
                cancelChildPress();
            } else {
                m_drag = Drag::None;
            }
        }
        if (m_drag == Drag::Vertical) {
            const qreal raw = m_pressOffsetY - delta.y();
            applyOffset(QPointF(m_offset.x(), rubberBand(raw, minOffsetY(), maxOffsetY())));
            return true;
        }
        if (m_drag == Drag::Horizontal) {
            horizontalDragMoved(delta.x());
            return true;
        }
        return m_drag == Drag::Ignored;
    }
    case QEvent::MouseButtonRelease: {
        // Taken while the finger was down (the table reloaded under it): the finger is up.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        const Drag drag = m_drag;
        m_drag = Drag::None;
        QEVTouchArbiter::release(this);
        if (drag == Drag::Vertical) {
            m_dragging = false;
            if (m_scrollDelegate)
                m_scrollDelegate->scrollViewDidEndDragging(this, false);
            verticalDragEnded();
            settle();
            return true;
        }
        if (drag == Drag::Horizontal) {
            horizontalDragEnded((pos - m_pressPos).x());
            return true;
        }
        return drag == Drag::Ignored;
    }
    default:
        return false;
    }
}
