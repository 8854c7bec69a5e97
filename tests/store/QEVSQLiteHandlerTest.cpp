// Files, opening, schema, the sign-in history and the account tables.
#include "StoreTestFixture.h"

#include "foundation/QEVEnvironment.h"

#include "store/QEVStoreWatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(StoreTest, FirstStartHasEmptyHistoryAndNoUserFileForIt)
{
    store().releaseUserDB();
    QFile::remove(QEVSQLiteHandler::userDatabasePath(kUser));
    EXPECT_EQ(store().queryLastLoginUserId(), 0);
    EXPECT_TRUE(QFile::exists(QEVSQLiteHandler::publicDatabasePath()));
    EXPECT_FALSE(QFile::exists(QEVSQLiteHandler::userDatabasePath(kUser)));
    // Without a user database every operation is a no-op that says so.
    EXPECT_FALSE(store().insertUserWithUserId(kUser));
    EXPECT_TRUE(store().queryUser().isEmpty());
    EXPECT_FALSE(store().updateSettingValue(1, QStringLiteral("fontSizeType")));
}

TEST_F(StoreTest, LastSignInIsTheNewestAndKeepsSixtyFourBitIds)
{
    const qint64 a = 4294967297LL;
    const qint64 b = 12;
    QEVClock::setNowForTesting(QDateTime::fromSecsSinceEpoch(1'600'000'000));
    ASSERT_TRUE(store().insertLoginUserWithUserId(a));
    EXPECT_EQ(store().queryLastLoginUserId(), a);
    QEVClock::advanceForTesting(1000);
    ASSERT_TRUE(store().insertLoginUserWithUserId(b));
    EXPECT_EQ(store().queryLastLoginUserId(), b);
    QEVClock::advanceForTesting(1000);
    ASSERT_TRUE(store().insertLoginUserWithUserId(a));
    EXPECT_EQ(store().queryLastLoginUserId(), a);
    QEVClock::setNowForTesting(std::nullopt);

    store().releasePublicDB();
    EXPECT_EQ(store().queryLastLoginUserId(), a);
}

TEST_F(StoreTest, OpensInWalModeWithEveryTable)
{
    EXPECT_EQ(scalarText("PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(scalarText("PRAGMA synchronous"), QStringLiteral("2")); // FULL
    // 35 tables, the notices' pictures, the two that keep a first synchronisation's place, the
    // three that keep how far back each cloud session was paged and which chats it filled, the
    // sessions still without their newest page and those whose last page came back short, the
    // two that keep what a send carried and which journal entries were taken, and SQLite's
    // sequence.
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'table'"), 46);
}

// Commits of megabytes wait for no disk until a sync on the store's thread made them durable: a
// wait for the disk meanwhile is told after that sync, the log is copied back, and commits wait
// for the disk again; once what they committed meanwhile is synced too, a wait is told at once.
// A sync of a file closed meanwhile tells nobody.
TEST_F(StoreTest, ABackgroundSyncMakesCommitsDurableThenCommitsWaitForTheDiskAgain)
{
    store().deferDiskWaits();
    EXPECT_EQ(scalar("PRAGMA synchronous"), 1); // NORMAL
    EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint"), 0);
    ASSERT_TRUE(store().db()->run("insert into message_table (message_content) values (?)",
                                  QString(300'000, QChar(0x5B57))));
    QObject owner;
    QList<int> told;
    store().whenDurable(&owner, [&told] { told << 1; });
    store().whenDurable(&owner, [&told] { told << 2; });
    EXPECT_TRUE(told.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told, (QList<int>{1, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scalar("PRAGMA synchronous") == 2; }, 10000));
    EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint"), 1000);
    // The log was copied back whole: nothing of it is left to copy.
    qint64 left = -1;
    store().db()->select("PRAGMA wal_checkpoint(PASSIVE)",
                         [&](const QEVSQLiteDatabase::Row& r) { left = r.int64(1) - r.int64(2); });
    EXPECT_EQ(left, 0);
    // What was committed since that sync began is synced next; from then on a wait is told at
    // once.
    bool afterThat = false;
    store().whenDurable(&owner, [&afterThat] { afterThat = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return afterThat; }, 10000));
    bool atOnce = false;
    store().whenDurable(&owner, [&atOnce] { atOnce = true; });
    EXPECT_TRUE(atOnce);

    store().deferDiskWaits();
    told.clear();
    store().whenDurable(&owner, [&told] { told << 3; });
    ASSERT_TRUE(store().setUserDBWithUserId(kUser + 1));
    QTest::qWait(300);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(scalar("PRAGMA synchronous"), 2);
}

TEST_F(StoreTest, ReopeningKeepsRowsAndAddsMissingTablesAndIndexes)
{
    ASSERT_TRUE(store().insertUserWithUserId(kUser));
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一班"), 7}}));
    const qint64 indexes = scalar("select count(*) from sqlite_master where type = 'index' "
                                  "and name like 'idx_%'");
    ASSERT_GT(indexes, 20);
    // An older file: no indexes of ours and a table missing.
    ASSERT_TRUE(store().db()->execute("drop index idx_message_page; "
                                      "drop index idx_contact_id; drop table tips_table"));
    store().releaseUserDB();

    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    EXPECT_EQ(scalar("select count(*) from user"), 1);
    EXPECT_EQ(store().queryParentInfo().size(), 1);
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'index' "
                     "and name like 'idx_%'"),
              indexes);
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name = 'tips_table'"), 1);
    // Opening the same id again while open is a clean reopen.
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    EXPECT_EQ(scalar("select count(*) from user"), 1);
}

// A file that is no database (overwritten with random bytes, say) is moved aside whole, under a
// name that says so, and a new store is made in its place; the parent is told.
TEST_F(StoreTest, AFileThatIsNoDatabaseIsSetAsideAndANewStoreMade)
{
    store().releaseUserDB();
    const QString path = QEVSQLiteHandler::userDatabasePath(77);
    QByteArray junk(8192, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) % 251);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(junk);
    }

    ASSERT_TRUE(store().setUserDBWithUserId(77));
    const QString aside = store().setAsideFile();
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("77-damaged-")));
    EXPECT_EQ(QFileInfo(aside).dir(), QFileInfo(path).dir());
    {
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), junk);
    }
    EXPECT_EQ(store().userDBUserId(), 77);
    EXPECT_TRUE(store().insertUserWithUserId(77));
    EXPECT_EQ(scalar("select count(*) from user"), 1);
    EXPECT_EQ(QEVStoreWatch::instance()->alertText(),
              QString::fromUtf8(QEVStoreWatch::kMadeAnewText));

    // A sound store opened again is left where it is.
    ASSERT_TRUE(store().setUserDBWithUserId(77));
    EXPECT_TRUE(store().setAsideFile().isEmpty());
    EXPECT_EQ(scalar("select count(*) from user"), 1);
}

// Damage a statement meets inside a file whose start is sound marks the file; the next opening
// checks it whole and sets it aside, as a file that is no database is.
TEST_F(StoreTest, DamageMetInUseIsCheckedAtTheNextOpening)
{
    ASSERT_TRUE(store().db()->execute("create table filler (x text)"));
    {
        QEVSQLiteHandler::Transaction t(store());
        for (int i = 0; i < 2000; ++i)
            ASSERT_TRUE(store().db()->run("insert into filler values(?)", QString(200, 'f')));
        ASSERT_TRUE(t.commit());
    }
    const QString path = store().db()->path();
    store().releaseUserDB();
    {
        // The last pages, the filler's: the schema at the start stays readable.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 40 * 4096);
        ASSERT_TRUE(file.seek(file.size() - 20 * 4096));
        file.write(QByteArray(20 * 4096, char(0x5A)));
    }
    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    EXPECT_TRUE(store().setAsideFile().isEmpty());
    EXPECT_FALSE(store().db()->select("select x from filler", [](const QEVSQLiteDatabase::Row&) {}));
    EXPECT_EQ(store().lastFailure(), QEVSQLiteHandler::Failure::Damaged);
    store().releaseUserDB();

    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    EXPECT_FALSE(store().setAsideFile().isEmpty());
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name = 'filler'"), 0);
    EXPECT_FALSE(QFile::exists(QEVSQLiteDatabase::checkMarkOf(path)));
}

// What SQLite calls damage at the opening is judged by the file's pages. A file cut short, or one
// whose pages are damaged, is set aside and made anew. One whose pages hold together but whose
// schema this version cannot read (a table of a newer build, an index another program added) is
// left where it is, with everything in it, and said to be of a newer version, at every try; once
// its schema reads again it opens with its rows.
TEST_F(StoreTest, OnlyDamagedPagesSetTheStoreAside)
{
    // A row of the schema rewritten in place, as a newer build or another program leaves it.
    const auto rewriteSchema = [](const QString& path, const char* name, const QString& sql) {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA writable_schema=ON");
        raw.tryExec("select count(*) from sqlite_master");
        SQLite::Statement update(raw, "update sqlite_master set sql = ? where name = ?");
        update.bind(1, sql.toStdString());
        update.bind(2, name);
        return update.exec() == 1;
    };
    const auto newerTable = [&](const QString& path) {
        return rewriteSchema(path, "newer_table",
                             QStringLiteral("CREATE TABLE newer_table(a TEXT) NEWER_OPTION"));
    };
    const auto outsideIndex = [&](const QString& path) {
        return rewriteSchema(path, "outside_index",
                             QStringLiteral("CREATE INDEX outside_index ON message_table"
                                            "(message_topic_id) WITH (fillfactor = 90)"));
    };
    // The last pages, the messages' and their index's.
    const auto damagePages = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || file.size() < 60 * 4096)
            return false;
        file.seek(file.size() - 20 * 4096);
        return file.write(QByteArray(20 * 4096, char(0x5A))) == 20 * 4096;
    };
    const auto cutInHalf = [](const QString& path) {
        QFile file(path);
        return file.resize(file.size() / 2);
    };
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> change;
        bool setAside;
    };
    const Case cases[] = {
        {"cut in half", cutInHalf, true},
        {"a table of a newer build", newerTable, false},
        {"an index another program added", outsideIndex, false},
        {"a table of a newer build and damaged pages",
         [&](const QString& path) { return newerTable(path) && damagePages(path); }, true},
    };
    qint64 user = kUser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEVStoreWatch::resetForTesting();
        ++user;
        ASSERT_TRUE(store().setUserDBWithUserId(user));
        ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一班"), 7}}));
        {
            QEVSQLiteHandler::Transaction t(store());
            for (int i = 0; i < 400; ++i)
                ASSERT_TRUE(store().db()->run("insert into message_table (message_topic_id, "
                                              "message_content) values (?, ?)",
                                              qint64(i), QString(300, QChar(u'字'))));
            ASSERT_TRUE(store().db()->execute("create table newer_table (a); create index "
                                              "outside_index on message_table "
                                              "(message_topic_id)"));
            ASSERT_TRUE(t.commit());
        }
        const QString path = store().db()->path();
        store().releaseUserDB();
        ASSERT_TRUE(c.change(path));

        const bool opened = store().setUserDBWithUserId(user);
        const QStringList aside = QFileInfo(path).dir().entryList(
            {QStringLiteral("%1-damaged-*.sqlite").arg(user)});
        if (c.setAside) {
            ASSERT_TRUE(opened);
            EXPECT_EQ(aside.size(), 1);
            EXPECT_TRUE(store().queryParentInfo().isEmpty());
            EXPECT_EQ(QEVStoreWatch::instance()->alertText(),
                      QString::fromUtf8(QEVStoreWatch::kMadeAnewText));
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(store().lastFailure(), QEVSQLiteHandler::Failure::UnreadableSchema);
        EXPECT_TRUE(aside.isEmpty());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(QEVStoreWatch::instance()->alertText(),
                  QString::fromUtf8(QEVStoreWatch::kUnreadableText));
        EXPECT_FALSE(store().setUserDBWithUserId(user));
        EXPECT_EQ(store().lastFailure(), QEVSQLiteHandler::Failure::UnreadableSchema);

        // A newer version reads it; so does this one once the row reads again.
        ASSERT_TRUE(rewriteSchema(path, "newer_table",
                                  QStringLiteral("CREATE TABLE newer_table(a)")));
        ASSERT_TRUE(rewriteSchema(path, "outside_index",
                                  QStringLiteral("CREATE INDEX outside_index ON message_table "
                                                 "(message_topic_id)")));
        ASSERT_TRUE(store().setUserDBWithUserId(user));
        EXPECT_EQ(store().queryParentInfo().size(), 1);
        EXPECT_EQ(scalar("select count(*) from message_table"), 400);
        EXPECT_EQ(scalarText("PRAGMA quick_check"), QStringLiteral("ok"));
    }
}

// A newer build's store whose last writes are still in its log (the build ended without copying
// them back): this version's opening, and the page check that tells a schema it cannot read from
// damage, leave the file and its log exactly as they were.
TEST_F(StoreTest, AStoreOfANewerBuildIsLeftAsItIsWithItsLog)
{
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一班"), 7}}));
    ASSERT_TRUE(store().db()->execute("create table newer_table (a)"));
    const QString path = store().db()->path();
    store().releaseUserDB();
    {
        SQLite::Database newer(path.toStdString(), SQLite::OPEN_READWRITE);
        ASSERT_EQ(sqlite3_db_config(newer.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1,
                                    nullptr),
                  SQLITE_OK);
        newer.exec("PRAGMA writable_schema=ON");
        newer.exec("update sqlite_master set sql = 'CREATE TABLE newer_table(a TEXT) "
                   "NEWER_OPTION' where name = 'newer_table'");
        newer.exec("insert into parentInfo(classId, className) values (8, '二班')");
    }
    const auto bytesOf = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray file = bytesOf(path);
    const QByteArray log = bytesOf(path + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());

    EXPECT_FALSE(store().setUserDBWithUserId(kUser));
    EXPECT_EQ(store().lastFailure(), QEVSQLiteHandler::Failure::UnreadableSchema);
    EXPECT_EQ(QEVStorePageCheck::check(path), QEVStorePageCheck::Verdict::Sound);
    EXPECT_TRUE(bytesOf(path) == file) << "the file was changed";
    EXPECT_TRUE(bytesOf(path + QStringLiteral("-wal")) == log) << "its log was changed";
}

// Another program holding the write lock makes a write of the window's thread fail at once,
// where it used to wait seconds; a write of the store's own thread is waited for.
TEST_F(StoreTest, AWriteDoesNotWaitForAnotherProgramsLock)
{
    const std::unique_ptr<QEVSQLiteDatabase> other =
        QEVSQLiteDatabase::open(store().db()->path());
    ASSERT_TRUE(other && other->execute("BEGIN IMMEDIATE"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(store().insertUserWithUserId(kUser));
    EXPECT_LT(clock.elapsed(), 1000) << "a lock held for seconds stops no window";
    EXPECT_EQ(store().lastFailure(), QEVSQLiteHandler::Failure::Busy);
    ASSERT_TRUE(other->execute("ROLLBACK"));

    // The same process's other connection, writing for a moment, is waited for.
    ASSERT_TRUE(other->begin(true));
    ASSERT_TRUE(other->run("insert into parentInfo(classId, className) values(1, 'x')"));
    std::thread writer([&] {
        QThread::msleep(200);
        other->end(true);
    });
    EXPECT_TRUE(store().insertUserWithUserId(kUser));
    writer.join();
    EXPECT_EQ(store().queryParentInfo().size(), 1);
}

TEST_F(StoreTest, AccountRowsStartWithTheirDefaultsAndAreCreatedOnce)
{
    ASSERT_TRUE(store().insertUserWithUserId(kUser));
    ASSERT_TRUE(store().insertUserWithUserId(99));
    ASSERT_TRUE(store().insertSettingWithUserId(kUser));
    ASSERT_TRUE(store().insertSettingWithUserId(kUser));
    const QEVSQLiteResult user = store().queryUser();
    ASSERT_EQ(user.size(), 1);
    EXPECT_EQ(user.int64(0, QStringLiteral("userId")), kUser);
    EXPECT_EQ(user.text(0, QStringLiteral("phoneNumber")), QString());
    EXPECT_FALSE(user.text(0, QStringLiteral("phoneNumber")).isNull());
    // The birthday column's default '' reads as the start of 1970.
    EXPECT_EQ(user.date(0, QStringLiteral("birthday")).toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(user.date(0, QStringLiteral("loginDate")).isValid());

    const QEVSQLiteResult setting = store().querySetting();
    ASSERT_EQ(setting.size(), 1);
    EXPECT_EQ(setting.int64(0, QStringLiteral("notifyTime")), 4294967295LL);
    EXPECT_EQ(setting.int64(0, QStringLiteral("fontSizeType")), 1);
    EXPECT_EQ(setting.int64(0, QStringLiteral("isSpeakerMode")), 1);
}

TEST_F(StoreTest, ColumnWritesAcceptOnlyTheTablesColumns)
{
    ASSERT_TRUE(store().insertUserWithUserId(kUser));
    ASSERT_TRUE(store().insertSettingWithUserId(kUser));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'450'000'000'250LL);
    EXPECT_TRUE(store().updateUserValue(QStringLiteral("张三"), QStringLiteral("userName")));
    EXPECT_TRUE(store().updateUserValue(when, QStringLiteral("loginDate")));
    EXPECT_TRUE(store().updateSettingValue(qint64(0x08001400), QStringLiteral("notifyTime")));

    const QString attacks[] = {
        QStringLiteral("userName = 'x', role"), QStringLiteral("userId"),
        QStringLiteral("role; drop table user"), QStringLiteral("USERNAME"), QString()};
    for (const QString& key : attacks) {
        EXPECT_FALSE(store().updateUserValue(1, key)) << key.toStdString();
        EXPECT_FALSE(store().updateSettingValue(1, key)) << key.toStdString();
    }
    const QEVSQLiteResult user = store().queryUser();
    EXPECT_EQ(user.text(0, QStringLiteral("userName")), QStringLiteral("张三"));
    EXPECT_EQ(user.int64(0, QStringLiteral("userId")), kUser);
    EXPECT_EQ(user.date(0, QStringLiteral("loginDate")), when);
    // Dates are stored as real seconds.
    EXPECT_EQ(scalarText("select typeof(loginDate) from user"), QStringLiteral("real"));
    EXPECT_EQ(store().querySetting().int64(0, QStringLiteral("notifyTime")), 0x08001400);
}

TEST_F(StoreTest, TeachingAssignmentsAreReplacedWholeOrNotAtAll)
{
    const QList<QEVTeachInfo> two = {
        {QStringLiteral("一中"), QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("数学")},
        {QStringLiteral("二中"), QString(), QStringLiteral(""), QStringLiteral("语文")}};
    ASSERT_TRUE(store().insertTeacherInfos(two));
    EXPECT_EQ(store().queryTeachInfo(), two);
    ASSERT_TRUE(store().insertTeacherInfos({}));
    EXPECT_TRUE(store().queryTeachInfo().isEmpty());

    ASSERT_TRUE(store().insertTeacherInfos(two));
    ASSERT_TRUE(store().db()->execute(
        "create trigger refuse before insert on teachInfo when NEW.subjectName = '物理' "
        "begin select raise(abort, 'refused'); end"));
    QList<QEVTeachInfo> failing = two;
    failing.append({QStringLiteral("三中"), {}, {}, QStringLiteral("物理")});
    EXPECT_FALSE(store().insertTeacherInfos(failing));
    EXPECT_EQ(store().queryTeachInfo(), two);
}

TEST_F(StoreTest, ParentClassesAreStoredByIdAndOthersStay)
{
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("二班"), 2}, {QStringLiteral("三班"), 3}}));
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一班"), 1}, {QStringLiteral("二班新"), 2}}));
    QList<QEVParentClassInfo> got = store().queryParentInfo();
    std::sort(got.begin(), got.end(),
              [](const auto& a, const auto& b) { return a.classId < b.classId; });
    const QList<QEVParentClassInfo> want = {
        {QStringLiteral("一班"), 1}, {QStringLiteral("二班新"), 2}, {QStringLiteral("三班"), 3}};
    EXPECT_EQ(got, want);
}

TEST_F(StoreTest, TransactionsNestAndRollBackAsAWhole)
{
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("a"), 1}}));
    {
        QEVSQLiteHandler::Transaction outer(store());
        ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("b"), 2}}));
        // Destroyed without commit: both the inner batch and the outer work go.
    }
    EXPECT_EQ(store().queryParentInfo().size(), 1);
    {
        QEVSQLiteHandler::Transaction outer(store());
        ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("b"), 2}}));
        failInsertsWhere("parentInfo", "classId", 3);
        EXPECT_FALSE(store().insertParentInfos({{QStringLiteral("c"), 3}}));
        // One failure inside makes the whole outer transaction roll back.
        EXPECT_FALSE(outer.commit());
    }
    EXPECT_EQ(store().queryParentInfo().size(), 1);
}

// The databases hold the user's messages and stored password: the folders are the owner's alone
// and so are the files, also those an earlier version left readable to everyone.
TEST_F(StoreTest, FoldersAndDatabaseFilesArePrivateAlsoWhenLeftOpenBefore)
{
    const QString root = QEVEnvironment::documentsRoot();
    const QString users = QEVEnvironment::usersDirectory();
    const QString userFile = QEVSQLiteHandler::userDatabasePath(kUser);
    const QString publicFile = QEVSQLiteHandler::publicDatabasePath();
    ASSERT_TRUE(store().insertLoginUserWithUserId(kUser));
    ASSERT_TRUE(store().insertParentInfos({{QStringLiteral("一班"), 7}}));
    const QStringList files = {userFile, userFile + "-wal", userFile + "-shm", publicFile,
                               publicFile + "-wal", publicFile + "-shm"};
    for (const QString& dir : {root, users, QEVEnvironment::cacheDirectory()})
        EXPECT_EQ(modeOf(dir), 0700) << qPrintable(dir);
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << qPrintable(file);

    store().releaseUserDB();
    store().releasePublicDB();
    for (const QString& dir : {root, users, QEVEnvironment::documentsRoot() + "/Cache"})
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    for (const QString& file : files) {
        if (!QFile::exists(file)) {
            QFile side(file);
            ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }

    ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    EXPECT_EQ(store().queryLastLoginUserId(), kUser);
    EXPECT_EQ(store().queryParentInfo().size(), 1);
    EXPECT_EQ(modeOf(QEVEnvironment::cacheDirectory()), 0700);
    for (const QString& dir : {root, users})
        EXPECT_EQ(modeOf(dir), 0700) << qPrintable(dir);
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << qPrintable(file);
}

} // namespace
