/*
 * Shows one topic from a topic model as table rows: a data source builds the rows, and an actions
 * controller handles the cells' actions, the input bar and the menus. The constructor wires these
 * together before there is a table, which table() makes on first use. From then on model signals
 * lead either to rebuild(), which reads the rows anew, or to leaving the page once the topic is
 * gone. Observing is switched on when the page appears, and off when it disappears or is
 * destroyed.
 */
#include "screens/forum/QEVTopicMsgDetailViewController.h"

#include "entity/QEVForumTopic.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"

#include <QPainter>

QEVTopicMsgDetailViewController::QEVTopicMsgDetailViewController(qint64 topicId, qint64 forumId,
                                                                 QWidget* parent)
    : QEVTableViewController(parent)
{
    // The data source is given a bare pointer to this model. m_topicModel is declared before
    // m_dataSource, so it is created first and destroyed after it; keep that order in the header.
    m_topicModel = QEVTopicModel::withTopicId(topicId, forumId);
    // Role 1 whatever the user's role on the board: only the own topic offers deletion.
    m_dataSource = std::make_unique<QEVTopicListDataSource>(m_topicModel.get(), qint8(1), true);
    connect(m_dataSource.get(), &QEVTopicListDataSource::cellCreated, this,
            &QEVTopicMsgDetailViewController::connectCell);
    QEVTopicActionsController::Options options;
    options.role = 1;
    // The model keeps the board the screen was opened with.
    options.boardFromStore = false;
    options.linkActionButton = false;
    options.answerNamesFromAddressBook = false;
    options.titledDeleteTopicSheet = true;
    options.keyboardHideToTop = true;
    options.allCardsAct = false;
    m_actions = new QEVTopicActionsController(this, m_topicModel.get(), options);
    // Fills the rows now, because viewDidLoad() makes the table without reloading the data source.
    m_dataSource->reloadDataSource();
    setTitle(QStringLiteral("详情"));

    QEVTopicModel* model = m_topicModel.get();
    connect(model, &QEVTopicModel::didDeleteTopic, this, [this] { goBack(); });
    // What the server said of the topic after a write failed: gone, the page goes with it.
    connect(model, &QEVTopicModel::didCheckTopic, this,
            [this](QEVTopicModel* topics, qint64 topicId, bool exists) {
                // The page stays open and only redraws if the topic still exists, if the model
                // holds none, or if the answer is about another one. An answer of "gone" for topic
                // 7 while topic 8 is shown ends here.
                if (exists || !topics->topic() || topics->topic()->aId != topicId) {
                    rebuild();
                    return;
                }
                // Set before the call, which tests it. If another page is on top now, the flag
                // stays set and viewDidAppear() acts on it later.
                m_topicGone = true;
                closeIfTopicGone();
            });
    // The braced list needs signals of one type, so a signal with other parameters needs a connect
    // of its own.
    for (auto signal : {&QEVTopicModel::didDeleteComment, &QEVTopicModel::didPublishComment,
                        &QEVTopicModel::didPublishLike, &QEVTopicModel::didDeleteLike})
        connect(model, signal, this, &QEVTopicMsgDetailViewController::rebuild);
}

QEVTopicMsgDetailViewController::~QEVTopicMsgDetailViewController()
{
    m_actions->setObserving(false);
    // The table is a child widget, so Qt deletes it after this destructor has run and m_dataSource
    // is gone. Detaching it here keeps it from asking this object for rows in between.
    if (m_table)
        m_table->setDataSource(nullptr);
}

void QEVTopicMsgDetailViewController::connectCell(QEVTopicListCell* cell)
{
    // Pub-account and app cards and every long press but a comment's are dropped here.
    m_actions->connectCell(cell);
    connect(cell, &QEVTopicListCell::didClickedFoldTopic, this,
            &QEVTopicMsgDetailViewController::rebuild);
    connect(cell, &QEVTopicListCell::didLongPressView, this,
            [this](QEVCommentLabel* row, QEVCommentView*, const QString& text) {
                m_actions->showCopyMenu(row, text);
            });
}

// Makes the table on the first call and returns the same one afterwards. The other methods test
// m_table because a resize or a model signal can come before that.
QEVTableView* QEVTopicMsgDetailViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setGeometry(rect());
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_actions->setTable(m_table);
    }
    return m_table;
}

void QEVTopicMsgDetailViewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(230, 230, 230));
}

void QEVTopicMsgDetailViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Topic rows are built for the width they show at.
    if (m_table)
        m_table->setFrameReloadingShownRows(rect());
    m_actions->screenResized();
}

void QEVTopicMsgDetailViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // Goes first because table() also hands the table to m_actions, which is then asked for its
    // input bar and its like view.
    table();
    m_actions->inputBarView();
    m_actions->commentLikeView();
    sayIfTopicMissing();
}

void QEVTopicMsgDetailViewController::sayIfTopicMissing()
{
    // A notice may lead to a topic the store does not hold (deleted before it was read, or
    // never received): the empty page says so rather than nothing.
    showEmptyNote(m_topicModel->topic() ? QString() : QString::fromUtf8(kMissingText));
}

void QEVTopicMsgDetailViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    m_actions->setObserving(true);
    // Found gone while a page lay over this one: it goes once it is back on top.
    if (m_topicGone) {
        QPointer<QEVTopicMsgDetailViewController> self = this;
        // Queued, so that goBack() runs from the event loop after this call has returned, not in
        // the middle of the page's own appearance.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->closeIfTopicGone();
            },
            Qt::QueuedConnection);
    }
}

// Reached from the server's answer and from viewDidAppear(). With no navigation controller, or
// with another page on top, it does nothing and leaves the flag set for the next appearance, since
// goBack() is meant for this page and not for the one above it.
void QEVTopicMsgDetailViewController::closeIfTopicGone()
{
    QEVNavigationViewController* nav = navigationController();
    if (m_topicGone && nav && nav->topViewController() == this)
        goBack();
}

void QEVTopicMsgDetailViewController::viewDidDisappear(bool animated)
{
    QEVTableViewController::viewDidDisappear(animated);
    m_actions->setObserving(false);
}

// The data source is reloaded before the table, which would otherwise ask for counts and heights
// of the old rows. Before the table exists only the rows are refreshed; viewDidLoad() sees to the
// empty note then.
void QEVTopicMsgDetailViewController::rebuild()
{
    m_dataSource->reloadDataSource();
    if (m_table) {
        m_table->reloadData();
        sayIfTopicMissing();
    }
}

int QEVTopicMsgDetailViewController::numberOfRowsInSection(QEVTableView* tableView, int section)
{
    return m_dataSource->numberOfRowsInSection(tableView, section);
}

QEVTableViewCell* QEVTopicMsgDetailViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    return m_dataSource->cellForRowAtIndexPath(tableView, indexPath);
}

qreal QEVTopicMsgDetailViewController::heightForRowAtIndexPath(QEVTableView*,
                                                               const QEVIndexPath& indexPath)
{
    return m_dataSource->heightForRowAtIndexPath(indexPath);
}

void QEVTopicMsgDetailViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                              const QEVIndexPath& indexPath)
{
    // A tap on a row opens nothing: it puts away the popup and ends editing, and the selection is
    // taken back at once.
    m_actions->hidePopupAndEndEditing();
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QEVTopicMsgDetailViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    m_actions->tableWillBeginDragging();
}
