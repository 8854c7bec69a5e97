/*
 * Runs a search over a list by reacting to the search bar's signals and covering the contents view
 * below the bar with an overlay. The overlay holds a dimmer and a result table, of which
 * showResults makes one visible at a time, depending on whether there is text. Everything passes
 * through setActive, which starts or ends the search, tells the delegate and freezes or frees the
 * scroll views around the bar. The overlay is built at the first start and afterwards just hidden
 * and shown again. Views are held by QPointer, so one that is destroyed elsewhere reads as null
 * here.
 */
#include "ui/QEVSearchDisplayController.h"

#include "ui/QEVScrollView.h"
#include "ui/QEVSearchBar.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"

#include <QEvent>
#include <QMouseEvent>

namespace {

//! The dimmed list under an empty search; a tap on it ends the search.
class Dimmer : public QWidget {
public:
    explicit Dimmer(QWidget* parent, std::function<void()> tapped)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    {
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 100);"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A finger or mouse that slides off the dimmer before letting go does not end the search.
        if (rect().contains(event->position().toPoint()))
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
};

} // namespace

QEVSearchDisplayController::QEVSearchDisplayController(QEVSearchBar* searchBar,
                                                       QEVViewController* contents)
    : QObject(contents)
    , m_searchBar(searchBar)
    , m_contents(contents)
{
    connect(searchBar, &QEVSearchBar::textDidBeginEditing, this, [this]() { setActive(true); });
    connect(searchBar, &QEVSearchBar::textDidChange, this,
            &QEVSearchDisplayController::textChanged);
    connect(searchBar, &QEVSearchBar::cancelButtonClicked, this, [this]() { setActive(false); });
    // The overlay is placed by hand, so the controller has to watch the contents for size changes.
    contents->installEventFilter(this);
}

QEVSearchDisplayController::~QEVSearchDisplayController()
{
    // The owner answering for the result table may be going away with this controller.
    if (m_results) {
        m_results->setDataSource(nullptr);
        m_results->setDelegate(nullptr);
    }
}

QEVTableView* QEVSearchDisplayController::searchResultsTableView()
{
    // The table takes the data source and delegate stored so far, so the owner may set them before
    // or after it is made. It starts hidden until showResults decides.
    if (!m_results) {
        m_results = new QEVTableView(QEVTableViewStyle::Plain);
        m_results->setBackgroundColor(Qt::white);
        m_results->setDataSource(m_resultsDataSource);
        m_results->setDelegate(m_resultsDelegate);
        m_results->hide();
        if (m_overlay)
            m_results->setParent(m_overlay);
    }
    return m_results;
}

void QEVSearchDisplayController::setSearchResultsDataSource(QEVTableViewDataSource* dataSource)
{
    m_resultsDataSource = dataSource;
    if (m_results)
        m_results->setDataSource(dataSource);
}

void QEVSearchDisplayController::setSearchResultsDelegate(QEVTableViewDelegate* delegate)
{
    m_resultsDelegate = delegate;
    if (m_results)
        m_results->setDelegate(delegate);
}

void QEVSearchDisplayController::setActive(bool active)
{
    if (m_active == active || !m_searchBar || !m_contents)
        return;
    if (active) {
        if (m_delegate)
            m_delegate->searchDisplayControllerWillBeginSearch(this);
        // Set after the delegate's first call and before its second, so isActive answers false in
        // WillBegin and true in DidBegin.
        m_active = true;
        // The bar comes to the top of its list, which stays still while the search runs.
        for (QWidget* w = m_searchBar->parentWidget(); w && w != m_contents; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QEVScrollView*>(w)) {
                scroll->setContentOffset(QPointF(0, 0));
                scroll->setScrollEnabled(false);
            }
        }
        m_searchBar->setShowsCancelButton(true);
        if (!m_overlay) {
            m_overlay = new QWidget(m_contents);
            m_dimmer = new Dimmer(m_overlay, [this]() { setActive(false); });
            searchResultsTableView()->setParent(m_overlay);
        }
        // Runs after the lists were scrolled to the top, because the overlay's upper edge is taken
        // from where the bar is now.
        layoutOverlay();
        m_overlay->show();
        m_overlay->raise();
        // The bar may already hold text, for example when textChanged started the search; then the
        // results show at once instead of the dimmer.
        showResults(!m_searchBar->text().isEmpty());
        if (m_delegate)
            m_delegate->searchDisplayControllerDidBeginSearch(this);
        return;
    }
    m_active = false;
    m_searchBar->setShowsCancelButton(false);
    m_searchBar->resignFirstResponder();
    {
        // With m_active already false, the signal for the emptied text would reach textChanged and
        // start the search again. Blocking the bar stops its signal, while the field itself still
        // updates.
        const QSignalBlocker quiet(m_searchBar);
        m_searchBar->setText(QString());
    }
    for (QWidget* w = m_searchBar->parentWidget(); w && w != m_contents; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QEVScrollView*>(w))
            scroll->setScrollEnabled(true);
    }
    if (m_overlay)
        m_overlay->hide();
    if (m_delegate)
        m_delegate->searchDisplayControllerDidEndSearch(this);
}

void QEVSearchDisplayController::textChanged(const QString& text)
{
    if (!m_active)
        setActive(true);
    // The delegate is asked before the table is shown and reloaded, so it can refilter its rows
    // first. An answer of false leaves the table's rows as they are; without a delegate the table
    // reloads on each change.
    const bool reload =
        !m_delegate || m_delegate->shouldReloadTableForSearchString(this, text);
    showResults(!text.isEmpty());
    if (reload)
        searchResultsTableView()->reloadData();
}

void QEVSearchDisplayController::showResults(bool shown)
{
    if (m_results)
        m_results->setVisible(shown);
    if (m_dimmer)
        m_dimmer->setVisible(!shown);
}

bool QEVSearchDisplayController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_contents && event->type() == QEvent::Resize && m_active)
        layoutOverlay();
    return QObject::eventFilter(watched, event);
}

void QEVSearchDisplayController::layoutOverlay()
{
    if (!m_overlay || !m_searchBar || !m_contents)
        return;
    // The bar can be nested several views deep, so its lower edge goes through global coordinates
    // into those of the contents. With that edge at 108 in contents 667 high, the overlay starts
    // at 108 and is 559 high.
    const QPoint barBottom = m_searchBar->mapToGlobal(QPoint(0, m_searchBar->height()));
    const int top = std::max(0, m_contents->mapFromGlobal(barBottom).y());
    const QRect area(0, top, m_contents->width(), std::max(0, m_contents->height() - top));
    m_overlay->setGeometry(area);
    m_dimmer->setGeometry(m_overlay->rect());
    searchResultsTableView()->setGeometry(m_overlay->rect());
}
