#pragma once

#include "ui/QEVIndexPath.h"
#include "ui/QEVScrollView.h"
#include "ui/QEVTableLayout.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

class QEVRefreshControl;
class QEVTableView;
class QEVTableViewCell;
class QEVTableViewHeaderFooterView;

enum class QEVTableViewStyle { Plain, Grouped };
enum class QEVTableViewCellEditingStyle { None, Delete, Insert };
enum class QEVTableViewScrollPosition { None, Top, Middle, Bottom };
enum class QEVTableViewSeparatorStyle { None, SingleLine };

//! Where a table's rows come from. Only the row count and the cells are required.
class QEVTableViewDataSource {
public:
    virtual ~QEVTableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(QEVTableView* tableView) { return 1; }
    virtual int numberOfRowsInSection(QEVTableView* tableView, int section) = 0;
    //! A cell for the row, usually dequeued by identifier; the table takes ownership, pools it
    //! when its row scrolls away and releases it then when it has no reuse identifier.
    virtual QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath) = 0;
    virtual QString titleForHeaderInSection(QEVTableView* tableView, int section) { return {}; }
    virtual QString titleForFooterInSection(QEVTableView* tableView, int section) { return {}; }
    //! Titles of the index bar on the right edge; none hides it.
    virtual QStringList sectionIndexTitlesForTableView(QEVTableView* tableView) { return {}; }
    virtual int sectionForSectionIndexTitle(QEVTableView* tableView, const QString& title,
        int index)
    {
        return index;
    }
    virtual bool canEditRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath)
    {
        return false;
    }
    virtual void commitEditingStyle(QEVTableView* tableView, QEVTableViewCellEditingStyle style,
        const QEVIndexPath& indexPath)
    {
    }
};

//! How a table lays out and reacts; every operation is optional. A negative height means "the
//! table's default".
class QEVTableViewDelegate : public QEVScrollViewDelegate {
public:
    virtual qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath)
    {
        return -1;
    }
    //! A height the table may use until the row comes into view, when it asks
    //! heightForRowAtIndexPath; negative: none, the height is asked at once. A long list whose
    //! heights each cost a layout answers it, so that a reload or a new width lays out only what
    //! is seen.
    virtual qreal estimatedHeightForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath)
    {
        return -1;
    }
    virtual qreal heightForHeaderInSection(QEVTableView* tableView, int section) { return -1; }
    virtual qreal heightForFooterInSection(QEVTableView* tableView, int section) { return -1; }
    //! A header view for the section (the table takes ownership), or null for the default.
    virtual QWidget* viewForHeaderInSection(QEVTableView* tableView, int section) { return nullptr; }
    virtual QWidget* viewForFooterInSection(QEVTableView* tableView, int section) { return nullptr; }
    virtual void willDisplayCell(QEVTableView* tableView, QEVTableViewCell* cell,
        const QEVIndexPath& indexPath)
    {
    }
    virtual void didSelectRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) { }
    virtual QEVTableViewCellEditingStyle editingStyleForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath)
    {
        return QEVTableViewCellEditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath)
    {
        return QStringLiteral("删除");
    }
};

//! A table of sections and rows whose cells exist only for the visible rows and are reused by
//! identifier. Plain tables keep the current section's header at the top; an index bar on the
//! right jumps to sections; editable rows swipe left to show a delete button. When its width
//! changes, row heights are asked again, the cells on screen stay and the row at the top keeps
//! its place (a table scrolled to its end stays there); rows of estimated height are measured as
//! they come into view, without moving what is seen.
class QEVTableView : public QEVScrollView {
    Q_OBJECT
public:
    using CellFactory = std::function<QEVTableViewCell*(const QString& identifier)>;
    using HeaderFooterFactory = std::function<QEVTableViewHeaderFooterView*(const QString&)>;
    static constexpr qreal kDefaultRowHeight = 44;
    static constexpr int kIndexBarWidth = 15;
    static constexpr int kMaxPooledPerIdentifier = 4;

    explicit QEVTableView(QEVTableViewStyle style = QEVTableViewStyle::Plain,
        QWidget* parent = nullptr);
    ~QEVTableView() override;

    QEVTableViewStyle style() const { return m_style; }
    void setDataSource(QEVTableViewDataSource* dataSource);
    QEVTableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(QEVTableViewDelegate* delegate);
    QEVTableViewDelegate* delegate() const { return m_delegate; }

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    //! Negative: by style and title.
    void setSectionHeaderHeight(qreal height) { m_sectionHeaderHeight = height; }
    void setSectionFooterHeight(qreal height) { m_sectionFooterHeight = height; }
    //! The side margin of the section titles the table makes, for its width; null: 15 points.
    void setTitleMargin(qreal (*margin)(qreal width)) { m_titleMargin = margin; }
    void setSeparatorStyle(QEVTableViewSeparatorStyle style);
    QEVTableViewSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    void setBackgroundColor(const QColor& color);

    //! The views above the first and below the last section; the table owns them.
    void setTableHeaderView(QWidget* view);
    QWidget* tableHeaderView() const { return m_tableHeader; }
    void setTableFooterView(QWidget* view);
    QWidget* tableFooterView() const { return m_tableFooter; }
    //! Removes the footer and hands it back to the caller (unparented, hidden).
    QWidget* takeTableFooterView();

    void registerClass(const QString& identifier, CellFactory factory);
    //! A pooled cell of that identifier, or null.
    QEVTableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
    //! A pooled cell, else one made by the registered factory.
    QEVTableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier,
        const QEVIndexPath& indexPath);
    void registerHeaderFooterClass(const QString& identifier, HeaderFooterFactory factory);
    QEVTableViewHeaderFooterView* dequeueReusableHeaderFooterViewWithIdentifier(
        const QString& identifier);

    void reloadData();
    //! Asks again for the height and the cell of these rows only; the others keep theirs.
    void reloadRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths);
    //! Asks again for the height of these rows only, keeping every cell (a row that laid itself
    //! out anew); what the view shows at its top, or its end when it shows the end, stays.
    void reloadRowHeightsAtIndexPaths(const QList<QEVIndexPath>& indexPaths);
    //! Moves and sizes the table; at a new width the rows on screen are asked for again. For
    //! screens whose cells are built for the width they show at: other cells stay and lay
    //! themselves out at the new width.
    void setFrameReloadingShownRows(const QRect& frame);
    void reloadSections(const QList<int>& sections);
    //! The data source has rows at these places (counted after the insertion): only their
    //! heights are asked, and the cells on screen stay.
    void insertRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths);
    void deleteRowsAtIndexPaths(const QList<QEVIndexPath>& indexPaths);

    int numberOfSections();
    int numberOfRowsInSection(int section);
    //! Rectangles in content coordinates.
    QRectF rectForRowAtIndexPath(const QEVIndexPath& indexPath);
    QRectF rectForSection(int section);
    QRectF rectForHeaderInSection(int section);
    //! The row at a point in content coordinates.
    QEVIndexPath indexPathForRowAtPoint(const QPointF& point);
    QEVIndexPath indexPathForCell(const QEVTableViewCell* cell) const;
    //! The cell of a visible row, else null.
    QEVTableViewCell* cellForRowAtIndexPath(const QEVIndexPath& indexPath);
    QList<QEVTableViewCell*> visibleCells();
    QList<QEVIndexPath> indexPathsForVisibleRows();
    //! The header view on screen for a section, else null.
    QWidget* headerViewForSection(int section) const { return m_headers.value(section); }

    void scrollToRowAtIndexPath(const QEVIndexPath& indexPath,
        QEVTableViewScrollPosition position, bool animated);
    //! Brings a section's header to the top (the index bar's jump).
    void scrollToSection(int section, bool animated);

    void selectRowAtIndexPath(const QEVIndexPath& indexPath, bool animated,
        QEVTableViewScrollPosition position = QEVTableViewScrollPosition::None);
    void deselectRowAtIndexPath(const QEVIndexPath& indexPath, bool animated);
    QEVIndexPath indexPathForSelectedRow() const { return m_selected; }

    void setEditing(bool editing, bool animated);
    bool isEditing() const { return m_editing; }
    //! The row whose delete button shows, else an invalid path.
    QEVIndexPath indexPathForSwipedRow() const { return m_swipeOpen ? m_swipeRow : QEVIndexPath(); }

    //! Whether the rows must stay where they are: a finger is down on the table (a tap, a long
    //! press, a scroll or a swipe under way) or a row shows its delete button.
    bool isHeld() const;
    //! Runs `change` (new rows for the data source and the table's reload) at once, or, while
    //! the table is held, once it is let go: the tap, the long press or the delete under way
    //! reaches the row it began on, and what arrived meanwhile shows when she lets go. Waiting
    //! changes run in the order given; one whose context is gone is dropped.
    void changeRowsWhenFree(QObject* context, std::function<void()> change);

    //! Puts a pull-to-refresh control over the content (the table owns it); null removes it.
    void setRefreshControl(QEVRefreshControl* control);
    QEVRefreshControl* refreshControl() const;
    //! Removes the control and hands it back to the caller (unparented, hidden).
    QEVRefreshControl* takeRefreshControl();
    QWidget* sectionIndexBar() const;
    QStringList sectionIndexTitles() const { return m_indexTitles; }
    const QEVTableLayout& layoutForTesting() const { return m_layout; }
    //! How often the table placed its rows and how often it was asked for rows again, since it
    //! was made: a table at rest does neither.
    struct Activity {
        quint64 layouts = 0;
        quint64 reloads = 0;
    };
    Activity activity() const { return m_activity; }

protected:
    void layoutContent() override;
    bool acceptsDragFrom(QWidget* receiver, const QPointF& pos) override;
    bool beginHorizontalDrag(const QPointF& pos, qreal dx) override;
    void horizontalDragMoved(qreal dx) override;
    void horizontalDragEnded(qreal dx) override;
    void verticalDragEnded() override;
    bool consumePress(QWidget* receiver, const QPointF& pos) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class IndexBar;
    //! The row at the top of the view and how far below the view's top it starts.
    struct Anchor {
        QEVIndexPath row;
        qreal gap = 0;
        bool atEnd = false;
    };
    Anchor anchorOfView() const;
    void restoreAnchor(const Anchor& anchor);
    void ensureLoaded();
    //! Rows of estimated height in view get their real height, the anchor row keeping its place.
    void measureRowsInView();
    bool canPatchRows() const;
    //! Every row's, header's and footer's height as the delegate gives it now.
    std::vector<QEVTableLayout::Section> measureSections();
    //! Asks every height again (the width changed); the cells on screen stay.
    void remeasureRows();
    qreal rowHeightFor(const QEVIndexPath& path);
    //! Content size, offset and cells after the layout changed.
    void layoutChanged();
    qreal contentWidth() const;
    qreal defaultHeaderHeight(int section, bool footer);
    void layoutVisibleContent();
    void replaceEdgeView(QPointer<QWidget>& slot, QWidget* view);
    void enqueueCell(QEVTableViewCell* cell);
    void trimCellPool();
    void recycleHeaderFooter(QWidget* view);
    QWidget* makeHeaderFooter(int section, bool footer);
    void layoutHeadersFooters(qreal top, qreal bottom, bool footers);
    void closeSwipe();
    //! Runs the waiting row changes once the event under way is handled, if nothing holds the
    //! table then.
    void queueHeldChanges();
    void runHeldChanges();
    void onCellDeleteTapped();
    void onIndexPicked(int index);
    void updateRefreshInset();

    QEVTableViewStyle m_style;
    QEVTableViewDataSource* m_dataSource = nullptr;
    QEVTableViewDelegate* m_delegate = nullptr;
    QEVTableLayout m_layout;
    qreal m_rowHeight = kDefaultRowHeight;
    qreal m_sectionHeaderHeight = -1;
    qreal m_sectionFooterHeight = -1;
    qreal (*m_titleMargin)(qreal width) = nullptr;
    QEVTableViewSeparatorStyle m_separatorStyle = QEVTableViewSeparatorStyle::SingleLine;
    bool m_allowsSelection = true;
    bool m_needsReload = true;
    bool m_reloading = false;
    bool m_layingOut = false;
    bool m_measuring = false;
    bool m_editing = false;
    QColor m_background;

    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;
    QMap<QEVIndexPath, QEVTableViewCell*> m_cells;
    QHash<QString, QList<QEVTableViewCell*>> m_cellPool;
    QHash<QString, CellFactory> m_cellFactories;
    QMap<int, QWidget*> m_headers;
    QMap<int, QWidget*> m_footers;
    QHash<QString, QList<QEVTableViewHeaderFooterView*>> m_headerPool;
    QHash<QString, HeaderFooterFactory> m_headerFactories;

    IndexBar* m_indexBar = nullptr;
    QStringList m_indexTitles;
    QPointer<QEVRefreshControl> m_refreshControl;

    Activity m_activity;
    QEVIndexPath m_selected;
    QEVIndexPath m_pressedRow;
    QEVIndexPath m_swipeRow;
    bool m_swipeOpen = false;
    struct HeldChange {
        QPointer<QObject> context;
        std::function<void()> change;
    };
    QList<HeldChange> m_heldChanges;
    bool m_heldChangesQueued = false;
};
