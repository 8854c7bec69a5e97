#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QEVScrollView;
class QMouseEvent;

//! What a scroll view tells its delegate; every operation is optional.
class QEVScrollViewDelegate {
public:
    virtual ~QEVScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(QEVScrollView* scrollView) { }
    virtual void scrollViewWillBeginDragging(QEVScrollView* scrollView) { }
    virtual void scrollViewDidEndDragging(QEVScrollView* scrollView, bool decelerate) { }
};

//! A vertically scrolling area: the content is dragged like a phone's (with a rubber band past the
//! ends), moved by the wheel, or set by offset. Subclasses place their visible children in
//! layoutContent(). A drag takes over from a pressed child widget once it goes past the drag
//! distance, unless a long press holds the press (QEVTapRule).
class QEVScrollView : public QWidget {
    Q_OBJECT
public:
    explicit QEVScrollView(QWidget* parent = nullptr);
    ~QEVScrollView() override;

    QPointF contentOffset() const { return m_offset; }
    void setContentOffset(const QPointF& offset, bool animated = false);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF& size);
    QMarginsF contentInset() const { return m_inset; }
    void setContentInset(const QMarginsF& inset);
    //! Offsets the content may rest at.
    qreal minOffsetY() const;
    qreal maxOffsetY() const;
    bool isDragging() const { return m_dragging; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollDelegate(QEVScrollViewDelegate* delegate) { m_scrollDelegate = delegate; }

Q_SIGNALS:
    void didScroll();

protected:
    //! Places the visible children for the current offset.
    virtual void layoutContent() { }
    //! A press at pos (in this view) that may become a drag; false keeps the drag from starting.
    virtual bool acceptsDragFrom(QWidget* receiver, const QPointF& pos) { return true; }
    //! A horizontal drag from pos; true when the subclass takes it (e.g. a row swipe).
    virtual bool beginHorizontalDrag(const QPointF& pos, qreal dx) { return false; }
    virtual void horizontalDragMoved(qreal dx) { }
    virtual void horizontalDragEnded(qreal dx) { }
    //! The user let go of a vertical drag at the current (maybe rubber-banded) offset; the view
    //! settles back into range afterwards.
    virtual void verticalDragEnded() { }
    //! A press the view does not pass on as a tap (e.g. one that closes an open row swipe).
    virtual bool consumePress(QWidget* receiver, const QPointF& pos) { return false; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    //! Moves the content back into range (animated).
    void settle();
    //! Tells the delegate and listeners that the offset changed.
    void notifyScrolled();
    QEVScrollViewDelegate* scrollDelegate() const { return m_scrollDelegate; }
    //! Sends pressed child widgets a release away from them, so a drag does not click them, and
    //! takes the mouse until the finger lifts.
    void cancelChildPress();

private:
    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    void applyOffset(const QPointF& offset);

    QPointF m_offset;
    QSizeF m_contentSize;
    QMarginsF m_inset;
    QEVScrollViewDelegate* m_scrollDelegate = nullptr;
    bool m_scrollEnabled = true;

    enum class Drag { None, Pending, Vertical, Horizontal, Ignored };
    Drag m_drag = Drag::None;
    bool m_dragging = false;
    bool m_cancelling = false;
    QPointF m_pressPos;
    qreal m_pressOffsetY = 0;
    QPointer<QWidget> m_pressReceiver;
    QPointF m_lastGlobalPos;
    quint64 m_lastTimestamp = 0;
    int m_lastType = 0;
    int m_settleGeneration = 0;
};
