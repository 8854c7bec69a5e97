#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QEVImageView;
struct QEVZoomFit;

//! A full-screen page showing one picture the user can zoom: a double tap zooms in to the
//! maximum at the tapped point and, from the maximum, back out; a pinch zooms where a touch
//! screen or touchpad exists; a zoomed picture pans and stays centred while smaller than the
//! page. A single tap is told 0.2 s later, unless a second tap made it a double tap. While
//! scrolling is off the page neither pans nor zooms. Pagers place and reuse these pages.
class QEVZoomingPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSingleTapDelayMsec = 200;
    static constexpr int kZoomAnimationMsec = 300;
    static constexpr qreal kDragSlop = 10;

    explicit QEVZoomingPageView(qreal maximumZoomScale, QWidget* parent = nullptr);
    ~QEVZoomingPageView() override;

    //! The zoomed view.
    QEVImageView* imageView() const { return m_imageView; }
    //! A pager's mark of the index the page shows.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    qreal zoomScale() const { return m_zoom; }
    qreal minimumZoomScale() const { return m_minimumZoom; }
    qreal maximumZoomScale() const { return m_maximumZoom; }
    void setMinimumZoomScale(qreal scale) { m_minimumZoom = scale; }
    void setMaximumZoomScale(qreal scale) { m_maximumZoom = scale; }
    //! Zooms about the page's centre, kept within the limits.
    void setZoomScale(qreal scale, bool animated = false);
    //! The double tap: from the maximum back to the minimum, else to the maximum with the
    //! point under `location` (in the page) brought to the middle as far as the content allows.
    void zoomToLocation(const QPointF& location);

    QPointF contentOffset() const { return m_offset; }
    void setContentOffset(const QPointF& offset);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    //! The zoomed view's frame in the content: its size is its unzoomed size times the zoom.
    QRectF imageFrame() const;
    void setImageFrame(const QRectF& frame);
    //! Takes a fit's limits, zoom, content size and frame, back at the top of the content.
    void applyFit(const QEVZoomFit& fit);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    //! Whether a finger moving `delta` along `orientation` moves this page's content; a pager
    //! takes the drag when it does not.
    bool canScroll(Qt::Orientation orientation, qreal delta) const;
    bool isSingleTapPending() const { return m_tapPending; }

    //! Sent when a pager sets the page aside for reuse.
    virtual void prepareForReuse() { }

Q_SIGNALS:
    void singleTapped();
    void didZoom();

protected:
    //! A single tap, told after the double tap's wait; emits singleTapped.
    virtual void handleSingleTap();

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ZoomState {
        qreal zoom = 1;
        QPointF origin;
        QSizeF contentSize;
        QPointF offset;
    };
    //! The state at `scale` with the unzoomed point `anchor` of the picture shown at `target`.
    ZoomState zoomedState(qreal scale, const QPointF& anchor, const QPointF& target) const;
    void animateTo(const ZoomState& end, bool animated);
    void applyState(const ZoomState& state);
    QPointF clampedOffset(const QPointF& offset, const QSizeF& contentSize) const;
    //! The unzoomed point of the picture under `location` in the page.
    QPointF anchorAt(const QPointF& location) const;
    void doubleTap(const QPointF& location);
    void pinch(qreal scale, const QPointF& centre);
    void layoutImageView();

    QEVImageView* m_imageView;
    int m_tag = 0;
    qreal m_zoom = 1;
    qreal m_minimumZoom = 1;
    qreal m_maximumZoom = 1;
    QSizeF m_baseSize; // the zoomed view's size at zoom 1
    QPointF m_origin;
    QSizeF m_contentSize;
    QPointF m_offset;
    bool m_scrollEnabled = true;
    int m_animationGeneration = 0;

    // Taps and pans.
    bool m_pressed = false;
    bool m_moved = false;
    bool m_doubleTapped = false;
    bool m_tapPending = false;
    int m_tapGeneration = 0;
    QPointF m_pressGlobal;
    QPointF m_pressOffset;
    // A pinch under way: its starting zoom and the picture's point under the fingers.
    qreal m_pinchStartZoom = 1;
    QPointF m_pinchAnchor;
};
