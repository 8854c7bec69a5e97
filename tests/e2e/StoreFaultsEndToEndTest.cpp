// The running client while other programs touch its store: another program holding the write
// lock while the parent sends.
#include "AppEndToEndTest.h"

#include "support/OutsideStoreLock.h"

// A text the parent sends while a plain sqlite3 holds the store's write lock shows at once and
// empties the field; nothing reaches the service until the store has it, then it does, once.
TEST_F(AppEndToEndTest, ATextSentWhileAnotherProgramHoldsTheStoreGoesOnceTheLockEnds)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), 3002,
                                                         QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    QEVChatViewController* chat = openChatAfterGreeting(list, *other);
    ASSERT_NE(chat, nullptr);
    const qsizetype rows = chat->messageItems().size();
    const char* onService = "SELECT count(*) FROM chat_messages WHERE sender = ? "
                            "AND CAST(content AS TEXT) = '锁住时发的消息'";

    falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
    ASSERT_TRUE(lock.isHolding());
    QTextEdit* field = chat->inputBarView()->textView()->internalTextView();
    tap(field->viewport());
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("锁住时发的消息"),
                        Qt::NoModifier);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(chat->messageItems().size(), rows + 1);
    const QEVMessagePtr sent = chat->messageItems().constLast().message;
    EXPECT_EQ(sent->mContent, QStringLiteral("锁住时发的消息"));
    EXPECT_TRUE(field->toPlainText().isEmpty());
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs * 4);
    QTest::qWait(200);
    EXPECT_EQ(m_server->stateValue(onService, kParent), QStringLiteral("0"));

    lock.release();
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent->mOriginateMessageID() != 0; }, 10000));
    EXPECT_EQ(m_server->stateValue(onService, kParent), QStringLiteral("1"));
    EXPECT_EQ(chat->messageItems().size(), rows + 1);
    EXPECT_GT(sent->msgId, 0);
}
