// What the parent is told of her store: its true cause, one thing at a time, and only while it is
// true.
#include "StoreTestFixture.h"

#include "entity/QEVMessage.h"
#include "store/QEVStoreJournal.h"
#include "store/QEVStoreWatch.h"

#include <QDir>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>

namespace {

QEVStoreWatch* watch()
{
    return QEVStoreWatch::instance();
}

QString words(const char* text)
{
    return QString::fromUtf8(text);
}

//! Stores a text of some pages as the message handler does, telling the watch how it went.
bool storeAText()
{
    QEVMessage message;
    message.mTopicId = 1;
    message.mContent = QString(20000, QChar(u'见'));
    const bool stored = QEVSQLiteHandler::handler().insertMessageWithMessage(message).has_value();
    if (stored)
        watch()->writeSucceeded();
    else
        watch()->writeFailed();
    return stored;
}

//! Rewrites a row of the closed store's schema in place, as another program leaves it.
bool rewriteSchema(const QString& path, const char* name, const char* sql)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA writable_schema=ON");
    SQLite::Statement update(raw, "update sqlite_master set sql = ? where name = ?");
    update.bind(1, sql);
    update.bind(2, name);
    return update.exec() == 1;
}

} // namespace

// A store that refuses texts says why: a full disk asks for room, a refusal for another reason
// names it in the app's words (never "clear some space", which would not help); once the store
// takes texts again, the words go.
TEST_F(StoreTest, AStoreThatRefusesTextsIsToldByItsTrueCause)
{
    QEVStoreWatch::resetForTesting();
    ASSERT_TRUE(storeAText());
    const qint64 pages = scalar("PRAGMA page_count");
    struct Case {
        const char* name;
        std::function<bool()> cause;
        std::function<bool()> mend;
        QString told;
    };
    const Case cases[] = {
        {"a full disk",
         [&] {
             const QByteArray full = "PRAGMA max_page_count = " + QByteArray::number(pages);
             return store().db()->execute(full.constData());
         },
         [] { return store().db()->execute("PRAGMA max_page_count = 1073741823"); },
         words(QEVStoreWatch::kNoSpaceText)},
        {"an index another program made over a function this client does not have",
         [&] {
             if (!store().db()->execute(
                     "create index outside_index on message_table (message_content)"))
                 return false;
             const QString path = store().db()->path();
             store().releaseUserDB();
             return rewriteSchema(path, "outside_index",
                                  "CREATE INDEX outside_index ON message_table "
                                  "(outside_fold(message_content))")
                 && store().setUserDBWithUserId(kUser);
         },
         // Dropped by the program that made it: the store learns of it by itself.
         [] {
             SQLite::Database other(store().db()->path().toStdString(), SQLite::OPEN_READWRITE);
             other.exec("drop index outside_index");
             return true;
         },
         words(QEVStoreWatch::kRefusedText)
             .arg(QStringLiteral("其他程序给它加入了本软件不支持的函数“outside_fold”"))},
        {"a rule another program added",
         [] {
             failInsertsWhere("message_table", "message_topic_id", 1);
             return true;
         },
         [] { return store().db()->execute("drop trigger fail_message_table"); },
         words(QEVStoreWatch::kRefusedText)
             .arg(QStringLiteral("其他程序给它加入的规则拒绝了写入"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.cause());
        EXPECT_FALSE(storeAText());
        EXPECT_EQ(watch()->alertText(), c.told);
        EXPECT_FALSE(storeAText());
        EXPECT_EQ(watch()->alertText(), c.told);
        ASSERT_TRUE(c.mend());
        EXPECT_TRUE(storeAText());
        EXPECT_EQ(watch()->alertText(), QString());
    }
}

// What she sent that not even the account's journal took is said first, one thing at a time and
// by its own cause; once it is kept, what still keeps the store from writing is said again, and
// nothing once that ends too.
TEST_F(StoreTest, WhatIsKeptNowhereIsSaidFirstByItsOwnCause)
{
    QEVStoreWatch::resetForTesting();
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("5000000001.journal"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QString journalPath;
        int error;
        QString told;
    };
    const Case cases[] = {
        {"a full disk", QStringLiteral("/dev/full"), ENOSPC,
         words(QEVStoreWatch::kUnsavedNoSpaceText)},
        {"a folder where the journal belongs", folder, EISDIR,
         words(QEVStoreWatch::kUnsavedText)
             .arg(QStringLiteral("保存它的位置被一个同名的文件夹占用"))},
    };
    ASSERT_TRUE(store().db()->execute(
        QByteArray("PRAGMA max_page_count = " + QByteArray::number(scalar("PRAGMA page_count")))
            .constData()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(storeAText());
        QEVStoreJournal journal(c.journalPath);
        ASSERT_FALSE(journal.append({QEVStoreJournal::newKey(), 1, "body"}));
        EXPECT_EQ(journal.lastError(), c.error);
        watch()->journalFailed(journal.lastError());
        watch()->setUnsaved(1);
        EXPECT_EQ(watch()->alertText(), c.told);
        EXPECT_FALSE(storeAText());
        EXPECT_EQ(watch()->alertText(), c.told) << "one thing at a time";
        watch()->setUnsaved(0);
        EXPECT_EQ(watch()->alertText(), words(QEVStoreWatch::kNoSpaceText));
    }
    ASSERT_TRUE(store().db()->execute("PRAGMA max_page_count = 1073741823"));
    EXPECT_TRUE(storeAText());
    EXPECT_EQ(watch()->alertText(), QString());
}
