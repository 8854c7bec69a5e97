// Swipe and "删除" on the conversation list of the running client, with a finger on the window:
// the button deletes its conversation on the first tap wherever the row stands, pinned or not.
#include "AppEndToEndTest.h"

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
        // Where the red button shows: the row's right end, the width of the button.
        finger.tap(finger.pointOf(
            row, QPoint(row->width() - QEVTableViewCell::kDeleteButtonWidth / 2, y)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !list->builder()->hasWork()
                    && !QEVMessageDataHandler::handler()->topics().contains(topic);
            },
            10000))
            << qPrintable(topic->mTopicTilte) << (topic->isTop ? " (pinned)" : "");
        QCoreApplication::processEvents();
        flushDeletes();
    }
    EXPECT_TRUE(shownConversationRows(list).isEmpty());
}
