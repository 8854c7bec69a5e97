#pragma once

#include "EndToEndTest.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "model/models/QEVConversationListBuilder.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVTopicCell.h"
#include "support/WindowPointer.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVTableView.h"

#include <functional>

namespace falen::test {

//! The signed-in client's conversation list and the chats a finger opens from it.
class ChatScreensTest : public EndToEndTest {
protected:
    QEVMessageViewController* conversationList() const
    {
        auto* nav = shell() ? stackOf(0) : nullptr;
        return nav ? qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0))
                   : nullptr;
    }
    //! The list's row of the conversation with one contact, once the list shows it.
    QEVTopicCell* rowOf(QEVMessageViewController* list, qint64 contactId) const
    {
        if (list->builder()->hasWork())
            return nullptr;
        for (QEVTableViewCell* cell : list->table()->visibleCells()) {
            auto* row = qobject_cast<QEVTopicCell*>(cell);
            if (row && row->topic() && row->topic()->mReceiverId == contactId
                && row->topic()->mReceiverType == TopicReceiverType::Contact)
                return row;
        }
        return nullptr;
    }
    //! The list's row of the conversation with one contact once `ready` holds for it (within
    //! 20 s); null when it never does.
    QEVTopicCell* rowOnceReady(qint64 contactId,
                               const std::function<bool(QEVTopicCell*)>& ready) const
    {
        QEVMessageViewController* list = conversationList();
        QEVTopicCell* row = nullptr;
        const bool found = list && QTest::qWaitFor(
            [&] {
                row = rowOf(list, contactId);
                return row && ready(row);
            },
            20000);
        return found ? row : nullptr;
    }
    //! The chat a finger opens from `row`; null when none opens.
    QEVChatViewController* chatOpenedFrom(QEVTopicCell* row)
    {
        WindowPointer(window()).tap(row);
        m_timeline->advance(400);
        QCoreApplication::processEvents();
        return qobject_cast<QEVChatViewController*>(stackOf(0)->topViewController());
    }
    //! The chat with one contact opened by a finger once the list's row shows `lastText`; null
    //! when the row never does.
    QEVChatViewController* chatWith(qint64 contactId, const QString& lastText)
    {
        QEVTopicCell* row = rowOnceReady(contactId, [&](QEVTopicCell* row) {
            return row->messageLabel()->text() == lastText;
        });
        return row ? chatOpenedFrom(row) : nullptr;
    }
    //! The texts a chat shows, oldest first.
    static QStringList textsOf(QEVChatViewController* chat)
    {
        QStringList texts;
        for (const QEVChatViewController::MessageItem& item : chat->messageItems())
            texts << item.message->mContent;
        return texts;
    }
    //! Whether an older page of the chat is being loaded.
    static bool pageLoading(QEVChatViewController* chat)
    {
        QEVTableView* table = chat->table();
        return table->refreshControl() && table->refreshControl()->isRefreshing();
    }
    //! A finger pulls the chat's top down once, and the page it asks for is waited for.
    void pullOnce(QEVChatViewController* chat)
    {
        QEVTableView* table = chat->table();
        WindowPointer finger(table);
        const QPoint top = finger.pointOf(table, QPoint(table->width() / 2, 30));
        finger.drag(top, top + QPoint(0, 400));
        m_timeline->advance(400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pageLoading(chat); }, 20000));
    }
    //! Pulls the chat's top until it has nothing older (its pull-down goes), at most `strokes`
    //! times; `afterEach` looks at the chat after every pull.
    void pullToStart(QEVChatViewController* chat, int strokes = 30,
                     const std::function<void(int stroke)>& afterEach = {})
    {
        for (int stroke = 0; stroke < strokes && chat->table()->refreshControl(); ++stroke) {
            SCOPED_TRACE(stroke);
            ASSERT_NO_FATAL_FAILURE(pullOnce(chat));
            if (afterEach)
                afterEach(stroke);
        }
        EXPECT_EQ(chat->table()->refreshControl(), nullptr);
    }
};

} // namespace falen::test
