/*
 * Turns the model's message list into table rows and keeps the two in step. buildMessageItems
 * compares the list with the items held and applyItemsChange hands the difference to the table;
 * they run as a pair, because the table reads counts and heights from m_messageItems. Layouts come
 * from m_layoutCache, and one made for another width is renewed when the table asks for the row.
 * Signals from rows find their message by index. m_offsetType remembers the end the table was last
 * put at, and m_newestAfterDrag a scroll waiting for the finger to lift.
 */
#include "screens/message/QEVChatViewController.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "ui/QEVImageView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

#include <utility>

namespace {

using namespace QEVChatInputGeometry;

// Rows more than this many seconds from the one before show the time.
constexpr qint64 kPillGapSeconds = 300;
constexpr qint16 kPersonalTopic = TopicReceiverType::Contact;

} // namespace

// ---- Rows

QEVChatViewController::LayoutInputs QEVChatViewController::layoutInputs(const QEVMessage& message)
{
    // Copies the fields of a message that its layout depends on. Messages are shared and change in
    // place, so without a copy there would be nothing to compare with later.
    LayoutInputs inputs{message.mContent, message.length, message.reply, message.replyContent, {}};
    inputs.states.reserve(message.mReceivers.size());
    for (const QEVMessageRecevier& receiver : message.mReceivers)
        inputs.states << receiver.msgState;
    return inputs;
}

bool QEVChatViewController::LayoutInputs::sameAs(const QEVMessage& message) const
{
    // Must test the same fields that layoutInputs copies. A field added to one and not the other
    // would leave rows with an outdated layout.
    if (content != message.mContent || length != message.length || reply != message.reply
        || replyContent != message.replyContent || states.size() != message.mReceivers.size())
        return false;
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (states.at(i) != message.mReceivers.at(i).msgState)
            return false;
    }
    return true;
}

QEVChatViewController::MessageItem QEVChatViewController::makeItem(
    const QList<QEVMessagePtr>& messages, qsizetype index, const QDateTime& now, bool isMulTopic,
    const QEVChatMessageLayoutEnvironment& environment, bool relayout)
{
    const QEVMessagePtr& message = messages.at(index);
    // The oldest row loaded compares with now: what lies before it is not known yet.
    const QDateTime& before = index == 0 ? now : messages.at(index - 1)->mRecvTime;
    // The gap must exceed the limit: 10:00:00 to 10:05:00 is 300 seconds and shows no time,
    // 10:05:01 does. The absolute value also covers messages whose times run backwards.
    const bool showTime = std::llabs(message->mRecvTime.secsTo(before)) > kPillGapSeconds;
    // The cached layout is dropped first, otherwise the call below would hand back the one made
    // from the old content.
    if (relayout)
        m_layoutCache->invalidate(message.get());
    // Growth of the cache tells that a new layout was made rather than found. A forced one counts
    // as well, since dropping and remaking it can leave the size the same.
    const int known = m_layoutCache->size();
    auto layout = m_layoutCache->layout(message, isMulTopic, showTime, environment);
    if (relayout || m_layoutCache->size() != known)
        ++m_layoutsMade;
    const qreal height = layout ? layout->height : 0;
    return {message, showTime, std::move(layout), height};
}

// Brings m_messageItems and m_itemInputs, two lists with matching indexes, in line with the model
// and reports what changed. Rows that still stand together in the new list are kept; otherwise
// both lists are built again. The caller has to pass the result to applyItemsChange before the
// table is used further.
QEVChatViewController::ItemsChange QEVChatViewController::buildMessageItems()
{
    ItemsChange change;
    const QEVTopicPtr topic = openTopic();
    // Without an open conversation there is nothing of this chat to show (the model's list may
    // still hold the conversation opened before).
    if (!topic) {
        m_messageItems.clear();
        m_itemInputs.clear();
        // Forgetting the conversation makes the next call with an open one build everything anew.
        m_itemsTopic = nullptr;
        return change;
    }
    const QList<QEVMessagePtr> messages = QEVMessageDataHandler::handler()->messageArray();
    const bool isMulTopic = topic->mReceiverType != kPersonalTopic;
    const QEVChatMessageLayoutEnvironment environment = QEVChatMessageLayoutEnvironment::current();
    const QDateTime now = QEVClock::now();
    const qsizetype kept = m_messageItems.size();

    // Where the rows kept so far stand in the new list: behind a page of older messages, before
    // newly received ones, or nowhere (a deletion, another conversation: everything anew).
    qsizetype at = -1;
    // Rows laid out for another width are kept: the table asks for them again at the new width
    // as it shows them.
    if (kept > 0 && m_itemsTopic == topic.get() && m_itemsMulTopic == isMulTopic
        && m_itemsEnvironment && m_itemsEnvironment->sameButWidth(environment)
        && messages.size() >= kept) {
        const QEVMessage* first = m_messageItems.constFirst().message.get();
        for (qsizetype i = 0; i + kept <= messages.size(); ++i) {
            if (messages.at(i).get() == first) {
                at = i;
                break;
            }
        }
        // The first message alone proves nothing: one deleted further down would shift the rest,
        // so the whole run has to match.
        for (qsizetype i = 0; at >= 0 && i < kept; ++i) {
            if (messages.at(at + i) != m_messageItems.at(i).message)
                at = -1;
        }
    }

    if (at < 0) {
        // The old inputs are filed by message, so that even a full rebuild lays out again just the
        // messages whose inputs differ. The pointers serve as keys and are not followed.
        QHash<const QEVMessage*, LayoutInputs> before;
        before.reserve(kept);
        for (qsizetype i = 0; i < kept; ++i)
            before.insert(m_messageItems.at(i).message.get(), m_itemInputs.at(i));
        m_messageItems.clear();
        m_itemInputs.clear();
        m_messageItems.reserve(messages.size());
        m_itemInputs.reserve(messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            // Taken for every message, changed or not, so that the next comparison starts from the
            // state shown now.
            LayoutInputs inputs = layoutInputs(*messages.at(i));
            // A message not shown before, or shown under other inputs (its content became the
            // server's address, a receiver's state moved on), is laid out again.
            const auto known = before.constFind(messages.at(i).get());
            const bool relayout = known == before.cend() || !known->sameAs(*messages.at(i));
            m_messageItems.append(makeItem(messages, i, now, isMulTopic, environment, relayout));
            m_itemInputs.append(std::move(inputs));
        }
    } else {
        change.all = false;
        // What lies before the kept run was prepended and what lies after it appended: 31 messages
        // with 20 kept at index 10 give 10 and 1.
        change.prepended = int(at);
        change.appended = int(messages.size() - at - kept);
        // Rows kept: a changed message is laid out again, and the first kept row again when
        // its pill now depends on a new neighbour above.
        for (qsizetype i = 0; i < kept; ++i) {
            const QEVMessage& message = *m_messageItems.at(i).message;
            const bool changed = !m_itemInputs.at(i).sameAs(message);
            // The first row is remade even when unchanged, as its predecessor may be different:
            // formerly it was compared with now, and now perhaps with an older message. Even
            // without one, time has moved on and the gap to now may have passed 300 seconds.
            if (changed || i == 0) {
                MessageItem item = makeItem(messages, at + i, now, isMulTopic, environment, changed);
                // Rows are reported by their place in the new list, because applyItemsChange
                // reloads them after the new rows are in. A first row that came out the same is
                // not reported.
                if (changed || item.showTime != m_messageItems.at(i).showTime
                    || item.layout != m_messageItems.at(i).layout)
                    change.changed << int(at + i);
                m_messageItems[i] = std::move(item);
                if (changed)
                    m_itemInputs[i] = layoutInputs(message);
            }
        }
        // The older rows are made in a list of their own and put in front in one step, so the kept
        // rows are shifted once and not for each message.
        QList<MessageItem> older;
        QList<LayoutInputs> olderInputs;
        older.reserve(at);
        olderInputs.reserve(at);
        for (qsizetype i = 0; i < at; ++i) {
            older.append(makeItem(messages, i, now, isMulTopic, environment, false));
            olderInputs.append(layoutInputs(*messages.at(i)));
        }
        m_messageItems.reserve(messages.size());
        m_itemInputs.reserve(messages.size());
        // Empty places are opened at the front and then filled by moving, which spares copying the
        // layouts and inputs.
        m_messageItems.insert(0, older.size(), MessageItem());
        m_itemInputs.insert(0, olderInputs.size(), LayoutInputs());
        std::move(older.begin(), older.end(), m_messageItems.begin());
        std::move(olderInputs.begin(), olderInputs.end(), m_itemInputs.begin());
        // Appended rows find their neighbour above in the model's list, so the first of them is
        // compared with the last kept message.
        for (qsizetype i = at + kept; i < messages.size(); ++i) {
            m_messageItems.append(makeItem(messages, i, now, isMulTopic, environment, false));
            m_itemInputs.append(layoutInputs(*messages.at(i)));
        }
    }
    // Remembered for the next call: another conversation, kind of conversation or layout
    // environment, width aside, means the rows cannot be kept. The conversation's pointer is used
    // for comparison.
    m_itemsTopic = topic.get();
    m_itemsMulTopic = isMulTopic;
    m_itemsEnvironment = std::make_unique<QEVChatMessageLayoutEnvironment>(environment);
    return change;
}

// Tells the table what buildMessageItems changed, which must have run just before, as the row
// count is read from m_messageItems.
void QEVChatViewController::applyItemsChange(const ItemsChange& change)
{
    QEVTableView* tableView = table();
    if (change.all) {
        tableView->reloadData();
        return;
    }
    // Done before the insertion: cells made for the new rows already carry their final index and
    // would be shifted twice. Without the shift, messageOfRow would answer a tap with the wrong
    // message.
    if (change.prepended > 0) {
        // Rows on screen now stand further down the conversation.
        for (QEVTableViewCell* cell : tableView->visibleCells()) {
            if (auto* row = cell->contentView()->findChild<QEVChatMessageView*>())
                row->setIndex(row->index() + change.prepended);
        }
    }
    QList<QEVIndexPath> added;
    for (int i = 0; i < change.prepended; ++i)
        added << QEVIndexPath(0, i);
    const int rows = int(m_messageItems.size());
    // With 31 rows, 10 prepended and 1 appended, the new rows are 0 to 9 and 30.
    for (int i = rows - change.appended; i < rows; ++i)
        added << QEVIndexPath(0, i);
    if (!added.isEmpty())
        tableView->insertRowsAtIndexPaths(added);
    QList<QEVIndexPath> changed;
    for (const int row : change.changed)
        changed << QEVIndexPath(0, row);
    // Comes after the insertion, since these indexes count the new rows in front.
    if (!changed.isEmpty())
        tableView->reloadRowsAtIndexPaths(changed);
}

// Takes over the layout of the row on screen, which may be newer than the item's. Without a
// visible row the layout stays and the height is read from it again; an index out of range is
// ignored.
void QEVChatViewController::reloadMessageItemForIndex(int index)
{
    if (index < 0 || index >= m_messageItems.size())
        return;
    MessageItem& item = m_messageItems[index];
    if (QEVChatMessageView* row = rowViewAt(index))
        item.layout = row->layout();
    item.height = item.layout ? item.layout->height : 0;
}

void QEVChatViewController::retryShownPictures()
{
    for (QEVTableViewCell* cell : table()->visibleCells()) {
        if (auto* row = cell->contentView()->findChild<QEVChatMessageView*>())
            row->retryPicture();
    }
}

// Null when the table has no cell for the row, so callers have to test the result.
QEVChatMessageView* QEVChatViewController::rowViewAt(int index)
{
    QEVTableViewCell* cell = table()->cellForRowAtIndexPath(QEVIndexPath(0, index));
    return cell ? cell->contentView()->findChild<QEVChatMessageView*>() : nullptr;
}

int QEVChatViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_messageItems.size());
}

// Lays a row out again when the window's width has changed since, one row at a time as the table
// asks. The index must be in range, which both callers check. The reference points into
// m_messageItems and does not outlast a change of that list.
const QEVChatViewController::MessageItem& QEVChatViewController::itemAtCurrentWidth(int index)
{
    MessageItem& item = m_messageItems[index];
    const qreal width = QEVWindow::screenSize().width();
    if (item.layout && item.layout->screenWidth != width) {
        item.layout = m_layoutCache->layout(item.message, m_itemsMulTopic, item.showTime,
                                            QEVChatMessageLayoutEnvironment::current());
        item.height = item.layout ? item.layout->height : 0;
        ++m_layoutsMade;
    }
    return item;
}

qreal QEVChatViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_messageItems.size())
        return 0;
    return itemAtCurrentWidth(indexPath.row).height;
}

// Reads the item as it stands and does not go through itemAtCurrentWidth, so asking for an
// estimate lays nothing out. A row already at the current width, or without a layout, gives -1
// instead of an estimate.
qreal QEVChatViewController::estimatedHeightForRowAtIndexPath(QEVTableView*,
                                                              const QEVIndexPath& indexPath)
{
    // A row laid out for another width stands at its old height until it is shown.
    if (indexPath.row < 0 || indexPath.row >= m_messageItems.size())
        return -1;
    const MessageItem& item = m_messageItems.at(indexPath.row);
    if (item.layout && item.layout->screenWidth != QEVWindow::screenSize().width())
        return item.height;
    return -1;
}

QEVTableViewCell* QEVChatViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                               const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell(QEVTableViewCell::Style::Default, QString(), tableView);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSeparatorInset(-1);
    const int index = indexPath.row;
    // An index the items do not cover gets an empty cell, because the table needs one in any case.
    if (index < 0 || index >= m_messageItems.size())
        return cell;
    const MessageItem& item = itemAtCurrentWidth(index);
    const QEVTopicPtr topic = openTopic();
    // Without an open conversation the row is drawn as in a group, the same rule
    // didRelayoutMessage uses when it stores a layout.
    const bool isMulTopic = !topic || topic->mReceiverType != kPersonalTopic;
    auto* row = new QEVChatMessageView(item.message, isMulTopic, item.showTime, index,
                                       cell->contentView(), item.layout);
    row->setGeometry(0, 0, tableView->width(), qRound(item.height));
    connectRow(row);
    row->show();
    return cell;
}

void QEVChatViewController::didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    shrinkInputPad();
}

void QEVChatViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    shrinkInputPad();
}

// Joins a new row's signals to the chat. The handlers look the message up when the signal comes,
// so a row whose index was shifted by older messages still finds its own.
void QEVChatViewController::connectRow(QEVChatMessageView* row)
{
    connect(row, &QEVChatMessageView::showMenuFormView, this,
            &QEVChatViewController::showMessageMenu);
    connect(row, &QEVChatMessageView::didRelayoutMessage, this,
            &QEVChatViewController::didRelayoutMessage);
    connect(row, &QEVChatMessageView::didReSendMessage, this,
            &QEVChatViewController::didReSendMessage);
    connect(row, &QEVChatMessageView::didQuickReplyMessageWithContent, this,
            [this](QEVChatMessageView* view, const QString& content) {
                if (const QEVMessagePtr message = messageOfRow(view))
                    QEVMessageDataHandler::handler()->quickReply(message, content);
            });
    connect(row, &QEVChatMessageView::didCheckMessageStatusGroupMessage, this,
            [this](QEVChatMessageView* view) {
                if (const QEVMessagePtr message = messageOfRow(view))
                    pushScreen(new QEVGroupMessageStatusViewController(message));
            });
    connect(row, &QEVChatMessageView::didGoUserPage, this, &QEVChatViewController::didGoUserPage);
    connect(row, &QEVChatMessageView::didClickdNewsURL, this,
            [this](QEVChatMessageView*, const QVariantMap& article) {
                didClickdNewsURL(article);
            });
    connect(row, &QEVChatMessageView::didclickedWithHttp, this,
            [this](QEVChatMessageView*, const QString& url) { didclickedWithHttp(url); });
    connect(row, &QEVChatMessageView::didclickedWithTel, this,
            [this](QEVChatMessageView*, const QString& number) { didclickedWithTel(number); });
    connect(row, &QEVChatMessageView::didClicekWithImageView, this,
            &QEVChatViewController::didClicekWithImageView);
    // A text longer than a row draws is read whole on the full-text screen.
    connect(row, &QEVChatMessageView::didClickLongText, this, [this](QEVChatMessageView* view) {
        if (const QEVMessagePtr message = messageOfRow(view))
            pushScreen(new QEVShowContentViewController(
                QEVMessageDataHandler::handler()->wholeContent(*message)));
    });
}

QEVMessagePtr QEVChatViewController::messageOfRow(const QEVChatMessageView* row) const
{
    if (!row)
        return nullptr;
    // Looks in the model's present list, so the answer is right as long as the row's index is kept
    // in step by applyItemsChange. Callers must expect null for an index the list no longer
    // reaches.
    const QList<QEVMessagePtr> messages = QEVMessageDataHandler::handler()->messageArray();
    const qint64 index = row->index();
    if (index < 0 || index >= messages.size())
        return nullptr;
    return messages.at(index);
}

// A row has made itself a new layout, for instance once its picture's size is known. The item and
// the cache take it over, so neither the table's next question nor the next build falls back to
// the old height.
void QEVChatViewController::didRelayoutMessage(QEVChatMessageView* row)
{
    const int index = int(row->index());
    if (index < 0 || index >= m_messageItems.size())
        return;
    MessageItem& item = m_messageItems[index];
    item.layout = row->layout();
    item.height = item.layout ? item.layout->height : 0;
    const QEVTopicPtr topic = openTopic();
    m_layoutCache->store(item.message, !topic || topic->mReceiverType != kPersonalTopic,
                         item.layout);
    // The end the table was put at stays in view, unless the user has moved the table since:
    // then what the user reads stays where it is.
    QEVTableView* tableView = table();
    // Both positions are measured before the heights are reloaded, because afterwards the content
    // height is a different one. Half a pixel of rounding is allowed: with a content of 1000 and a
    // table of 400 the end is 600, and 599.6 still counts as the bottom.
    const qreal offsetY = tableView->contentOffset().y();
    const bool atTop = offsetY <= 0.5;
    const bool atBottom = offsetY >= contentHeight() - tableView->height() - 0.5;
    // The row keeps its cell: it shows its picture already, and a new row would load it again.
    tableView->reloadRowHeightsAtIndexPaths({QEVIndexPath(0, index)});
    // Under a finger the table is not moved; its new height is already in place.
    if (tableView->isDragging())
        return;
    if (m_offsetType == -1 && atTop)
        scrollToTop();
    else if (m_offsetType == 1 && atBottom)
        scrollToBottom();
}

void QEVChatViewController::didReSendMessage(QEVChatMessageView* row)
{
    const QEVMessagePtr message = messageOfRow(row);
    if (!message)
        return;
    // The index is copied because the row may be replaced before the queued step below runs.
    const int index = int(row->index());
    QEVMessageDataHandler::handler()->reSendMessage(message);
    // The row is still inside its own signal here, and reloading would replace its cell. The step
    // therefore waits for the event loop, and it is dropped if the chat is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            // The lists come first, so that the row is then reloaded from items that know the
            // message's new state.
            applyItemsChange(buildMessageItems());
            reloadMessageItemForIndex(index);
            table()->reloadRowsAtIndexPaths({QEVIndexPath(0, index)});
        },
        Qt::QueuedConnection);
}

void QEVChatViewController::scrollToTop()
{
    table()->setContentOffset(QPointF(0, 0));
    // -1 stands for the top and 1 for the bottom; didRelayoutMessage uses it to hold the same end
    // when a row's height changes.
    m_offsetType = -1;
}

void QEVChatViewController::scrollToBottom()
{
    QEVTableView* tableView = table();
    // A chat shorter than the table would give a negative offset, so it rests at 0: a content of
    // 300 in a table of 400 stays at the top.
    const qreal bottom = std::max<qreal>(0, contentHeight() - tableView->height());
    tableView->setContentOffset(QPointF(0, bottom));
    m_offsetType = 1;
}

// The rows are updated at once even during a drag; the scroll alone is put off.
void QEVChatViewController::refreshMessageNotify()
{
    applyItemsChange(buildMessageItems());
    // The newest message is not pulled under a finger on the table: it is scrolled to when the
    // finger lifts.
    m_newestAfterDrag = table()->isDragging();
    if (!m_newestAfterDrag)
        scrollToBottom();
    useRefresh();
}

void QEVChatViewController::scrollViewDidEndDragging(QEVScrollView* scrollView, bool decelerate)
{
    QEVTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (!m_newestAfterDrag)
        return;
    // After the release has been handled: a pull that asks for older messages keeps them in
    // view instead.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared whether or not the scroll happens, so one message causes at most
            // one late scroll. A new drag begun meanwhile is left alone.
            if (std::exchange(m_newestAfterDrag, false) && !table()->isDragging())
                scrollToBottom();
        },
        Qt::QueuedConnection);
}

void QEVChatViewController::loadMoreMessageNotify(const QVariant& object)
{
    const auto older = object.value<QEVMessageDataHandler::OlderMessages>();
    // Drops a scroll to the newest message that may still be queued, which would pull the older
    // ones just loaded out of view.
    m_newestAfterDrag = false;
    endRefresh();
    applyItemsChange(buildMessageItems());
    // The oldest loaded message comes into view, and m_offsetType is set to the top, so rows that
    // change height afterwards do not push it away.
    scrollToTop();
    // The pull-down stays until the conversation's start is reached: a short page or a failed
    // one is not its start, and the next pull asks again.
    if (older.atStart)
        refreshCompleted();
    else
        useRefresh();
    // Rows and the pull-down are settled first; a failure is reported on top of whatever messages
    // did arrive.
    if (!older.failure.isEmpty())
        showErrorMessage(older.failure);
}
