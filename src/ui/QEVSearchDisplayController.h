#pragma once

#include <QObject>
#include <QPointer>

class QEVSearchBar;
class QEVSearchDisplayController;
class QEVTableView;
class QEVTableViewDataSource;
class QEVTableViewDelegate;
class QEVViewController;
class QWidget;

//! What the owner of a search hears; every operation is optional.
class QEVSearchDisplayDelegate {
public:
    virtual ~QEVSearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(QEVSearchDisplayController* controller) { }
    virtual void searchDisplayControllerDidBeginSearch(QEVSearchDisplayController* controller) { }
    virtual void searchDisplayControllerDidEndSearch(QEVSearchDisplayController* controller) { }
    //! The text changed: refilter, and answer whether the results table should reload.
    virtual bool shouldReloadTableForSearchString(QEVSearchDisplayController* controller,
                                                  const QString& searchString)
    {
        return true;
    }
};

//! A search over a list screen: a tap into the search bar starts it, dims the list below the
//! bar and, once text is typed, lays a result table of its own over the list; "取消" or a tap
//! on the dimmed list ends it. The owner answers the result table's questions (as data source
//! and delegate) and tells its rows apart from the list's by the table asked.
class QEVSearchDisplayController : public QObject {
    Q_OBJECT
public:
    //! The bar stays where the owner put it (usually the list table's header); the overlay lies
    //! in `contents`'s view below it.
    QEVSearchDisplayController(QEVSearchBar* searchBar, QEVViewController* contents);
    ~QEVSearchDisplayController() override;

    QEVSearchBar* searchBar() const { return m_searchBar; }
    //! The result table, made on first use: plain, no index bar, rows as the owner says.
    QEVTableView* searchResultsTableView();
    void setSearchResultsDataSource(QEVTableViewDataSource* dataSource);
    void setSearchResultsDelegate(QEVTableViewDelegate* delegate);
    void setDelegate(QEVSearchDisplayDelegate* delegate) { m_delegate = delegate; }

    bool isActive() const { return m_active; }
    //! Starting shows the cancel button and the dimmed list; ending empties the text, gives up
    //! the keyboard and removes the overlay.
    void setActive(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void layoutOverlay();
    void showResults(bool shown);

    QPointer<QEVSearchBar> m_searchBar;
    QPointer<QEVViewController> m_contents;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_dimmer;
    QPointer<QEVTableView> m_results;
    QEVTableViewDataSource* m_resultsDataSource = nullptr;
    QEVTableViewDelegate* m_resultsDelegate = nullptr;
    QEVSearchDisplayDelegate* m_delegate = nullptr;
    bool m_active = false;
};
