/*
 * Runs a paged tips list from the first load to the last page. Table, data source and model are
 * built on first use, each getter pulling in the next, and the model's signals drive the rest: a
 * finished page reloads the rows and decides whether loading goes on, a pushed tip only reloads, a
 * failure ends the waiting state. Loading the view and reaching the end both ask through the same
 * requestTips() call, as the list keeps no page position itself.
 */
#include "screens/tips/QEVTipsListViewController.h"

#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVHomeWorkCell.h"
#include "screens/tips/QEVParentPerformanceCell.h"
#include "screens/tips/QEVTeacherPerformanceCell.h"
#include "screens/tips/QEVTipsDataSource.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

QEVTipsListViewController::QEVTipsListViewController(qint8 sessionType, const QString& title,
                                                     const QString& pageMoreEvent, QWidget* parent)
    : QEVTableViewController(parent)
    , m_sessionType(sessionType)
    , m_pageMoreEvent(pageMoreEvent) {
    setTitle(title);
}

QEVTipsListViewController::~QEVTipsListViewController() {
    // The table outlives the data source by a moment; it must not ask it for rows then.
    if (m_table) {
        // m_dataSource goes with the members right after this body, while the table is a child
        // widget that the base class deletes later.
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QEVTipsModel* QEVTipsListViewController::model() {
    if (!m_model) {
        m_model = new QEVTipsModel(m_sessionType, this);
        // Connected once, when the model is created, so repeated model() calls do not double the
        // handlers.
        connect(m_model, &QEVTipsModel::didRequestFinishWithTips, this,
                [this](QEVTipsModel*, const QEVTipsModel::TipList& page) {
                    didRequestFinishWithTips(page);
                });
        connect(m_model, &QEVTipsModel::didRecivedTipsModel, this,
                [this] { didRecivedTipsModel(); });
        connect(m_model, &QEVModel::modelFailed, this, [this] { modelFailed(); });
        connect(m_model, &QEVTipsModel::sendRefused, this,
                [](const QString& text) { UtilsUI::showAlert(text); });
    }
    return m_model;
}

// makeDataSource() is pure virtual here, so this getter, and table() which calls it, must not run
// from this class's constructor or destructor.
QEVTipsDataSource* QEVTipsListViewController::dataSource() {
    if (!m_dataSource)
        m_dataSource = makeDataSource(*model());
    return m_dataSource.get();
}

QEVTableView* QEVTipsListViewController::table() {
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(rect());
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setAllowsSelection(false);
        // All three row classes are registered whatever the screen's kind; the data source's
        // identifier picks one.
        m_table->registerClass(QEVHomeWorkCell::cellReuseIdentifier(),
                               [](const QString&) { return new QEVHomeWorkCell(); });
        m_table->registerClass(QEVParentPerformanceCell::cellReuseIdentifier(),
                               [](const QString&) { return new QEVParentPerformanceCell(); });
        m_table->registerClass(QEVTeacherPerformanceCell::cellReuseIdentifier(),
                               [](const QString&) { return new QEVTeacherPerformanceCell(); });
        m_table->setDataSource(dataSource());
        m_table->setDelegate(this);
    }
    return m_table;
}

void QEVTipsListViewController::viewDidLoad() {
    QEVTableViewController::viewDidLoad();
    showWait();
    model()->requestTips();
}

void QEVTipsListViewController::resizeEvent(QResizeEvent* event) {
    QEVTableViewController::resizeEvent(event);
    // Tests the member instead of calling table(), which would build table, data source and model
    // on an early resize.
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVTipsListViewController::didStartLoadMore() {
    QEVPlatform::analytics()->event(m_pageMoreEvent);
    model()->requestTips();
}

void QEVTipsListViewController::loadMoreCompleted() {
    QEVTableViewController::loadMoreCompleted();
    // The footer sits on this screen's own table, which the base does not know.
    if (m_table && m_table->tableFooterView() == loadFooterView()) {
        // Taken off the table and given to the screen, the footer widget is kept, hidden, instead
        // of going with the table.
        QWidget* footer = m_table->takeTableFooterView();
        footer->setParent(this);
        footer->hide();
    }
}

qreal QEVTipsListViewController::heightForRowAtIndexPath(QEVTableView* tableView,
                                                         const QEVIndexPath& indexPath) {
    return dataSource()->heightForRowAtIndexPath(indexPath, tableView->width());
}

void QEVTipsListViewController::didRequestFinishWithTips(
    const QList<std::shared_ptr<QEVMessage>>& page) {
    hideWait();
    // Rows come first, then the footer. A page of exactly kPageLength tips counts as full and
    // keeps loading on; one tip fewer ends it.
    table()->reloadData();
    // A full page may have older ones behind it.
    if (page.size() > QEVTipsModel::kPageLength - 1)
        useLoadMore();
    else
        loadMoreCompleted();
}

void QEVTipsListViewController::didRecivedTipsModel() {
    table()->reloadData();
}

void QEVTipsListViewController::modelFailed() {
    hideWait();
    // A failed page is no page under way: scrolling to the end asks again.
    endLoadMore();
    // Every live list hears of any history page that failed; the one on top says it.
    QEVNavigationViewController* nav = navigationController();
    if (nav && nav->topViewController() == this)
        UtilsUI::showFailedWithMessage(failureText(model()->errorMsg()));
}

QString QEVTipsListViewController::failureText(const QString& modelText) {
    // The service's refusal names no list, and is not shown: the list says it in its words.
    if (modelText.isEmpty())
        return QStringLiteral("没有连接网络");
    // The timeout is recognised by its text, so the model must report exactly kTimeoutText; any
    // other non-empty text gives the general message below.
    if (modelText == QString::fromUtf8(QEVTipsModel::kTimeoutText))
        return modelText;
    return QStringLiteral("加载失败，请稍后重试");
}
