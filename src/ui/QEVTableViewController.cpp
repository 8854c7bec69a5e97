/*
 * Gives a screen its table and acts as that table's data source and delegate, adding pull to
 * refresh, loading of further pages and a note for an empty list. Scrolling reaches
 * scrollViewDidScroll(), which may call loadMore(); that hands over to didStartLoadMore(), and the
 * load is over once endLoadMore() or loadMoreCompleted() is called. Three flags (refreshing,
 * loading more, can load more) decide whether a scroll may start a load, so each start needs its
 * matching end call. The refresh control and the footer are made once and parked, hidden, on the
 * screen while the table does not use them.
 */
#include "ui/QEVTableViewController.h"

#include "ui/QEVActivityIndicator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLayoutMath.h"
#include "ui/QEVRefreshControl.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace {
constexpr int kFooterSpinnerSize = 20;

// The footer keeps its spinner and label centred as the table's width changes.
class LoadFooter : public QWidget {
public:
    explicit LoadFooter(QWidget* parent)
        : QWidget(parent)
        , m_spinner(new QEVActivityIndicator(kFooterSpinnerSize, QColor(128, 128, 128), this))
        , m_label(new QLabel(QStringLiteral("正在加载..."), this))
    {
        m_label->setFont(QEVAppStyle::systemFont(14));
        // The label's size is fixed here because resizeEvent() reads it to centre the spinner and
        // the label together.
        m_label->adjustSize();
        setLoading(false);
    }

    //! The spinner turns, and the line says so, only while a page loads: at the end of a list
    //! that waits for the finger the footer is blank, as a still spinner and "正在加载..."
    //! would read as a load that hangs.
    void setLoading(bool loading)
    {
        if (loading)
            m_spinner->startAnimating();
        else
            m_spinner->stopAnimating();
        m_spinner->setVisible(loading);
        m_label->setVisible(loading);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const LoadingFooterFrames frames = loadingFooterLayout(width(), height(),
            kFooterSpinnerSize, m_label->width(), m_label->height());
        m_label->setGeometry(frames.label.toRect());
        m_spinner->setGeometry(frames.spinner.toRect());
    }

private:
    QEVActivityIndicator* m_spinner;
    QLabel* m_label;
};
// The line that says why a table lists nothing; it keeps to the top of the table's empty part,
// under its header, clear of the notes shown in the middle of the window, as the table is
// resized.
class EmptyNote : public QLabel {
public:
    explicit EmptyNote(QEVTableView* table)
        : QLabel(table)
        , m_table(table)
    {
        setObjectName(QStringLiteral("emptyNote"));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setFont(QEVAppStyle::systemFont(15));
        setStyleSheet(QStringLiteral("color: rgb(150, 150, 150); background: transparent;"));
        // The note lies over the table, so presses must pass through it for the table to stay
        // scrollable.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The note is no part of the table's own layout; watching the table's resize events is how
        // it follows a new size.
        table->installEventFilter(this);
    }

    void place()
    {
        const QWidget* header = m_table->tableHeaderView();
        // A tall header may push the note down to half the table's height at most: with a header
        // of 300 in a table of 400, top is 200 and the note starts at 230.
        const int top = header ? std::min(header->height(), m_table->height() / 2) : 0;
        setGeometry(20, top + kGap, std::max(0, m_table->width() - 40), kLineHeight);
        // Views added to the table later would stack above the note, so each placing brings it to
        // the front again.
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_table && event->type() == QEvent::Resize)
            place();
        return QLabel::eventFilter(watched, event);
    }

private:
    static constexpr int kGap = 30;
    static constexpr int kLineHeight = 40;
    QEVTableView* m_table;
};

} // namespace

QEVTableViewController::QEVTableViewController(QWidget* parent)
    : QEVViewController(parent)
{
}

QEVTableViewController::~QEVTableViewController()
{
    // The table must not call back into this half-destroyed screen.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// Makes the table on first call, so asking for it is never just a look: code that must not create
// one tests m_table instead.
QEVTableView* QEVTableViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Grouped, this);
        // Marks the table as one that fills the screen; resizeEvent() leaves a table without this
        // mark alone.
        m_tableFollowsView = true;
        m_table->setGeometry(rect());
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setRowHeight(44);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        // m_table is already set here, so a footerView() or headerView() that calls table() gets
        // this table instead of recursing.
        if (QWidget* footer = footerView())
            m_table->setTableFooterView(footer);
        if (QWidget* header = headerView())
            m_table->setTableHeaderView(header);
    }
    return m_table;
}

// Sets up a plain table with this screen as data source and delegate, but does not store it in
// m_table or mark it to follow the screen's size; keeping and sizing it is left to the caller.
QEVTableView* QEVTableViewController::makePlainTable(qreal rowHeight)
{
    auto* table = new QEVTableView(QEVTableViewStyle::Plain, this);
    table->setGeometry(rect());
    table->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
    table->setBackgroundColor(Qt::transparent);
    table->setRowHeight(rowHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    return table;
}

QEVRefreshControl* QEVTableViewController::refreshView()
{
    if (!m_refreshView) {
        m_refreshView = new QEVRefreshControl(this);
        m_refreshView->hide();
        connect(m_refreshView, &QEVRefreshControl::valueChanged, this,
            &QEVTableViewController::refresh);
    }
    return m_refreshView;
}

QWidget* QEVTableViewController::loadFooterView()
{
    if (!m_loadFooterView) {
        auto* footer = new LoadFooter(this);
        // Sized before a table takes it; useLoadMore() sets the width again, since the table may
        // be narrower than the screen.
        footer->resize(width(), kLoadFooterHeight);
        footer->hide();
        m_loadFooterView = footer;
    }
    return m_loadFooterView;
}

void QEVTableViewController::viewDidLoad()
{
    QEVViewController::viewDidLoad();
    QEVTableView* tableView = table();
    tableView->setParent(this);
    // Changing a widget's parent hides it, so the table is shown after setParent().
    tableView->show();
}

void QEVTableViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    if (m_table && m_tableFollowsView)
        m_table->setGeometry(rect());
}

void QEVTableViewController::refresh()
{
    // Raised first: a screen that answers at once (from the store, offline) ends the refresh
    // inside didStartRefresh(), and a flag raised after it would hold back every load-more.
    m_isRefreshing = true;
    didStartRefresh();
}

void QEVTableViewController::endRefresh()
{
    // Reads the member rather than refreshView(), so ending a refresh does not create a control on
    // a screen that has none.
    if (m_refreshView)
        m_refreshView->endRefreshing();
    m_isRefreshing = false;
}

void QEVTableViewController::useRefresh()
{
    m_isRefreshing = false;
    // Attaches the control only when the table does not hold it yet, so repeated calls leave a
    // control already in place untouched.
    if (table()->refreshControl() != refreshView())
        table()->setRefreshControl(refreshView());
}

// Goes further than endRefresh(): the control leaves the table, so pulling no longer refreshes
// until useRefresh() puts it back. The table hands it over without a parent, so the screen adopts
// it again and keeps it for that next use.
void QEVTableViewController::refreshCompleted()
{
    if (m_table && m_table->refreshControl() == m_refreshView && m_refreshView) {
        QEVRefreshControl* control = m_table->takeRefreshControl();
        control->setParent(this);
        control->endRefreshing();
        control->hide();
    }
    m_isRefreshing = false;
}

void QEVTableViewController::showLoadingMore(bool loading)
{
    // The cast relies on loadFooterView() having stored a LoadFooter here. Before the footer is
    // first made the pointer is null and the call does nothing.
    if (auto* footer = static_cast<LoadFooter*>(m_loadFooterView.data()))
        footer->setLoading(loading);
}

// For the end of the list: besides ending the load it forbids further ones and takes the footer
// off the table. A different footer set by the screen stays where it is.
void QEVTableViewController::loadMoreCompleted()
{
    m_isLoadingMore = false;
    m_canLoadMore = false;
    showLoadingMore(false);
    // table(): a screen may make its own table.
    if (m_loadFooterView && table()->tableFooterView() == m_loadFooterView) {
        QWidget* footer = table()->takeTableFooterView();
        footer->setParent(this);
        footer->hide();
    }
}

void QEVTableViewController::useLoadMore()
{
    m_canLoadMore = true;
    m_isLoadingMore = false;
    showLoadingMore(false);
    // A footer already on the table is kept. Loading further pages is then still allowed, only
    // without the spinner line if that footer is another view.
    if (!table()->tableFooterView()) {
        QWidget* footer = loadFooterView();
        footer->resize(table()->width(), kLoadFooterHeight);
        table()->setTableFooterView(footer);
    }
}

void QEVTableViewController::loadMore()
{
    if (m_isLoadingMore)
        return;
    // Raised before didStartLoadMore(), so a screen that answers at once and calls endLoadMore()
    // inside it leaves the flag lowered, and scroll events during the load do not start a second
    // one.
    m_isLoadingMore = true;
    showLoadingMore(true);
    didStartLoadMore();
}

// Leaves m_canLoadMore as it is, so a later scroll can fetch the next page; loadMoreCompleted() is
// the call that stops this.
void QEVTableViewController::endLoadMore()
{
    m_isLoadingMore = false;
    showLoadingMore(false);
}

void QEVTableViewController::reloadTableLater()
{
    // Runs from the event loop, after the current call has returned, and is dropped if the screen
    // is destroyed first. Whether the view is loaded is tested at that time, as table() would
    // otherwise create a table just to reload it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isViewLoaded())
                table()->reloadData();
        },
        Qt::QueuedConnection);
}

void QEVTableViewController::showEmptyNote(const QString& text)
{
    if (text.isEmpty()) {
        if (m_emptyNote)
            m_emptyNote->hide();
        return;
    }
    QEVTableView* tableView = table();
    auto* note = static_cast<EmptyNote*>(m_emptyNote.data());
    // The note is a child of the table it describes. If the screen has changed to another table,
    // the old note is discarded and a new one made, since its parent and its resize filter belong
    // to the former table.
    if (!note || note->parentWidget() != tableView) {
        if (note)
            note->deleteLater();
        note = new EmptyNote(tableView);
        m_emptyNote = note;
    }
    note->setText(text);
    note->place();
    note->show();
}

QString QEVTableViewController::emptyNoteText() const
{
    const auto* note = static_cast<const QLabel*>(m_emptyNote.data());
    // isHidden() tells whether the note itself was hidden, so its text is still reported while the
    // whole screen is out of sight.
    return note && !note->isHidden() ? note->text() : QString();
}

void QEVTableViewController::scrollViewDidScroll(QEVScrollView* scrollView)
{
    // The flags go in with the content height, the view height and the offset, so position alone
    // does not start a load while a refresh or another page is under way.
    if (loadMoreShouldTrigger(m_isRefreshing, m_isLoadingMore, m_canLoadMore,
            scrollView->contentSize().height(), scrollView->height(),
            scrollView->contentOffset().y(), footerLoadMoreHeight()))
        loadMore();
}
