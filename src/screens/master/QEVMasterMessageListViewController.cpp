/*
 * Runs a paged list of notices: the screen asks the model for a page, and the model answers with
 * signals that end the wait, reload the table and decide whether more can be loaded. Model, data
 * source and table are each made on first use, the table pulling in the other two. The id of the
 * last record received is the cursor for the next older page. Derived lists can replace
 * requestPage and keep the rest of the flow.
 */
#include "screens/master/QEVMasterMessageListViewController.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterMessage.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/models/QEVMasterTipsModel.h"
#include "screens/master/QEVMasterNoticeCell.h"
#include "screens/master/QEVMasterNoticeDataSource.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

namespace {

constexpr qint8 kNewestPage = 1;
constexpr qint8 kOlderPage = 2;

// Why a page of received notices did not come, in the list's words: the server's own text is
// never shown.
QString pageFailureText(const QString& modelText) {
    // An empty text from the model is taken as no connection, and the model's own timeout text
    // passes unchanged. Anything else becomes one general message.
    if (modelText.isEmpty())
        return QStringLiteral("没有连接网络");
    if (modelText == QString::fromUtf8(QEVMasterTipsModel::kTimeoutText))
        return modelText;
    return QStringLiteral("加载失败，请稍后重试");
}

} // namespace

QEVMasterMessageListViewController::QEVMasterMessageListViewController(QWidget* parent)
    : QEVMasterMessageListViewController(QStringLiteral("管理员通知列表"), parent) {}

// Nothing is requested here: a virtual call in a constructor would not reach a derived
// requestPage. The first request waits for viewDidLoad.
QEVMasterMessageListViewController::QEVMasterMessageListViewController(const QString& title,
                                                                       QWidget* parent)
    : QEVTableViewController(parent) {
    setTitle(title);
}

void QEVMasterMessageListViewController::requestPage(qint64 lastMsgId) {
    masterModel()->requestMasterNoticeListWithLastMsgId(lastMsgId);
}

QEVMasterMessageListViewController::~QEVMasterMessageListViewController() {
    // The table outlives the data source by a moment; it must not ask it for rows then.
    if (m_table) {
        m_table->setDataSource(nullptr);
        // The delegate is this object, and the table is its child, destroyed only by the base
        // class after this part is gone.
        m_table->setDelegate(nullptr);
    }
}

QEVMasterTipsModel* QEVMasterMessageListViewController::masterModel() {
    if (!m_model) {
        // The member is set before the signals are connected. Their handlers call table(), which
        // comes back here through dataSource() and must find the model already made.
        m_model = new QEVMasterTipsModel(SessionType::ClassNotice, this);
        connect(m_model, &QEVMasterTipsModel::didRequestFinishWithTips, this,
                [this](QEVMasterTipsModel*,
                       const std::optional<QEVMasterTipsModel::MessageList>& page) {
                    didRequestFinishWithTips(page);
                });
        connect(m_model, &QEVMasterTipsModel::didMasterSendNoticeSuccess, this,
                [this] { table()->reloadData(); });
        // What was received before shows under the wait for the newest page.
        connect(m_model, &QEVMasterTipsModel::storedPageShown, this,
                [this] { table()->reloadData(); });
        connect(m_model, &QEVModel::modelFailed, this, [this] {
            hideWait();
            // A failed page is no page under way: scrolling to the end asks again.
            endLoadMore();
            QEVNavigationViewController* nav = navigationController();
            // A failed page is reported only while this screen is on top of the navigation stack,
            // so it does not interrupt another screen. Other error codes show nothing here; a
            // refused send has its own signal below.
            if (m_model->errorCode() == QEVMasterTipsModel::kPageFailed && nav
                && nav->topViewController() == this)
                UtilsUI::showFailedWithMessage(pageFailureText(m_model->errorMsg()));
        });
        connect(m_model, &QEVMasterTipsModel::sendRefused, this,
                [](const QString& text) { UtilsUI::showAlert(text); });
    }
    return m_model;
}

QEVMasterNoticeDataSource* QEVMasterMessageListViewController::dataSource() {
    // The data source works on the model, so asking for it also makes the model. As a member it is
    // destroyed before the model, which is a child object of the screen.
    if (!m_dataSource)
        m_dataSource = std::make_unique<QEVMasterNoticeDataSource>(*masterModel());
    return m_dataSource.get();
}

QEVTableView* QEVMasterMessageListViewController::table() {
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(rect());
        m_table->setBackgroundColor(Qt::white);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setAllowsSelection(false);
        // Cells are registered before the data source is set, so one can be made as soon as the
        // table asks for rows.
        m_table->registerClass(QEVMasterNoticeCell::reuseIdentifier(),
                               [](const QString&) { return new QEVMasterNoticeCell(); });
        m_table->setDataSource(dataSource());
        m_table->setDelegate(this);
    }
    return m_table;
}

void QEVMasterMessageListViewController::viewDidLoad() {
    QEVTableViewController::viewDidLoad();
    showWait();
    // The mode has to be set before the request, which is carried out in whatever mode the model
    // is in. The cursor is still 0 here and asks for the newest page.
    masterModel()->setMode(kNewestPage);
    requestPage(m_lastMsgId);
}

void QEVMasterMessageListViewController::resizeEvent(QResizeEvent* event) {
    QEVTableViewController::resizeEvent(event);
    // The member is tested directly, since calling table() would build the table during an early
    // resize.
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVMasterMessageListViewController::didStartLoadMore() {
    QEVPlatform::analytics()->event(QStringLiteral("event_notificaton_page_more"));
    masterModel()->setMode(kOlderPage);
    // A failed page leaves the cursor as it was, so another try asks for the same older page.
    requestPage(m_lastMsgId);
}

void QEVMasterMessageListViewController::loadMoreCompleted() {
    QEVTableViewController::loadMoreCompleted();
    // The footer sits on this screen's own table, which the base does not know.
    if (m_table && m_table->tableFooterView() == loadFooterView()) {
        QWidget* footer = m_table->takeTableFooterView();
        footer->setParent(this);
        footer->hide();
    }
}

qreal QEVMasterMessageListViewController::heightForRowAtIndexPath(QEVTableView* tableView,
                                                                  const QEVIndexPath& indexPath) {
    return dataSource()->heightForRowAtIndexPath(indexPath, tableView->width());
}

void QEVMasterMessageListViewController::didRequestFinishWithTips(
    const std::optional<QList<std::shared_ptr<QEVMasterMessage>>>& page) {
    // A missing page, an empty one or a null last record puts the cursor back to 0.
    m_lastMsgId = page && !page->isEmpty() && page->last() ? page->last()->messageId : 0;
    hideWait();
    table()->reloadData();
    // A full page may have older ones behind it.
    if (page && page->size() > QEVMasterTipsModel::kServerPageLength - 1)
        useLoadMore();
    else
        loadMoreCompleted();
}
