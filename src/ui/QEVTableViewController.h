#pragma once

#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"

#include <QPointer>

class QEVRefreshControl;

//! Base of table screens: a grouped table made on first use, with optional pull-to-refresh and a
//! load-more footer driven by overridable hooks.
class QEVTableViewController : public QEVViewController,
                               public QEVTableViewDataSource,
                               public QEVTableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kLoadFooterHeight = 44;

    explicit QEVTableViewController(QWidget* parent = nullptr);
    ~QEVTableViewController() override;

    //! The table, made on first access (grouped, rows 44 high, clear background).
    virtual QEVTableView* table();
    //! The pull-to-refresh control, made on first access; it shows only after useRefresh().
    QEVRefreshControl* refreshView();
    //! The 44-pt "正在加载..." footer, made on first access.
    QWidget* loadFooterView();

    bool isRefreshing() const { return m_isRefreshing; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool canLoadMore() const { return m_canLoadMore; }

    //! The refresh control's action: refreshing, then didStartRefresh() (which may end it).
    virtual void refresh();
    virtual void didStartRefresh() { }
    virtual void endRefresh();
    //! Turns pull-to-refresh on.
    virtual void useRefresh();
    //! Turns pull-to-refresh off.
    virtual void refreshCompleted();
    //! No more pages: the loading footer goes (a footer of the subclass stays).
    virtual void loadMoreCompleted();
    //! More pages may follow: the loading footer shows when the table has no footer.
    virtual void useLoadMore();
    virtual void didStartLoadMore() { }
    //! Starts a page unless one is loading.
    virtual void loadMore();
    virtual void endLoadMore();
    virtual qreal footerLoadMoreHeight() const { return kLoadFooterHeight; }

    //! Says why the table lists nothing (what it would list could not be loaded): a grey line at
    //! the top of the table below its header, so an empty list does not read as "none". An empty
    //! text takes it away.
    void showEmptyNote(const QString& text);
    //! The note's text; empty while none shows.
    QString emptyNoteText() const;
    //! Reloads the rows once the event being handled has returned: a switch in the table that
    //! asked for the change is still sending it. Nothing happens if the screen goes first or its
    //! view was never loaded.
    void reloadTableLater();

    // Table data source: one empty section until a subclass supplies rows.
    int numberOfRowsInSection(QEVTableView* tableView, int section) override { return 0; }
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
        const QEVIndexPath& indexPath) override
    {
        return nullptr;
    }
    //! The load-more trigger.
    void scrollViewDidScroll(QEVScrollView* scrollView) override;

protected:
    void viewDidLoad() override;
    //! For screens that make their own table: a plain one as large as the screen, single-line
    //! separators, a clear background, rows of the height, this screen answering for it.
    QEVTableView* makePlainTable(qreal rowHeight);
    //! The table's header and footer, read once when the table is made; none by default.
    virtual QWidget* headerView() { return nullptr; }
    virtual QWidget* footerView() { return nullptr; }
    void resizeEvent(QResizeEvent* event) override;

private:
    //! The loading footer's spinner turns while a page loads.
    void showLoadingMore(bool loading);

    QPointer<QEVTableView> m_table;
    bool m_tableFollowsView = false;
    QPointer<QEVRefreshControl> m_refreshView;
    QPointer<QWidget> m_loadFooterView;
    QPointer<QWidget> m_emptyNote;
    bool m_isRefreshing = false;
    bool m_isLoadingMore = false;
    bool m_canLoadMore = false;
};
