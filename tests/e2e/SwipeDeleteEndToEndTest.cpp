// Swipes, taps and long presses on the conversation list of the running client, with a finger on
// the window: "删除" deletes its conversation on the first tap wherever the row stands and
// wherever the swipe began, and a press reaches the row it began on while messages arrive.
#include "AppEndToEndTest.h"

#include "ui/QEVAutoRefreshTimeLabel.h"

namespace {

//! The conversation rows the list shows now, top to bottom.
QList<QEVTopicCell*> shownConversationRows(QEVMessageViewController* list)
{
    QList<QEVTopicCell*> rows;
    QEVTableView* table = list->table();
    for (int s = 0; s < table->numberOfSections(); ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
            auto* row = qobject_cast<QEVTopicCell*>(table->cellForRowAtIndexPath({s, r}));
            if (row && row->topic() && row->isVisible())
                rows << row;
        }
    }
    return rows;
}

//! Where the window draws a swiped row's "删除": the row's right end, the width of the button.
QPoint deleteButtonOf(const WindowPointer& finger, const QEVTopicCell* row)
{
    return finger.pointOf(
        row, QPoint(row->width() - QEVTableViewCell::kDeleteButtonWidth / 2, row->height() / 2));
}

//! Waits until the conversation is deleted and the list rebuilt without it.
bool deletedFromList(QEVMessageViewController* list, const std::shared_ptr<QEVTopic>& topic)
{
    const bool deleted = QTest::qWaitFor(
        [&] {
            return !list->builder()->hasWork()
                && !QEVMessageDataHandler::handler()->topics().contains(topic);
        },
        10000);
    QCoreApplication::processEvents();
    flushDeletes();
    return deleted;
}

//! Parent `from` writes `text` to the demo parent on the connection `client`: true once the
//! running client holds the text and the list's rebuild is done.
bool writes(QEVMessageViewController* list, falen::devserver::test::RawClient& client,
            qint64 from, const QString& text)
{
    static qint64 clientId = 0;
    client.send(falen::devserver::test::textRequest(++clientId, kParent, text));
    const bool arrived = QTest::qWaitFor(
        [&] {
            const auto topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
                from, TopicReceiverType::Contact);
            return topic && !topic->mMsgs.isEmpty() && topic->mMsgs.first()->mContent == text
                && !list->builder()->hasWork();
        },
        10000);
    QCoreApplication::processEvents();
    return arrived;
}

//! Parent `id` signed in on a connection of her own.
std::unique_ptr<falen::devserver::test::RawClient> otherParent(quint16 port, qint64 id)
{
    return falen::devserver::test::signedInClient(port, id, QStringLiteral("parent%1").arg(id));
}

} // namespace

// A full list with three conversations pinned by long press: each row in turn, from the last to
// the first, is swiped and its "删除" tapped where the window draws it; each tap deletes that
// row's conversation, from the list, the store and the service's next look.
TEST_F(AppEndToEndTest, ASwipedRowsDeleteButtonDeletesOnTheFirstTapOnEveryRow)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !list->builder()->hasWork() && shownConversationRows(list).size() >= 6; },
        10000));

    WindowPointer finger(window());
    // Three pinned by the long-press menu.
    for (int pinned = 0; pinned < 3; ++pinned) {
        QList<QEVTopicCell*> rows = shownConversationRows(list);
        QEVTopicCell* row = rows.value(rows.size() - 1);
        ASSERT_NE(row, nullptr);
        const std::shared_ptr<QEVTopic> topic = row->topic();
        finger.longPress(finger.pointOf(row, QPoint(200, 30)));
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        const QPointer<QEVActionSheet> sheet = sheets.first();
        ASSERT_EQ(sheet->buttonTitles().value(1), QStringLiteral("置顶"));
        // The sheet slides up: the finger goes to its button once it is in its place.
        QWidget* last = sheet->buttonAt(int(sheet->buttonTitles().size()) - 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return last->mapTo(sheet.data(), last->rect().bottomLeft()).y() + 1
                    == sheet->height();
            },
            10000));
        finger.tap(finger.pointOf(sheet->buttonAt(1)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 10000));
        flushDeletes();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !list->builder()->hasWork() && topic->isTop; }, 10000));
        QCoreApplication::processEvents();
    }

    const int count = int(shownConversationRows(list).size());
    for (int place = count - 1; place >= 0; --place) {
        SCOPED_TRACE(place);
        QList<QEVTopicCell*> rows = shownConversationRows(list);
        ASSERT_EQ(rows.size(), place + 1);
        QEVTopicCell* row = rows.at(place);
        const std::shared_ptr<QEVTopic> topic = row->topic();
        const int y = row->height() / 2;
        finger.drag(finger.pointOf(row, QPoint(row->width() - 40, y)),
                    finger.pointOf(row, QPoint(row->width() - 200, y)));
        ASSERT_EQ(list->table()->indexPathForSwipedRow(), list->table()->indexPathForCell(row));
        finger.tap(deleteButtonOf(finger, row));
        ASSERT_TRUE(deletedFromList(list, topic))
            << qPrintable(topic->mTopicTilte) << (topic->isTop ? " (pinned)" : "");
    }
    EXPECT_TRUE(shownConversationRows(list).isEmpty());
}

// A right-hand thumb starts a left swipe wherever it lands: on the time at the right end of the
// top line, at the right end of the preview line, or in the middle of the row. Each of the first
// three rows is swiped from each of those points, and the first tap on the "删除" the window
// draws deletes that row's conversation.
TEST_F(AppEndToEndTest, ASwipeBegunAnywhereOnARowDeletesOnTheFirstTap)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    // More parents write: eight rows go, and three are left for the last swipe.
    for (const qint64 id : {3005, 3007, 3008, 3009, 3010}) {
        const auto parent = otherParent(m_server->tcpPort(), id);
        ASSERT_TRUE(parent);
        ASSERT_TRUE(writes(list, *parent, id, QStringLiteral("您好")));
    }
    ASSERT_GE(QEVMessageDataHandler::handler()->topics().size(), 11);

    struct Start {
        const char* where;
        QPoint (*at)(QEVTopicCell* row);
    };
    const Start starts[] = {
        {"on the time",
         [](QEVTopicCell* row) {
             const QRect time = row->timeLabel()->geometry();
             return row->contentView()->mapTo(row, QPoint(time.right() - 5, time.center().y()));
         }},
        {"at the end of the preview",
         [](QEVTopicCell* row) {
             const QRect preview = row->messageLabel()->geometry();
             return row->contentView()->mapTo(row,
                                              QPoint(preview.right() - 5, preview.center().y()));
         }},
        {"in the middle", [](QEVTopicCell* row) { return row->rect().center(); }},
    };
    WindowPointer finger(window());
    for (const Start& start : starts) {
        for (int place = 0; place < 3; ++place) {
            SCOPED_TRACE(QStringLiteral("%1, row %2").arg(start.where).arg(place + 1).toStdString());
            QEVTopicCell* row = shownConversationRows(list).value(place);
            ASSERT_NE(row, nullptr);
            const std::shared_ptr<QEVTopic> topic = row->topic();
            const QPoint from = start.at(row);
            finger.drag(finger.pointOf(row, from), finger.pointOf(row, from - QPoint(150, 0)));
            ASSERT_EQ(list->table()->indexPathForSwipedRow(), list->table()->indexPathForCell(row));
            finger.tap(deleteButtonOf(finger, row));
            ASSERT_TRUE(deletedFromList(list, topic)) << qPrintable(topic->mTopicTilte);
        }
    }
}

// Other parents write while her finger is on the list. Each message brings its conversation to
// the top, but not under the finger: the tap opens the chat of the row it pressed, the long
// press's menu is for the row held, and the "删除" drawn deletes its own row. What arrived shows
// once she lets go.
TEST_F(AppEndToEndTest, AMessageArrivingUnderTheFingerLeavesEachPressToItsRow)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !list->builder()->hasWork() && shownConversationRows(list).size() >= 5; },
        10000));
    const auto zhang = otherParent(m_server->tcpPort(), 3002);
    const auto wang = otherParent(m_server->tcpPort(), 3004);
    const auto liu = otherParent(m_server->tcpPort(), 3006);
    ASSERT_TRUE(zhang && wang && liu);
    const auto topOfList = [&] {
        const QEVTopicCell* row = shownConversationRows(list).value(0);
        return row && row->topic() ? row->topic()->mReceiverId : -1;
    };
    ASSERT_TRUE(writes(list, *wang, 3004, QStringLiteral("早上好")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return topOfList() == 3004; }, 10000));
    WindowPointer finger(window());
    QEVNavigationViewController* nav = list->navigationController();

    // A tap on the top row, 王's, while 张 writes: 王's chat opens.
    {
        QEVTopicCell* row = shownConversationRows(list).value(0);
        const QPoint point = finger.pointOf(row, QPoint(150, row->height() / 2));
        finger.press(point);
        ASSERT_TRUE(writes(list, *zhang, 3002, QStringLiteral("明天见")));
        EXPECT_EQ(topOfList(), 3004); // not under the finger
        finger.release(point);
        m_timeline->advance(400);
        QCoreApplication::processEvents();
        ASSERT_NE(qobject_cast<QEVChatViewController*>(nav->topViewController()), nullptr);
        const auto opened = QEVMessageDataHandler::handler()->topic();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->mReceiverId, 3004);
        tap(nav->navigationBar()->leftWidget());
        falen::test::ManualAnimations::runPending();
        flushDeletes();
        ASSERT_EQ(nav->topViewController(), list);
        EXPECT_EQ(topOfList(), 3002); // shown since she let go
    }

    // A long press on the top row, 张's, while 王 writes: the menu pins 张's conversation.
    {
        QEVTopicCell* row = shownConversationRows(list).value(0);
        const std::shared_ptr<QEVTopic> held = row->topic();
        ASSERT_EQ(held->mReceiverId, 3002);
        const QPoint point = finger.pointOf(row, QPoint(150, row->height() / 2));
        finger.press(point);
        ASSERT_TRUE(writes(list, *wang, 3004, QStringLiteral("收到")));
        WindowPointer::wait(WindowPointer::kLongPressMsec);
        finger.release(point);
        const QList<QEVActionSheet*> sheets = QEVActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        const QPointer<QEVActionSheet> sheet = sheets.first();
        falen::test::ManualAnimations::runPending();
        finger.tap(finger.pointOf(sheet->buttonAt(1)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 10000));
        flushDeletes();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->builder()->hasWork(); }, 10000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(held->isTop);
        const auto wangs = QEVMessageDataHandler::handler()->getTopicWithContactId(
            3004, TopicReceiverType::Contact);
        ASSERT_NE(wangs, nullptr);
        EXPECT_FALSE(wangs->isTop);
    }

    // "删除" open on 王's row, below the pinned one, while 刘 writes: the tap on it deletes 王's
    // conversation, and no chat opens.
    {
        QEVTopicCell* row = shownConversationRows(list).value(1);
        ASSERT_NE(row, nullptr);
        const std::shared_ptr<QEVTopic> swiped = row->topic();
        ASSERT_EQ(swiped->mReceiverId, 3004);
        const int y = row->height() / 2;
        finger.drag(finger.pointOf(row, QPoint(row->width() - 40, y)),
                    finger.pointOf(row, QPoint(row->width() - 200, y)));
        ASSERT_EQ(list->table()->indexPathForSwipedRow(), list->table()->indexPathForCell(row));
        ASSERT_TRUE(writes(list, *liu, 3006, QStringLiteral("彩纸带了")));
        finger.tap(deleteButtonOf(finger, row));
        m_timeline->advance(400);
        ASSERT_TRUE(deletedFromList(list, swiped)) << qPrintable(swiped->mTopicTilte);
        EXPECT_EQ(nav->topViewController(), list);
    }
}
