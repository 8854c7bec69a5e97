/*
 * Lists notices and opens the topic behind the one tapped. The screen asks its notice model for a
 * first batch in viewDidLoad(), and the model's signals reload the table and decide whether more
 * can be loaded. The table then asks the screen for counts, heights and cells, which come straight
 * from the model's array. A cell lays out its text from the same measurement that gives the row
 * height, so the two must be changed together.
 */
#include "screens/forum/QEVTopicMsgListViewController.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVTextMeasurer.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVNoticeModel.h"
#include "screens/forum/QEVTopicMsgDetailViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"
#include "ui/UtilsUI.h"

#include <QLabel>

#include <cmath>
#include <limits>

namespace {

const QString kCellIdentifier = QStringLiteral("QEVTopicMsgListCell");

// Changes one role in a copy of the label's palette, so the other colours stay as they were.
// QLabel draws plain text in WindowText.
QLabel* makeLabel(QWidget* parent, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Measures the text at the fixed column width with no limit on height, then rounds up. Rounding
// down could cut off the last line; the whole number also lets updateCellWithNotice() cast it to
// int without loss. Both the row height and the label height come from here.
qreal contentHeight(const QString& text)
{
    const QSizeF size = qev_sizeWithFont(
        text, QEVAppStyle::systemFont(QEVTopicMsgListCell::kFontSize),
        QSizeF(QEVTopicMsgListCell::kContentWidth, std::numeric_limits<qreal>::max()));
    return std::ceil(size.height());
}

} // namespace

// ---- Row

QString QEVTopicMsgListCell::nameFor(const QEVNotice& notice, qint64 ownUserId,
                                     const AliasLookup& aliasOf)
{
    // The lookup is skipped for the user's own notices and when no lookup is given. A lookup that
    // yields nullopt falls through to the name stored in the notice.
    if (notice.followerID != ownUserId && aliasOf) {
        if (const std::optional<QString> alias = aliasOf(notice.followerID))
            return *alias;
    }
    return notice.followerName;
}

qreal QEVTopicMsgListCell::heightForTextHeight(qreal textHeight)
{
    // The text starts at 40, followed by a gap of 10, the 15 high time line and 10 below: 75 in
    // all besides the text. A text 17 high gives 57, under 60, so the row is 95; at 20 the other
    // branch also gives 20 + 75 = 95, so there is no jump; at 50 the row is 125.
    return textHeight + 40 < 60 ? 95 : textHeight + 75;
}

qreal QEVTopicMsgListCell::heightForCellWithNotice(const QEVNotice& notice)
{
    return heightForTextHeight(contentHeight(notice.content));
}

QEVTopicMsgListCell::QEVTopicMsgListCell(const QString& reuseIdentifier, QWidget* parent)
    : QEVTableViewCell(Style::Default, reuseIdentifier, parent)
{
    QWidget* content = contentView();
    m_avatarImageView = new QEVImageView(content);
    m_avatarImageView->setGeometry(10, 10, 35, 35);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_avatarImageView->setCornerRadius(5);

    m_userNameLabel = makeLabel(content, QEVAppStyle::boldSystemFont(14), Qt::black);
    m_userNameLabel->setGeometry(55, 10, int(kContentWidth), 20);

    m_contentLabel = makeLabel(content, QEVAppStyle::systemFont(kFontSize), Qt::black);
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height stays 0 until updateCellWithNotice() has a text to measure.
    m_contentLabel->setGeometry(55, 40, int(kContentWidth), 0);

    m_topicLable = makeLabel(content, QEVAppStyle::systemFont(12), Qt::lightGray);
    m_topicLable->setWordWrap(true);
    m_topicLable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The topic's text and picture share one place, so both start hidden and
    // updateCellWithNotice() shows the one that fits the notice.
    m_topicLable->hide();
    m_topicImageView = new QEVImageView(content);
    m_topicImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_topicImageView->hide();

    m_timeLable = new QEVAutoRefreshTimeLabel(content);
    m_timeLable->setFont(QEVAppStyle::systemFont(12));
    QPalette palette = m_timeLable->palette();
    palette.setColor(QPalette::WindowText, Qt::lightGray);
    m_timeLable->setPalette(palette);
    m_timeLable->setGeometry(55, 50, int(kContentWidth), 15);
}

QEVTopicMsgListCell::~QEVTopicMsgListCell() = default;

void QEVTopicMsgListCell::layoutSubviews()
{
    QEVTableViewCell::layoutSubviews();
    const int right = contentView()->width();
    // Placed here and not in the constructor because it depends on the row's width. In a row 320
    // wide the box runs from 250 to 310, clear of the text column, which ends at 55 + 180 = 235.
    m_topicLable->setGeometry(right - 70, 10, 60, 60);
    m_topicImageView->setGeometry(right - 70, 10, 60, 60);
}

// Cells are reused, so each part is set again for the new notice, and whichever of topic text and
// topic picture is not used is emptied as well as hidden.
void QEVTopicMsgListCell::updateCellWithNotice(const QEVNotice& notice)
{
    QEVImageLoader::shared()->setImage(m_avatarImageView, QUrl(notice.followerAvatarURL),
                                       QEVImages::named(QStringLiteral("Avatar_default_medium")));
    m_userNameLabel->setText(nameFor(notice, QEVSetting::sharedSetting()->userId(),
                                     [](qint64 userId) -> std::optional<QString> {
                                         const auto contact =
                                             QEVContactDataHandler::handler()->getContact(userId);
                                         // Someone who is not in the contacts has no alias to
                                         // offer, so nameFor() uses the notice's own name.
                                         if (!contact)
                                             return std::nullopt;
                                         return contact->alias;
                                     }));
    m_contentLabel->setText(notice.content);
    const int height = int(contentHeight(notice.content));
    m_contentLabel->setGeometry(55, 40, int(kContentWidth), height);
    // The time line follows the text: for a text 34 high it sits at 84 and ends at 99, 10 above
    // the bottom of a row of 34 + 75 = 109.
    m_timeLable->setGeometry(55, 40 + height + 10, int(kContentWidth), 15);
    m_timeLable->setDate(notice.date);
    // A load begun for the notice this cell showed before could otherwise finish late and put its
    // picture into the new row. It is done ahead of the branch because a text topic starts no new
    // load.
    QEVImageLoader::shared()->cancel(m_topicImageView);
    // This flag decides how topicContent is read: as the address of a picture when it is not 0,
    // else as the text itself.
    if (notice.topicWithGfx != 0) {
        m_topicLable->hide();
        m_topicLable->clear();
        m_topicImageView->show();
        QEVImageLoader::shared()->setImage(m_topicImageView, QUrl(notice.topicContent),
                                           QEVImages::named(QStringLiteral("Avatar_default_small.png")));
    } else {
        m_topicImageView->hide();
        m_topicImageView->setImage(QPixmap());
        m_topicLable->setText(notice.topicContent);
        m_topicLable->show();
    }
}

// ---- Screen

QEVTopicMsgListViewController::QEVTopicMsgListViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_model(std::make_unique<QEVNoticeModel>())
{
    setTitle(QStringLiteral("消息"));
    connectModel();
}

// Runs the general constructor first, so the title and the model's signals are already set up. The
// flag and the board must be in place before viewDidLoad(), which picks the fetch by them.
QEVTopicMsgListViewController::QEVTopicMsgListViewController(qint64 forumId, QWidget* parent)
    : QEVTopicMsgListViewController(parent)
{
    m_isUseForUnRead = true;
    m_forumId = forumId;
    m_model->setForumId(forumId);
}

QEVTopicMsgListViewController::~QEVTopicMsgListViewController()
{
    // The table is a child widget and outlives m_model, which goes with this object's members.
    // Without a data source it can no longer ask for rows.
    if (m_table)
        m_table->setDataSource(nullptr);
}

void QEVTopicMsgListViewController::connectModel()
{
    QEVNoticeModel* model = m_model.get();
    connect(model, &QEVNoticeModel::didLoadLatestArray, this, [this] {
        // Ten or more notices suggest that others follow, so loading more is offered; with nine or
        // fewer it is not switched on.
        if (m_model->noticeArray().size() > 9)
            useLoadMore();
        if (m_table)
            m_table->reloadData();
    });
    connect(model, &QEVNoticeModel::didLoadMoreWithNoticeArray, this,
            [this](QEVNoticeModel*, const QEVNoticeModel::NoticeList& page) {
                // Ends the running load first, then sets the state for the next. Here the size of
                // the new page counts, not that of the whole list: a page of 10 offers another,
                // while a page of 7, or an empty one, closes the list.
                endLoadMore();
                if (page.size() > 9)
                    useLoadMore();
                else
                    loadMoreCompleted();
                if (m_table)
                    m_table->reloadData();
            });
    connect(model, &QEVNoticeModel::didClearAllNotices, this, [this] {
        // Nothing is left to page through after clearing, so loading more is closed before the
        // empty table is drawn.
        loadMoreCompleted();
        if (m_table)
            m_table->reloadData();
    });
    connect(model, &QEVNoticeModel::didRemoveNotices, this, [this] {
        if (m_table)
            m_table->reloadData();
    });
}

QEVBarButtonItem* QEVTopicMsgListViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonDelete"),
                                            QStringLiteral("NavigationButtonDeleteHL"), this,
                                            [this] { goClearMsgAll(); });
}

QEVTableView* QEVTopicMsgListViewController::table()
{
    // 95 is also the smallest height heightForTextHeight() gives a row.
    if (!m_table)
        m_table = makePlainTable(95);
    return m_table;
}

void QEVTopicMsgListViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

void QEVTopicMsgListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    table();
    if (m_isUseForUnRead)
        m_model->fetchLatestUnReadNotices();
    else
        m_model->fetchLatestNotices();
}

void QEVTopicMsgListViewController::didStartLoadMore()
{
    m_model->loadMoreNotices();
}

// Asks first and clears only on the destructive button; any other index leaves the notices alone.
// The rows go when the model emits didClearAllNotices, not here. The callback holds the screen in
// a QPointer because the screen may be gone by the time a button is pressed.
void QEVTopicMsgListViewController::goClearMsgAll()
{
    auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"),
                                     QStringLiteral("清空所有消息"));
    sheet->setTag(1001);
    QPointer<QEVTopicMsgListViewController> self(this);
    sheet->showInView(this, [self, sheet](int index) {
        if (self && index == sheet->destructiveButtonIndex())
            self->m_model->clearAllNotices();
    });
}

int QEVTopicMsgListViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_model->noticeArray().size());
}

QEVTableViewCell* QEVTopicMsgListViewController::cellForRowAtIndexPath(
    QEVTableView* tableView, const QEVIndexPath& indexPath)
{
    // The cast gives null both when no cell is free for reuse and when the cell is of another
    // class; a new one is made in either case.
    auto* cell = qobject_cast<QEVTopicMsgListCell*>(
        tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = new QEVTopicMsgListCell(kCellIdentifier);
    const auto& notices = m_model->noticeArray();
    // A row out of range or a null entry still gets a cell, as the table must be given one, but it
    // is left without an update.
    if (indexPath.row >= 0 && indexPath.row < notices.size() && notices.at(indexPath.row))
        cell->updateCellWithNotice(*notices.at(indexPath.row));
    return cell;
}

qreal QEVTopicMsgListViewController::heightForRowAtIndexPath(QEVTableView*,
                                                             const QEVIndexPath& indexPath)
{
    const auto& notices = m_model->noticeArray();
    // The same test as in cellForRowAtIndexPath(), so a row without a notice takes up no height.
    if (indexPath.row < 0 || indexPath.row >= notices.size() || !notices.at(indexPath.row))
        return 0;
    return QEVTopicMsgListCell::heightForCellWithNotice(*notices.at(indexPath.row));
}

void QEVTopicMsgListViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                            const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto& notices = m_model->noticeArray();
    if (indexPath.row < 0 || indexPath.row >= notices.size() || !notices.at(indexPath.row))
        return;
    const QEVNotice& notice = *notices.at(indexPath.row);
    // The notice supplies both ids: the detail page finds the topic by them and reads nothing else
    // from the notice.
    pushWithBottomBarHidden(new QEVTopicMsgDetailViewController(notice.topicID, notice.forumID));
}
