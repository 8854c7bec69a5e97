/*
 * Shared base for screens that show topics in a table. It passes the table's questions to a rows
 * data source, taps and scrolling to an actions controller, and refreshing and loading more to the
 * topic model. setRows() must come before makeTopicTable() and before the first resize, since both
 * use the actions controller without a null test. encodeNewCover() stands apart: it encodes a
 * picture on a pool thread and comes back to the main thread to show it.
 */
#include "screens/forum/QEVTopicRowsViewController.h"

#include "foundation/Utils.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTableView.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

QEVTopicRowsViewController::QEVTopicRowsViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
}

QEVTopicRowsViewController::~QEVTopicRowsViewController() = default;

void QEVTopicRowsViewController::setRows(QEVTopicRowsDataSource* rows,
                                         QEVTopicActionsController* actions)
{
    // Only the pointers are stored, and the destructor here deletes neither object; both must stay
    // alive while the table can ask for rows.
    m_rows = rows;
    m_actions = actions;
}

QEVTableView* QEVTopicRowsViewController::makeTopicTable(const QColor& background)
{
    // Each call makes another table and points m_table at it, so a caller should keep the result
    // and not call again.
    m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
    m_table->setGeometry(rect());
    m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
    m_table->setBackgroundColor(background);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setTableHeaderView(headerView());
    m_actions->setTable(m_table);
    return m_table;
}

void QEVTopicRowsViewController::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(230, 230, 230));
}

void QEVTopicRowsViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Topic rows are built for the width they show at.
    if (m_table)
        m_table->setFrameReloadingShownRows(rect());
    m_actions->screenResized();
}

void QEVTopicRowsViewController::didStartRefresh()
{
    m_topicModel->fetchRefreshTopics();
}

void QEVTopicRowsViewController::didStartLoadMore()
{
    m_topicModel->fetchLoadMoreTopics();
}

// ---- Rows

int QEVTopicRowsViewController::numberOfRowsInSection(QEVTableView* tableView, int section)
{
    return m_rows->numberOfRowsInSection(tableView, section);
}

QEVTableViewCell* QEVTopicRowsViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                    const QEVIndexPath& indexPath)
{
    return m_rows->cellForRowAtIndexPath(tableView, indexPath);
}

qreal QEVTopicRowsViewController::heightForRowAtIndexPath(QEVTableView*,
                                                          const QEVIndexPath& indexPath)
{
    return m_rows->heightForRowAtIndexPath(indexPath);
}

void QEVTopicRowsViewController::didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    m_actions->hidePopupAndEndEditing();
}

void QEVTopicRowsViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    m_actions->tableWillBeginDragging();
}

// ---- Cover

void QEVTopicRowsViewController::encodeNewCover(const QImage& picture, CoverEncoder encode,
                                                CoverEncoded encoded)
{
    // The worker only carries this pointer along. It is tested and used back on the main thread,
    // where widgets are destroyed, so the page cannot vanish between the test and the use.
    QPointer<QEVTopicRowsViewController> self(this);
    const QString path = Utils::createImagePathForWebP();
    QThreadPool::globalInstance()->start([self, picture, path, encode, encoded] {
        // Runs off the main thread, so the encoder must not touch widgets. An empty optional means
        // failure and leads to the message below, with the old cover left in place.
        const std::optional<QByteArray> bytes = encode(picture, path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, picture, path, bytes, encoded] {
                if (!self)
                    return;
                if (!bytes) {
                    UtilsUI::showFailedWithMessage(QStringLiteral("图片处理失败，封面未更换"));
                    return;
                }
                if (QEVImageView* view = self->coverView()) {
                    // Stops a load of the old cover that is still under way, which could otherwise
                    // replace the new picture when it finishes.
                    QEVImageLoader::shared()->cancel(view);
                    view->setImage(QPixmap::fromImage(picture));
                }
                // Called only on success and while the page exists, after the new cover is on
                // screen. A caller cannot count on it being called for every picture.
                encoded(picture, path, *bytes);
            },
            Qt::QueuedConnection);
    });
}
