// The running client while other programs touch its store: another program holding the write
// lock while the parent sends, and a store overwritten with random bytes between two starts.
#include "AppEndToEndTest.h"

#include "store/QEVStoreWatch.h"
#include "support/OutsideStoreLock.h"

#include <QRandomGenerator>

namespace {

qint64 storedMessages()
{
    qint64 count = 0;
    if (QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db())
        db->select("select count(*) from message_table",
                   [&](const QEVSQLiteDatabase::Row& row) { count = row.int64(0); });
    return count;
}

//! The alerts on screen that say `text`.
qsizetype alertsSaying(const char* text)
{
    qsizetype count = 0;
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        count += alert->message() == QString::fromUtf8(text) ? 1 : 0;
    return count;
}

} // namespace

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
    QCoreApplication::processEvents();
    // Still held: not in the store, so not sent either.
    EXPECT_EQ(sent->msgId, 0);
    EXPECT_EQ(m_server->stateValue(onService, kParent), QStringLiteral("0"));

    lock.release();
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent->mOriginateMessageID() != 0; }, 10000));
    EXPECT_EQ(m_server->stateValue(onService, kParent), QStringLiteral("1"));
    EXPECT_EQ(chat->messageItems().size(), rows + 1);
    EXPECT_GT(sent->msgId, 0);
}

// The parent's store overwritten with random bytes between two starts: the next start moves it
// aside under a name that says so, makes a new one and says so once; signing in brings the
// history again from the service, as after a reset.
TEST_F(AppEndToEndTest, AStoreOfRandomBytesIsSetAsideAndTheHistoryComesAgain)
{
    ASSERT_NE(signedInConversationList(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return storedMessages() > 0; }, 20000));
    const qsizetype conversations = QEVMessageDataHandler::handler()->topics().size();
    ASSERT_GT(conversations, 0);

    // The client ends; the file is overwritten.
    m_delegate.reset();
    flushDeletes();
    QEVMessageHandler::resetForTesting();
    QEVSetting::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    const QString path = QEVSQLiteHandler::userDatabasePath(kParent);
    QByteArray junk(256 * 1024, '\0');
    QRandomGenerator random(91);
    random.fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(junk);
    }

    launch();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(alertsSaying(QEVStoreWatch::kMadeAnewText), 1);
    const QStringList aside = QDir(QFileInfo(path).path())
                                  .entryList({QStringLiteral("%1-damaged-*.sqlite").arg(kParent)});
    ASSERT_EQ(aside.size(), 1);
    {
        QFile kept(QFileInfo(path).dir().filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), junk);
    }
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        tap(alert->buttonAt(0));

    ASSERT_TRUE(signInToMainShell());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVMessageDataHandler::handler()->topics().size() == conversations; },
        20000));
    EXPECT_GT(storedMessages(), 0);
    EXPECT_EQ(alertsSaying(QEVStoreWatch::kMadeAnewText), 0) << "told once";
}
