// The running client while other programs touch its store: another program holding the write
// lock while the parent sends; between two starts, a store overwritten with random bytes, one
// whose schema a newer version wrote, and one whose pages are damaged where the client meets
// them only while it runs.
#include "AppEndToEndTest.h"

#include "store/QEVStoreWatch.h"
#include "support/OutsideStoreLock.h"
#include "ui/QEVProgressHUD.h"

#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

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

//! Rewrites a row of the schema of the closed store at `path` in place, as a newer version of
//! the client (or another program) leaves it.
bool rewriteSchema(const QString& path, const char* name, const char* sql)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA writable_schema=ON");
    raw.tryExec("select count(*) from sqlite_master");
    SQLite::Statement update(raw, "update sqlite_master set sql = ? where name = ?");
    update.bind(1, sql);
    update.bind(2, name);
    return update.exec() == 1;
}

//! The stores set aside beside the parent's.
QStringList setAside()
{
    const QFileInfo store(QEVSQLiteHandler::userDatabasePath(kParent));
    return store.dir().entryList({QStringLiteral("%1-damaged-*.sqlite").arg(kParent)});
}

//! The other parent 3002, signed in on a connection of its own to `port`.
std::unique_ptr<falen::devserver::test::RawClient> otherParent(quint16 port)
{
    return falen::devserver::test::signedInClient(port, 3002, QStringLiteral("parent3002"));
}

//! The client's process ends: its store is closed and stays as the client left it.
void endClient(std::unique_ptr<QEVAppDelegate>& delegate)
{
    delegate.reset();
    falen::test::flushDeletes();
    QEVMessageHandler::resetForTesting();
    QEVSetting::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
}

} // namespace

// A text the parent sends while a plain sqlite3 holds the store's write lock shows at once and
// empties the field; nothing reaches the service until the store has it, then it does, once.
TEST_F(AppEndToEndTest, ATextSentWhileAnotherProgramHoldsTheStoreGoesOnceTheLockEnds)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = otherParent(m_server->tcpPort());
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
    endClient(m_delegate);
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
    const QStringList aside = setAside();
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

// A store whose schema a newer version of the client wrote (a table this version cannot parse)
// holds together: the next start leaves it where it is, says so, and a sign-in ends with the same
// words instead of waiting for ever. Once the schema reads again (a newer version made it so),
// the parent signs in to everything it held.
TEST_F(AppEndToEndTest, AStoreOfANewerVersionIsLeftAsItIsAndSaidSo)
{
    ASSERT_NE(signedInConversationList(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return storedMessages() > 0; }, 20000));
    ASSERT_TRUE(QEVSQLiteHandler::handler().db()->execute("create table newer_table (a)"));
    const qint64 messages = storedMessages();
    const qsizetype conversations = QEVMessageDataHandler::handler()->topics().size();
    endClient(m_delegate);
    const QString path = QEVSQLiteHandler::userDatabasePath(kParent);
    ASSERT_TRUE(
        rewriteSchema(path, "newer_table", "CREATE TABLE newer_table(a TEXT) NEWER_OPTION"));

    launch();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(alertsSaying(QEVStoreWatch::kUnreadableText), 1);
    EXPECT_TRUE(setAside().isEmpty());
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        tap(alert->buttonAt(0));

    signIn(m_account.password);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return alertsSaying(QEVStoreWatch::kUnreadableText) == 1; }, 20000));
    QEVProgressHUD* wait = QEVProgressHUD::lastIn(signInScreen());
    EXPECT_TRUE(!wait || !wait->isVisible());
    EXPECT_FALSE(m_delegate->isMainPageRoot());
    EXPECT_TRUE(setAside().isEmpty());
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        tap(alert->buttonAt(0));

    ASSERT_TRUE(rewriteSchema(path, "newer_table", "CREATE TABLE newer_table(a)"));
    ASSERT_TRUE(signInToMainShell());
    EXPECT_GE(storedMessages(), messages);
    EXPECT_EQ(QEVMessageDataHandler::handler()->topics().size(), conversations);
}

// Pages of the store damaged where nothing reads them at the opening (the rows of the newest
// texts): the client starts, and once it meets the damage it says so, once, and leaves out what
// it cannot read: the chat shows every text it can, none empty. The next start finds the file
// failing its check, sets it aside and brings the history again from the service.
TEST_F(AppEndToEndTest, DamageMetWhileRunningIsToldOnceAndLeavesNoEmptyBubble)
{
    QEVMessageViewController* list = signedInConversationList();
    ASSERT_NE(list, nullptr);
    auto other = otherParent(m_server->tcpPort());
    ASSERT_TRUE(other);
    // About two to a page of the store.
    const auto textOf = [](int i) { return QString(1500, QChar(u'a' + i)); };
    for (int i = 0; i < 12; ++i)
        other->send(falen::devserver::test::textRequest(100 + i, kParent, textOf(i)));
    const auto longTexts = [] {
        qint64 count = 0;
        if (QEVSQLiteDatabase* db = QEVSQLiteHandler::handler().db())
            db->select("select count(*) from message_table where length(message_content) = 1500",
                       [&](const QEVSQLiteDatabase::Row& row) { count = row.int64(0); });
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return longTexts() == 12; }, 20000));
    const qsizetype conversations = QEVMessageDataHandler::handler()->topics().size();
    endClient(m_delegate);

    // The last page of the messages' rows, which holds the newest; their index stays whole.
    const QString path = QEVSQLiteHandler::userDatabasePath(kParent);
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        page = raw.execAndGet("select pageno from dbstat where name = 'message_table' and "
                              "pagetype = 'leaf' order by path desc limit 1")
                   .getInt64();
        pageSize = raw.execAndGet("PRAGMA page_size").getInt64();
    }
    ASSERT_GT(page, 1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0x5A)));
    }

    // The conversation list meets the damage reading the newest texts.
    launch();
    ASSERT_TRUE(waitForLoginReply());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return alertsSaying(QEVStoreWatch::kDamagedInUseText) == 1; }, 20000));
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        tap(alert->buttonAt(0));
    list = conversationList(m_delegate.get());
    ASSERT_NE(list, nullptr);
    QEVChatViewController* chat = openTodaysChatWith(list, 3002);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chat->messageItems().isEmpty(); }, 20000));
    qsizetype shown = 0;
    for (const auto& item : chat->messageItems()) {
        EXPECT_FALSE(item.message->mContent.isEmpty()) << item.message->msgId;
        shown += item.message->mContent.size() == 1500 ? 1 : 0;
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 12);
    EXPECT_EQ(alertsSaying(QEVStoreWatch::kDamagedInUseText), 0) << "told once";

    endClient(m_delegate);
    launch();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(alertsSaying(QEVStoreWatch::kMadeAnewText), 1);
    EXPECT_EQ(setAside().size(), 1);
    for (QEVAlertView* alert : QEVAlertView::visibleAlerts())
        tap(alert->buttonAt(0));
    ASSERT_TRUE(signInToMainShell());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QEVMessageDataHandler::handler()->topics().size() == conversations; },
        20000));
}
