/*
 * Lists a parent's flower records, loaded page by page. Loading the view and reaching the footer
 * both lead to requestRecords(), which derives the position from m_page. The answer arrives as a
 * notification; its rows are appended, m_page moves on and the table is reloaded. A failure leaves
 * m_page and the rows as they are, so the next request asks for the same page. m_isLoading and
 * m_pageWait are set with each request and reset by either outcome.
 */
#include "screens/settings/QEVFlowerInfoViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSchoolRequests.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVReplyWait.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVImages.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

// Shared by the cell's constructor, the registration and the dequeue call, which must all use the
// same identifier.
const QString kCellId = QStringLiteral("FlowerInfoCellId");
constexpr int kTextTag = 1001;
constexpr int kTimeTag = 1002;

//! A row: the flower, the record's text on up to two lines and its relative time.
class FlowerInfoCell final : public QEVTableViewCell {
public:
    FlowerInfoCell()
        : QEVTableViewCell(Style::Default, kCellId)
    {
        setSelectionStyle(SelectionStyle::None);
        auto* flower = new QEVImageView(contentView());
        flower->setContentMode(QEVImageView::ContentMode::AspectFill);
        flower->setImage(QEVImages::named(QStringLiteral("MessageFlower")));
        // (44 - 35) / 2 = 4.5 centres the picture in a row 44 high; toRect() rounds it to whole
        // coordinates.
        flower->setGeometry(QRectF(10, 4.5, 35, 35).toRect());
        m_text = new QLabel(contentView());
        m_text->setProperty("tag", kTextTag);
        m_text->setWordWrap(true);
        m_text->setFont(QEVAppStyle::systemFont(14));
        m_text->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        m_time = new QEVAutoRefreshTimeLabel(contentView());
        m_time->setProperty("tag", kTimeTag);
        m_time->setFont(QEVAppStyle::systemFont(12));
        m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_time->setStyleSheet(QStringLiteral("color: lightgray; background: transparent;"));
    }
    // Sets both labels every time, so a reused cell keeps nothing of the record it showed before.
    void fill(const QEVFlowerInfoViewController::Record& record)
    {
        // Two lines at most: a longer text ends where the row ends.
        m_text->setText(record.text);
        m_time->setDate(record.time);
    }
    QLabel* textLabel() const { return m_text; }

protected:
    // The text takes what the time at the row's right end leaves.
    void layoutSubviews() override
    {
        QEVTableViewCell::layoutSubviews();
        // Null until the constructor has made the label; a layout pass before that has nothing to
        // place.
        if (!m_text)
            return;
        const int width = contentView()->width();
        // The text starts 10 after the flower, which ends at 45. At a width of 375 it is 240 wide
        // and ends at 295, where the time begins; the time is 70 wide and leaves 10 free on the
        // right.
        m_text->setGeometry(55, 0, width - 135, 44);
        m_time->setGeometry(width - 80, 0, 70, 44);
    }

private:
    // Both labels are children of the content view, which deletes them.
    QLabel* m_text = nullptr;
    QEVAutoRefreshTimeLabel* m_time = nullptr;
};

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

} // namespace

QEVFlowerInfoViewController::QEVFlowerInfoViewController(qint64 parentId, QWidget* parent)
    : QEVTableViewController(parent)
    , m_parentId(parentId)
{
    setTitle(QStringLiteral("小红花"));
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifyQEVSafflowerRecords), this, [this](const QVariant& object) {
        const auto reply = object.value<std::shared_ptr<QEVSafflowerRecordsProtocol>>();
        if (!reply)
            return;
        // A list missing from the reply counts as empty, so a reply without contents is handled as
        // a page of no rows.
        safflowerRecordsNotify(reply->contents.value_or(QStringList()),
                               reply->dates.value_or(QList<QDateTime>()));
    });
    center->observe(name(QEVNotifyQEVSafflowerRecordsFailed), this,
                    [this](const QVariant& object) { safflowerRecordsFailed(object.toString()); });
    m_pageWait = new QEVReplyWait(this);
    connect(m_pageWait, &QEVReplyWait::failed, this,
            &QEVFlowerInfoViewController::safflowerRecordsFailed);
}

QEVFlowerInfoViewController::~QEVFlowerInfoViewController()
{
    // The observers capture a plain `this` and must not outlive it.
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVFlowerInfoViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    requestRecords();
}

void QEVFlowerInfoViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    // Tests the member and does not call table(), which would build the table during an early
    // resize.
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVFlowerInfoViewController::didStartLoadMore()
{
    requestRecords();
}

void QEVFlowerInfoViewController::requestRecords()
{
    QEVSafflowerRecordsProtocol request;
    request.parentID = m_parentId;
    request.length = kPageSize;
    request.position = positionOfPage(m_page);
    // Set before the request is sent: if the wait reports a failure at once,
    // safflowerRecordsFailed() resets the flag, and setting it afterwards would leave it stuck at
    // true.
    m_isLoading = true;
    m_pageWait->start(QEVMessageHandler::handler()->schoolRequests().safflowerRecords(request));
}

void QEVFlowerInfoViewController::safflowerRecordsNotify(const QStringList& texts,
                                                         const QList<QDateTime>& dates)
{
    m_pageWait->finish();
    m_isLoading = false;
    const int count = int(texts.size());
    // The size of this page decides whether the footer stays to ask for another one.
    if (pageKeepsLoadMore(count))
        useLoadMore();
    else
        loadMoreCompleted();
    // Moves on only after an answer, an empty one included, so m_page is the page to ask for next.
    ++m_page;
    // The texts set the number of rows. With three texts and two dates, value() gives the third
    // row a null date and does not read past the end; surplus dates are dropped.
    for (int i = 0; i < count; ++i)
        m_modelArray.append({texts.at(i), dates.value(i)});
    table()->reloadData();
}

void QEVFlowerInfoViewController::safflowerRecordsFailed(const QString& text)
{
    // The page stays to be asked for again: from the footer when the list is scrolled to its end.
    m_pageWait->finish();
    m_isLoading = false;
    // Applies to a failed first page too: the list is then empty but keeps its footer for another
    // try.
    useLoadMore();
    // Empty when the parent was told already.
    if (!text.isEmpty())
        showErrorMessage(text);
}

// ---- Table

QEVTableView* QEVFlowerInfoViewController::table()
{
    if (!m_table) {
        // The row height matches the 44 that the cell's layout assumes. The class is registered as
        // the table is made, so it is known before any row is dequeued.
        m_table = makePlainTable(44);
        m_table->registerClass(kCellId, [](const QString&) { return new FlowerInfoCell(); });
    }
    return m_table;
}

int QEVFlowerInfoViewController::numberOfRowsInSection(QEVTableView*, int)
{
    // The table counts straight from the array, so a change to the array needs a reloadData()
    // after it.
    return int(m_modelArray.size());
}

QEVTableViewCell* QEVFlowerInfoViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                     const QEVIndexPath& indexPath)
{
    // The cast holds because this identifier is registered with a factory that makes
    // FlowerInfoCell objects.
    auto* cell =
        static_cast<FlowerInfoCell*>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
    // value() gives an empty record for a row outside the array, where at() would not allow one.
    cell->fill(m_modelArray.value(indexPath.row));
    return cell;
}
