/*
 * Turns mouse drags and offset changes into a row of page widgets that slide sideways, reusing
 * those that leave the view. Events reach press, move and release either through the filter
 * installed on each page or through the pager's own handlers. Every scroll, dragged or settling,
 * ends in applyOffset, which moves the placed pages, swaps pages in and out and then signals.
 * Setting the page count places nothing by itself; showPages or a changed offset does.
 */
#include "ui/QEVPagingScrollView.h"

#include "ui/QEVAnimator.h"
#include "ui/QEVPagerMath.h"
#include "ui/QEVZoomingPageView.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {
// A release moving at least this fast (points per millisecond) flicks to the next page.
constexpr qreal kFlickVelocity = 0.3;
// A flick must also travel farther than this, so a quick twitch just past the drag slop does not
// turn the page.
constexpr qreal kFlickDistance = 30;
} // namespace

QEVPagingScrollView::QEVPagingScrollView(QWidget* parent)
    : QWidget(parent)
{
}

QEVPagingScrollView::~QEVPagingScrollView() = default;

void QEVPagingScrollView::setPageCount(int count)
{
    m_count = std::max(0, count);
}

qreal QEVPagingScrollView::maxOffsetX() const
{
    // Three pages 340 wide give 680; with no pages the product is negative and the maximum is 0.
    return std::max<qreal>(0, (m_count - 1) * qreal(width()));
}

int QEVPagingScrollView::indexOf(const QEVZoomingPageView* page)
{
    return page ? page->tag() - kPagerTagOffset : -1;
}

QEVZoomingPageView* QEVPagingScrollView::visiblePage(int index) const
{
    for (QEVZoomingPageView* page : m_visible) {
        if (indexOf(page) == index)
            return page;
    }
    return nullptr;
}

QList<QEVZoomingPageView*> QEVPagingScrollView::visiblePages() const
{
    QList<QEVZoomingPageView*> pages(m_visible.cbegin(), m_visible.cend());
    // The set has no order of its own, so the pages are sorted by tag, which is index order.
    std::sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->tag() < b->tag(); });
    return pages;
}

void QEVPagingScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    // Each new offset takes a new number, and an animation stops having effect once its number is
    // no longer the latest. Two settles therefore never pull the pages in different directions.
    const int generation = ++m_settleGeneration;
    if (!animated) {
        applyOffset(offset);
        return;
    }
    const QPointF from = m_offset;
    QPointer<QEVPagingScrollView> self = this;
    QEVAnimator::animate(this, kSettleMsec, [self, from, offset, generation](qreal t) {
        if (self && self->m_settleGeneration == generation)
            self->applyOffset(from + (offset - from) * t);
    });
}

void QEVPagingScrollView::applyOffset(const QPointF& offset)
{
    // An unchanged offset places no pages and emits nothing, so after a new page count at the same
    // offset showPages has to be called directly.
    if (offset == m_offset)
        return;
    m_offset = offset;
    // Pages already placed move first, then the range is brought up to date, so slots of didScroll
    // find the pages matching the new offset.
    layoutPages();
    showPages();
    Q_EMIT didScroll();
}

void QEVPagingScrollView::showPages()
{
    // A lone page is placed even while the pager has no width, where pagerVisibleRange would give
    // an empty range.
    const QEVPageRange range = m_count == 1 ? QEVPageRange{0, 0}
                                            : pagerVisibleRange(m_offset.x(), width(), m_count);
    for (QEVZoomingPageView* page : std::as_const(m_visible)) {
        if (range.contains(indexOf(page)))
            continue;
        // The page stays in m_visible until the loop is over, because removing it here would
        // change the set being walked. A slot of pageRecycled can therefore still find it through
        // visiblePage.
        m_spare.insert(page);
        page->prepareForReuse();
        page->hide();
        Q_EMIT pageRecycled(page);
    }
    m_visible.subtract(m_spare);
    while (m_spare.size() > kPagerMaxSparePages) {
        QEVZoomingPageView* dropped = *m_spare.begin();
        m_spare.erase(m_spare.begin());
        dropped->removeEventFilter(this);
        // Deletion is deferred because a drag can bring us here from inside the event filter of
        // this very page.
        dropped->deleteLater();
    }
    for (int index = range.first; index <= range.last; ++index) {
        if (visiblePage(index))
            continue;
        QEVZoomingPageView* page = nullptr;
        if (!m_spare.isEmpty()) {
            // Any spare may come out, whatever index it showed before, so its owner has to fill it
            // again on pagePlaced.
            page = *m_spare.begin();
            m_spare.erase(m_spare.begin());
        } else if (m_factory) {
            page = m_factory();
            if (!page)
                continue;
            page->setParent(this);
            // The filter is installed once, on creation; a reused page still has it.
            page->installEventFilter(this);
        } else {
            continue;
        }
        // The tag comes before the insertion and the signal, since visiblePage and layoutPages
        // find a page's index through it.
        page->setTag(index + kPagerTagOffset);
        page->setGeometry(pagerPageFrame(index, width(), 0, height())
                              .translated(-m_offset.x(), 0)
                              .toAlignedRect());
        m_visible.insert(page);
        page->show();
        Q_EMIT pagePlaced(page, index);
    }
}

void QEVPagingScrollView::layoutPages()
{
    for (QEVZoomingPageView* page : std::as_const(m_visible)) {
        page->setGeometry(pagerPageFrame(indexOf(page), width(), 0, height())
                              .translated(-m_offset.x(), 0)
                              .toAlignedRect());
    }
}

void QEVPagingScrollView::resizeEvent(QResizeEvent* event)
{
    // The page shown stays shown at a new width.
    const int before = event->oldSize().width();
    // The offset snaps to a whole page: 340 at width 340 becomes 500 at width 500. The first
    // resize has no valid old width and is skipped. didScroll is not emitted for this change.
    if (before > 0 && before != width())
        m_offset.setX(std::round(m_offset.x() / before) * width());
    layoutPages();
}

bool QEVPagingScrollView::press(const QPointF& global, QEVZoomingPageView* page)
{
    ++m_settleGeneration; // a finger stops a settling page where it is
    m_drag = Drag::Pending;
    m_pressPage = page;
    m_pressGlobal = global;
    m_lastGlobal = global;
    m_lastTimestamp = 0;
    m_velocity = 0;
    m_pressOffsetX = m_offset.x();
    // False lets the page see the press as well, since it is not yet known whose drag this will
    // be.
    return false;
}

bool QEVPagingScrollView::move(const QPointF& global, quint64 timestamp)
{
    if (m_drag == Drag::None || m_drag == Drag::Page)
        return false;
    const QPointF delta = global - m_pressGlobal;
    if (m_drag == Drag::Pending) {
        // Until the finger has moved 10 points along either axis the moves still go to the page.
        if (std::abs(delta.x()) < kDragSlop && std::abs(delta.y()) < kDragSlop)
            return false;
        const bool horizontal = std::abs(delta.x()) >= std::abs(delta.y());
        // The choice is made once and holds until release. Vertical drags, and horizontal ones the
        // pressed page can still scroll by itself, stay with the page; an exact diagonal counts as
        // horizontal.
        if (!horizontal || !m_scrollEnabled
            || (m_pressPage && m_pressPage->canScroll(Qt::Horizontal, delta.x()))) {
            m_drag = Drag::Page;
            return false;
        }
        m_drag = Drag::Pager;
    }
    // A timestamp of 0 means no earlier sample, so the first move the pager takes only records its
    // place.
    if (m_lastTimestamp != 0 && timestamp > m_lastTimestamp)
        m_velocity = (global.x() - m_lastGlobal.x()) / qreal(timestamp - m_lastTimestamp);
    m_lastGlobal = global;
    m_lastTimestamp = timestamp;
    // Past either end the pages follow the finger at half speed.
    qreal x = m_pressOffsetX - delta.x();
    // At width 340 with three pages, -60 becomes -30 and 740 becomes 710.
    if (x < 0)
        x /= 2;
    else if (x > maxOffsetX())
        x = maxOffsetX() + (x - maxOffsetX()) / 2;
    ++m_settleGeneration;
    applyOffset(QPointF(x, m_offset.y()));
    return true;
}

bool QEVPagingScrollView::release(const QPointF& global)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag != Drag::Pager)
        return false;
    const qreal slot = width();
    const qreal dx = global.x() - m_pressGlobal.x();
    // The start is the page nearest the offset at the press, not the present one, so a drag of any
    // length turns at most one page.
    const int start = slot > 0 ? int(std::lround(m_pressOffsetX / slot)) : 0;
    int target = start;
    // With slots 340 wide, a drag of -180 turns to the next page at any speed, and one of -40 only
    // when faster than -0.3; otherwise the pager settles back on the start page.
    if (dx < -slot / 2 || (dx < -kFlickDistance && m_velocity < -kFlickVelocity))
        target = start + 1;
    else if (dx > slot / 2 || (dx > kFlickDistance && m_velocity > kFlickVelocity))
        target = start - 1;
    target = std::clamp(target, 0, std::max(0, m_count - 1));
    setContentOffset(QPointF(target * slot, m_offset.y()), true);
    return true;
}

bool QEVPagingScrollView::eventFilter(QObject* watched, QEvent* event)
{
    // A page that left the view under a dragging finger still hands its events over.
    auto* page = qobject_cast<QEVZoomingPageView*>(watched);
    // Spare pages keep the pager as parent, so they pass this test too.
    if (!page || page->parentWidget() != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && press(mouse->globalPosition(), page);
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return (mouse->buttons() & Qt::LeftButton)
            && move(mouse->globalPosition(), mouse->timestamp());
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && release(mouse->globalPosition());
    }
    default:
        return false;
    }
}

void QEVPagingScrollView::mousePressEvent(QMouseEvent* event)
{
    // A press on the pager itself, as in the gap between pages, has no page that could claim the
    // drag.
    if (event->button() == Qt::LeftButton)
        press(event->globalPosition(), nullptr);
    event->accept();
}

void QEVPagingScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition(), event->timestamp());
}

void QEVPagingScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        release(event->globalPosition());
}
