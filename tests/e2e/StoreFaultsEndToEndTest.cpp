// The running client while other programs touch its store: another program holding the write
// lock while the parent sends (also with a journal that cannot be written); between two
// starts, a store overwritten with random bytes, one held whole by another program, one whose
// schema a newer version wrote, and one whose pages are damaged where the client meets them
// only while it runs. What the parent is told of it never takes a tap aimed at the screen.
#include "AppEndToEndTest.h"

#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"
#include "support/OutsideStoreLock.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVBannerView.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVWindow.h"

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

//! What the strip of words over the window says now; empty while it shows nothing.
QString bannerSays(QEVAppDelegate* delegate)
{
    const auto* banner = delegate->window()->findChild<QEVBannerView*>(
        QString(), Qt::FindDirectChildrenOnly);
    return banner ? banner->text() : QString();
}

//! Keeps in `told` every text the store's words change to from now on, while `context` lives.
void recordStoreWords(QObject* context, QStringList* told)
{
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyStoreAlert), context,
        [told](const QVariant& words) { *told << words.toString(); });
}

//! The parent's texts at the service that begin with `start`, oldest first, joined by "|".
QString textsAtService(const falen::test::DevServer& server, const QString& start)
{
    return server
        .stateValue(qPrintable(QStringLiteral(
                        "SELECT group_concat(text, '|') FROM (SELECT CAST(content AS TEXT) AS "
                        "text FROM chat_messages WHERE sender = ? AND CAST(content AS TEXT) "
                        "LIKE '%1%' ORDER BY id)")
                        .arg(start)),
                    kParent)
        .value_or(QString());
}

QStringList textsInChat(QEVChatViewController* chat, const QString& start)
{
    QStringList texts;
    for (const auto& item : chat->messageItems()) {
        if (item.message && item.message->mContent.startsWith(start))
            texts << item.message->mContent;
    }
    return texts;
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
    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    const qsizetype rows = chat->messageItems().size();
    const char* onService = "SELECT count(*) FROM chat_messages WHERE sender = ? "
                            "AND CAST(content AS TEXT) = '锁住时发的消息'";

    falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
    ASSERT_TRUE(lock.isHolding());
    QTextEdit* field = typeAndReturn(chat, QStringLiteral("锁住时发的消息"));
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
// aside under a name that says so, makes a new one and says so once, for a while, on a strip that
// takes no taps: meanwhile she signs in, opens a chat and sends two texts, every tap landing where
// it was aimed. Signing in brings the history again from the service, as after a reset.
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

    QStringList told;
    QObject context;
    recordStoreWords(&context, &told);
    launch();
    ASSERT_NE(signInScreen(), nullptr);
    const QString madeAnew = QString::fromUtf8(QEVStoreWatch::kMadeAnewText);
    EXPECT_EQ(bannerSays(m_delegate.get()), madeAnew);
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    {
        QFile kept(QFileInfo(path).dir().filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), junk);
    }

    ASSERT_TRUE(signInToMainShell());
    QEVMessageViewController* list = conversationList(m_delegate.get());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QEVMessageDataHandler::handler()->topics().size() == conversations; },
        20000));
    EXPECT_GT(storedMessages(), 0);
    auto other = otherParent(m_server->tcpPort());
    ASSERT_TRUE(other);
    QEVChatViewController* chat = openChatAfterGreeting(list, *other);
    ASSERT_NE(chat, nullptr);
    const QString start = QStringLiteral("重建以后");
    const QStringList sent = {start + QStringLiteral("一"), start + QStringLiteral("二")};
    for (const QString& text : sent)
        ASSERT_TRUE(typeAndReturn(chat, text)->toPlainText().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return textsAtService(*m_server, start) == sent.join(QLatin1Char('|')); }, 10000))
        << qPrintable(textsAtService(*m_server, start));

    m_timeline->advance(QEVStoreWatch::kNewsMs);
    EXPECT_EQ(bannerSays(m_delegate.get()), QString());
    EXPECT_EQ(told.count(madeAnew), 1) << "told once";
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// Three texts sent while a plain sqlite3 holds the store's write lock, then 退出登录 with the
// lock still held: nothing is lost. Her taps back out of the chat and on the sheet's 确定 land
// there, though the lock is said meanwhile. Signed in again, the chat shows them at once; once
// the lock ends, each reaches the service once, in order, and the chat shows each once.
TEST_F(AppEndToEndTest, TextsHeldUnderALockGoOnceAfterSigningOutAndInAgain)
{
    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    const QString start = QStringLiteral("锁住时");
    const QStringList sent = {start + QStringLiteral("一"), start + QStringLiteral("二"),
                              start + QStringLiteral("三")};

    falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
    ASSERT_TRUE(lock.isHolding());
    for (const QString& text : sent)
        ASSERT_TRUE(typeAndReturn(chat, text)->toPlainText().isEmpty());
    EXPECT_EQ(textsInChat(chat, start), sent);
    // Held longer than a moment: she is told, on a strip of words that takes no tap.
    m_timeline->advance(QEVStoreWatch::kBusyAlertMs + QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(bannerSays(m_delegate.get()), QString::fromUtf8(QEVStoreWatch::kBusyText));
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // 我 → 设置 → 退出登录 → 确定, the lock still held; the back tap leaves the chat.
    QEVNavigationViewController* chats = chat->navigationController();
    tapBarButton(chat, false);
    m_animations->runPending();
    EXPECT_NE(chats->topViewController(), chat);
    const QList<QEVActionSheet*> sheets = tapSignOutInSettings();
    ASSERT_FALSE(sheets.isEmpty());
    // Everything she sent is on disk: the sheet asks as always.
    EXPECT_EQ(sheets.constLast()->title(), QStringLiteral("确定退出登录？"));
    tap(sheets.constLast()->buttonAt(sheets.constLast()->destructiveButtonIndex()));
    m_animations->runPending();
    QCoreApplication::processEvents();
    flushDeletes();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(textsAtService(*m_server, start), QString());

    ASSERT_TRUE(signInToMainShell());
    QEVMessageViewController* list = conversationList(m_delegate.get());
    ASSERT_NE(list, nullptr);
    chat = openTodaysChatWith(list, 3002);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(textsInChat(chat, start), sent);
    EXPECT_EQ(textsAtService(*m_server, start), QString());

    lock.release();
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return textsAtService(*m_server, start) == sent.join(QLatin1Char('|')); }, 10000))
        << qPrintable(textsAtService(*m_server, start));
    // Accepted, each shows delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        qsizetype accepted = 0;
        for (const auto& item : chat->messageItems())
            accepted += item.message && item.message->mContent.startsWith(start)
                && item.message->mOriginateMessageID() != 0;
        return accepted == sent.size();
    }, 10000));
    EXPECT_EQ(textsInChat(chat, start), sent);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// Held through a lock while the link drops, a text the store takes while the connection comes
// back, and a second one she types before it is back: the service has them in the order she
// typed them, each written once.
TEST_F(AppEndToEndTest, ATextHeldThroughALockAndADropGoesBeforeOneTypedWhileReconnecting)
{
    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    const QString start = QStringLiteral("重连时");
    const QStringList sent = {start + QStringLiteral("AAA 先"), start + QStringLiteral("BBB 后")};

    falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
    ASSERT_TRUE(lock.isHolding());
    ASSERT_TRUE(typeAndReturn(chat, sent[0])->toPlainText().isEmpty());
    other.reset();
    m_server->stop();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 10000));
    lock.release();
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QEVMessageDataHandler::handler()->heldCount() == 0; }, 10000));
    ASSERT_TRUE(typeAndReturn(chat, sent[1])->toPlainText().isEmpty());

    ASSERT_TRUE(m_server->restart()) << qPrintable(m_server->log());
    // Back within the second text's watchdog: the client connects again by itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_timeline->advance(1000);
            return QEVMessageHandler::handler()->isConnected();
        },
        20000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return textsAtService(*m_server, start) == sent.join(QLatin1Char('|')); }, 20000))
        << qPrintable(textsAtService(*m_server, start));
    EXPECT_EQ(m_server->log().count(QStringLiteral("of user %1 received").arg(kParent)), 2);
    EXPECT_EQ(textsInChat(chat, start), sent);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// A text that not even the account's journal can keep (a folder where its file belongs) while
// another program holds the store: the parent is told that, for its true cause, and nothing else
// at the same time, on a strip that takes no tap; closing the window (asked three times) and
// 退出登录 each ask once, in plain words, and keep everything when she cancels; once the store is
// back the text goes once and the words go with it.
TEST_F(AppEndToEndTest, ATextKeptNowhereIsToldAndAskedAboutBeforeClosingOrSigningOut)
{
    std::unique_ptr<falen::devserver::test::RawClient> other;
    QEVChatViewController* chat = signedInChatAfterGreeting(other);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QDir().mkpath(QEVStoreJournal::pathFor(kParent)));
    falen::test::OutsideStoreLock lock(QEVSQLiteHandler::handler().db()->path());
    ASSERT_TRUE(lock.isHolding());
    const QString text = QStringLiteral("无处保存的消息");
    ASSERT_TRUE(typeAndReturn(chat, text)->toPlainText().isEmpty());
    const QString unsaved = QString::fromUtf8(QEVStoreWatch::kUnsavedText)
                                .arg(QStringLiteral("保存它的位置被一个同名的文件夹占用"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bannerSays(m_delegate.get()) == unsaved; }, 10000))
        << qPrintable(bannerSays(m_delegate.get()));
    // The lock is now worth a word too, but one thing is said at a time.
    m_timeline->advance(QEVStoreWatch::kBusyAlertMs + QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_EQ(bannerSays(m_delegate.get()), unsaved);
    EXPECT_TRUE(QEVAlertView::visibleAlerts().isEmpty());

    // The window's close button, three times: asked once, and 取消 keeps it open.
    QEVWindow* window = m_delegate->window();
    for (int times = 0; times < 3; ++times)
        EXPECT_FALSE(window->close());
    flushDeletes();
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    QEVAlertView* asked = QEVAlertView::visibleAlerts().constFirst();
    EXPECT_EQ(asked->message(), QString::fromUtf8(QEVMessageDataHandler::kUnsavedQuestion));
    EXPECT_EQ(asked->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("退出")}));
    tap(asked->buttonAt(asked->cancelButtonIndex()));
    flushDeletes();
    EXPECT_TRUE(window->isVisible());

    // 我 → 设置 → 退出登录: asked the same, as plainly, and 取消 keeps her signed in.
    tapBarButton(chat, false);
    EXPECT_TRUE(tapSignOutInSettings().isEmpty());
    ASSERT_EQ(QEVAlertView::visibleAlerts().size(), 1);
    asked = QEVAlertView::visibleAlerts().constFirst();
    EXPECT_EQ(asked->message(), QString::fromUtf8(QEVMessageDataHandler::kUnsavedQuestion));
    EXPECT_EQ(asked->buttonTitles(),
              (QStringList{QStringLiteral("取消"), QStringLiteral("退出登录")}));
    tap(asked->buttonAt(asked->cancelButtonIndex()));
    flushDeletes();
    EXPECT_EQ(signInScreen(), nullptr);

    lock.release();
    m_timeline->advance(QEVMessageDataHandler::kHeldRetryMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return textsAtService(*m_server, text) == text; }, 10000))
        << qPrintable(textsAtService(*m_server, text));
    EXPECT_EQ(QEVMessageDataHandler::handler()->unsavedCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bannerSays(m_delegate.get()).isEmpty(); }, 10000))
        << qPrintable(bannerSays(m_delegate.get()));
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// The store held whole by another program between two starts (exclusive locking mode and a
// read), so that not even the settings record can be read from it: the client starts signed in
// as she left it, never on an empty sign-in form, says at once that another program holds her
// records, and signs in and shows them as soon as the program lets go. An account an older
// version made has no record beside the store: the start waits for the store to say.
TEST_F(AppEndToEndTest, AStartWhileAnotherProgramHoldsTheWholeStoreWaitsAndSignsIn)
{
    ASSERT_NE(signedInConversationList(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return storedMessages() > 0; }, 20000));
    const qsizetype conversations = QEVMessageDataHandler::handler()->topics().size();
    ASSERT_GT(conversations, 0);
    for (const bool recordBeside : {true, false}) {
        SCOPED_TRACE(recordBeside ? "the account folder's record" : "no record beside the store");
        endClient(m_delegate);
        if (!recordBeside) {
            ASSERT_TRUE(QFile::remove(QEVSetting::accountRecordPath(kParent)));
        }
        falen::test::OutsideStoreLock lock(QEVSQLiteHandler::userDatabasePath(kParent),
                                           falen::test::OutsideStoreLock::Everything);
        ASSERT_TRUE(lock.isHolding());

        launch();
        const auto waitsOrSignedIn = [this] {
            if (m_delegate->isMainPageRoot())
                return true;
            QEVLoginViewController* form = signInScreen();
            QEVProgressHUD* wait = form ? QEVProgressHUD::lastIn(form) : nullptr;
            return wait && wait->isVisible()
                && wait->text() == QString::fromUtf8(QEVAppDelegate::kOpeningStoreText);
        };
        EXPECT_TRUE(waitsOrSignedIn()) << "an empty sign-in form";
        EXPECT_EQ(m_delegate->isMainPageRoot(), recordBeside);
        EXPECT_EQ(bannerSays(m_delegate.get()), QString::fromUtf8(QEVStoreWatch::kHeldText));
        m_timeline->advance(QEVSetting::kStoreRetryMs * 3);
        EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
        EXPECT_TRUE(waitsOrSignedIn()) << "an empty sign-in form";

        QList<qint16> handled;
        QObject context;
        QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed,
                         &context, [&handled](qint16 command) { handled << command; });
        lock.release();
        m_timeline->advance(QEVSetting::kStoreRetryMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled.contains(0x1102); }, 20000));
        EXPECT_TRUE(m_delegate->isMainPageRoot());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QEVMessageDataHandler::handler()->topics().size() == conversations; },
            20000));
        QEVMessageViewController* list = conversationList(m_delegate.get());
        ASSERT_NE(list, nullptr);
        // The list shows them, read from the store that opened late.
        const auto listed = [list] {
            qsizetype rows = 0;
            for (const QEVConversationSection& section : list->sections()) {
                for (const QEVConversationRow& row : section.rows)
                    rows += row.kind == QEVConversationRow::Kind::Conversation ? 1 : 0;
            }
            return rows;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == conversations; }, 10000))
            << listed();
        EXPECT_EQ(bannerSays(m_delegate.get()), QString());
        EXPECT_TRUE(falen::test::expectScreensAtRest());
        EXPECT_TRUE(QFile::exists(QEVSetting::accountRecordPath(kParent)));
    }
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

    const QString unreadable = QString::fromUtf8(QEVStoreWatch::kUnreadableText);
    QStringList told;
    QObject context;
    recordStoreWords(&context, &told);
    launch();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(bannerSays(m_delegate.get()), unreadable);
    // Her phone number is shown, kept beside the store.
    EXPECT_EQ(signInScreen()->mobileTextField()->text(), m_account.phone);
    EXPECT_TRUE(setAside().isEmpty());

    signIn(m_account.password);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count(unreadable) == 2; }, 20000));
    EXPECT_EQ(bannerSays(m_delegate.get()), unreadable);
    QEVProgressHUD* wait = QEVProgressHUD::lastIn(signInScreen());
    EXPECT_TRUE(!wait || !wait->isVisible());
    EXPECT_FALSE(m_delegate->isMainPageRoot());
    EXPECT_TRUE(setAside().isEmpty());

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
    const QString damaged = QString::fromUtf8(QEVStoreWatch::kDamagedInUseText);
    QStringList told;
    QObject context;
    recordStoreWords(&context, &told);
    launch();
    ASSERT_TRUE(waitForLoginReply());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bannerSays(m_delegate.get()) == damaged; }, 20000));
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
    EXPECT_EQ(told.count(damaged), 1) << "told once";

    endClient(m_delegate);
    launch();
    ASSERT_NE(signInScreen(), nullptr);
    EXPECT_EQ(bannerSays(m_delegate.get()), QString::fromUtf8(QEVStoreWatch::kMadeAnewText));
    EXPECT_EQ(setAside().size(), 1);
    ASSERT_TRUE(signInToMainShell());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QEVMessageDataHandler::handler()->topics().size() == conversations; },
        20000));
}
