/*
 * Lists the user's earlier questions in a table and opens a stored answer when a row is tapped.
 * The model fetches pages and reports by signal; the handlers here end the wait or loading
 * display, decide whether load-more stays available and reload the table, whose rows the data
 * source reads straight from the model. The first load and a pull to refresh make the same request
 * and end in the same handler.
 */
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListViewController.h"

#include "entity/QEVMNLIOAnswerModel.h"
#include "screens/photoanswer/QEVMENLIOAnswerDetailViewController.h"
#include "screens/photoanswer/QEVMENLIOImageSearchDataSource.h"
#include "screens/photoanswer/QEVMENLIOPhotoAnswerListCell.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/UtilsUI.h"

namespace {

constexpr int kEmptyPictureSide = 160;

} // namespace

// The data source refers to the model. As a QObject child the model is deleted by the base
// destructor, after the data source member is gone, so the reference stays valid.
QEVMENLIOPhotoAnswerListViewController::QEVMENLIOPhotoAnswerListViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_model(new QEVMENLIOImageSearchModel(this))
    , m_dataSource(std::make_unique<QEVMENLIOImageSearchDataSource>(*m_model)) {
    setTitle(QStringLiteral("我的提问"));
    connect(m_model, &QEVMENLIOImageSearchModel::didRefreshWithSearchIdArray, this,
            [this](QEVMENLIOImageSearchModel*, const QEVMENLIOImageSearchModel::AnswerList& page) {
                didRefresh(page);
            });
    connect(m_model, &QEVMENLIOImageSearchModel::didLoadMoreWithSearchIdArray, this,
            [this](QEVMENLIOImageSearchModel*, const QEVMENLIOImageSearchModel::AnswerList& page) {
                didLoadMore(page);
            });
    connect(m_model, &QEVMENLIOImageSearchModel::loadMoreFailed, this,
            [](const QString& text) { UtilsUI::showAlert(text); });
}

QEVMENLIOPhotoAnswerListViewController::~QEVMENLIOPhotoAnswerListViewController() {
    // The table outlives the data source by a moment; it must not ask it for rows then.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

// Built on first use. The cell class is registered before the data source is attached, because the
// data source dequeues by that identifier. The table gets a bare pointer to the data source, which
// this screen owns.
QEVTableView* QEVMENLIOPhotoAnswerListViewController::table() {
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(rect());
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::SingleLine);
        m_table->setRowHeight(QEVMENLIOPhotoAnswerListCell::heightForCell());
        // No blank footer to hide extra lines (this table draws none below its rows): the
        // loading footer of load-more needs the place.
        m_table->registerClass(QEVMENLIOPhotoAnswerListCell::cellReuseIdentifier(),
                               [](const QString&) { return new QEVMENLIOPhotoAnswerListCell(); });
        m_table->setDataSource(m_dataSource.get());
        m_table->setDelegate(this);
    }
    return m_table;
}

QEVImageView* QEVMENLIOPhotoAnswerListViewController::noQuestionHistoryView() {
    if (!m_noQuestionHistoryView) {
        m_noQuestionHistoryView = new QEVImageView(this);
        m_noQuestionHistoryView->setContentMode(QEVImageView::ContentMode::AspectFill);
        m_noQuestionHistoryView->setImage(
            QEVImages::named(QStringLiteral("MENLIONOQuestionHistory")));
        // The size is fixed here, so resizeEvent() only has to move the picture.
        m_noQuestionHistoryView->resize(kEmptyPictureSide, kEmptyPictureSide);
        m_noQuestionHistoryView->hide();
    }
    return m_noQuestionHistoryView;
}

// The wait display started here ends in didRefresh(), the handler for this first request.
void QEVMENLIOPhotoAnswerListViewController::viewDidLoad() {
    QEVTableViewController::viewDidLoad();
    noQuestionHistoryView();
    useRefresh();
    showWait();
    m_model->fetchRefreshImageSearchHistory();
}

void QEVMENLIOPhotoAnswerListViewController::resizeEvent(QResizeEvent* event) {
    QEVTableViewController::resizeEvent(event);
    // A resize may come before either view exists, hence the two checks. The picture is centred: a
    // width of 320 puts it at x = (320 - 160) / 2 = 80.
    if (m_table)
        m_table->setGeometry(rect());
    if (m_noQuestionHistoryView)
        m_noQuestionHistoryView->move((width() - kEmptyPictureSide) / 2,
                                      (height() - kEmptyPictureSide) / 2);
}

void QEVMENLIOPhotoAnswerListViewController::didStartRefresh() {
    m_model->fetchRefreshImageSearchHistory();
}

void QEVMENLIOPhotoAnswerListViewController::didStartLoadMore() {
    m_model->fetchLoadMoreImageSearchHistory();
}

void QEVMENLIOPhotoAnswerListViewController::loadMoreCompleted() {
    QEVTableViewController::loadMoreCompleted();
    // The footer sits on this screen's own table, which the base does not know.
    if (m_table && m_table->tableFooterView() == loadFooterView()) {
        QWidget* footer = m_table->takeTableFooterView();
        footer->setParent(this);
        footer->hide();
    }
}

qreal QEVMENLIOPhotoAnswerListViewController::heightForRowAtIndexPath(
    QEVTableView*, const QEVIndexPath& indexPath) {
    return m_dataSource->heightForRowAtIndexPath(indexPath);
}

void QEVMENLIOPhotoAnswerListViewController::didSelectRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath) {
    // value() gives a null record when the list no longer has that row. No page opens then, but
    // the row is still deselected.
    const auto record = m_model->topicArray().value(indexPath.row);
    if (record)
        goMENLIOAnswerDetailPageWithAnswerModel(*record);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// The record is copied into the new screen, so later changes to the list do not reach it. Without
// a navigation stack no screen is created.
void QEVMENLIOPhotoAnswerListViewController::goMENLIOAnswerDetailPageWithAnswerModel(
    const QEVMNLIOAnswerModel& record) {
    if (QEVNavigationViewController* stack = navigationController())
        stack->pushViewController(new QEVMENLIOAnswerDetailViewController(record), true);
}

// Ignores the page it is given and judges by the model's whole list. A list of at least one full
// page keeps load-more: were the page length 20, 20 records would keep it and 19 would end it. The
// table is reloaded in both cases, so an emptied list clears its rows.
void QEVMENLIOPhotoAnswerListViewController::didRefresh(
    const QEVMENLIOImageSearchModel::AnswerList&) {
    hideWait();
    endRefresh();
    if (m_model->topicArray().isEmpty())
        showErrorMessage(QStringLiteral("你还没有查询过问题"));
    if (m_model->topicArray().size() > QEVMENLIOImageSearchModel::kPageLength - 1)
        useLoadMore();
    else
        loadMoreCompleted();
    table()->reloadData();
}

// Here the new page counts, not the whole list: a short or empty page means the end, however long
// the list has grown.
void QEVMENLIOPhotoAnswerListViewController::didLoadMore(
    const QEVMENLIOImageSearchModel::AnswerList& page) {
    endLoadMore();
    if (page.size() > QEVMENLIOImageSearchModel::kPageLength - 1)
        useLoadMore();
    else
        loadMoreCompleted();
    table()->reloadData();
}
