#pragma once

// Geometry of the full-screen pagers and their zooming pages as pure functions, so tests check
// the numbers without widgets.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

//! Every full-screen pager pages slots 2 × kPagerPadding wider than the screen and insets each
//! page by kPagerPadding at both sides, so paging shows a black gap without extra views.
constexpr qreal kPagerPadding = 10;
//! A page view's tag is its index plus this.
constexpr int kPagerTagOffset = 1000;
//! Page views kept aside for reuse beyond those on screen.
constexpr int kPagerMaxSparePages = 2;

//! Indexes first…last; empty when last < first.
struct QEVPageRange {
    int first = 0;
    int last = -1;
    bool contains(int index) const { return index >= first && index <= last; }
    bool operator==(const QEVPageRange&) const = default;
};

//! The pages a pager shows whose bounds start at minX and are one slot (`slotWidth`) wide:
//! a neighbour joins once more than 2 × kPagerPadding of its slot is in view (so 21 points in,
//! not 20), clamped to the pages there are. Single precision, as the offsets are kept.
QEVPageRange pagerVisibleRange(qreal minX, qreal slotWidth, int count);

//! The page number a pager at offset x shows: the next page counts from just past half of it.
int pagerPageNumber(qreal offsetX, qreal slotWidth);

//! Page `index`'s frame in the pager's content: its slot inset by kPagerPadding at both sides.
QRectF pagerPageFrame(int index, qreal slotWidth, qreal y, qreal height);

//! How a picture first sits in a zooming page.
struct QEVZoomFit {
    qreal minimumZoomScale = 1;
    qreal maximumZoomScale = 1;
    qreal zoomScale = 1;
    QSizeF contentSize;
    //! The zoomed view's frame in the page's content.
    QRectF frame;
};

//! The fit rule: the picture spans the page's width, centred up and down while it is shorter
//! than the page and from the top when taller (so all of it can be scrolled to). The zoom
//! scale is the one at which the whole picture fits the page, 0.8 for a picture smaller than
//! the page both ways; a picture at least as tall as wide yet shorter than the page has its
//! origin scaled by that zoom. Nothing for an empty page or picture.
std::optional<QEVZoomFit> zoomFit(const QSizeF& page, const QSizeF& picture,
                                  qreal maximumZoomScale);

//! Where a zoomed view of `content` size sits in a page of `bounds` size: centred along each
//! direction in which it is smaller than the page, at 0 along the others.
QPointF zoomCentredOrigin(const QSizeF& bounds, const QSizeF& content);
