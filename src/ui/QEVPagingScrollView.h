#pragma once

#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QEVZoomingPageView;

//! The horizontal pager of the full-screen picture screens: one slot per page, each slot the
//! pager's width (the screen's plus 2 × kPagerPadding), a drag or flick moves one page. Only the
//! pages in view exist; those leaving it are set aside, at most kPagerMaxSparePages of them, and
//! reused for the pages coming into view. A page's tag is its index plus kPagerTagOffset.
//! A horizontal drag goes to a zoomed page first as long as that page can still move that way.
class QEVPagingScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSettleMsec = 250;
    static constexpr qreal kDragSlop = 10;

    //! Makes a new page (the pager parents it).
    using PageFactory = std::function<QEVZoomingPageView*()>;

    explicit QEVPagingScrollView(QWidget* parent = nullptr);
    ~QEVPagingScrollView() override;

    void setPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    int pageCount() const { return m_count; }
    //! The content is one slot per page.
    void setPageCount(int count);
    QPointF contentOffset() const { return m_offset; }
    void setContentOffset(const QPointF& offset, bool animated = false);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }

    //! Places the pages of the visible range and sets aside those out of it.
    void showPages();
    //! The page in view showing `index`, or null.
    QEVZoomingPageView* visiblePage(int index) const;
    QList<QEVZoomingPageView*> visiblePages() const;
    int sparePageCount() const { return int(m_spare.size()); }
    //! Index of a page the pager placed (its tag less kPagerTagOffset).
    static int indexOf(const QEVZoomingPageView* page);

Q_SIGNALS:
    //! The content offset changed (dragging, settling or set).
    void didScroll();
    //! `page` (new or reused) now shows `index`: its owner gives it that item.
    void pagePlaced(QEVZoomingPageView* page, int index);
    //! `page` went out of view and waits for reuse.
    void pageRecycled(QEVZoomingPageView* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { None, Pending, Pager, Page };
    bool press(const QPointF& global, QEVZoomingPageView* page);
    bool move(const QPointF& global, quint64 timestamp);
    bool release(const QPointF& global);
    void applyOffset(const QPointF& offset);
    void layoutPages();
    qreal maxOffsetX() const;

    PageFactory m_factory;
    int m_count = 0;
    QPointF m_offset;
    bool m_scrollEnabled = true;
    QSet<QEVZoomingPageView*> m_visible;
    QSet<QEVZoomingPageView*> m_spare;
    int m_settleGeneration = 0;

    Drag m_drag = Drag::None;
    QPointer<QEVZoomingPageView> m_pressPage;
    QPointF m_pressGlobal;
    qreal m_pressOffsetX = 0;
    QPointF m_lastGlobal;
    quint64 m_lastTimestamp = 0;
    qreal m_velocity = 0; // points per millisecond, positive to the right
};
