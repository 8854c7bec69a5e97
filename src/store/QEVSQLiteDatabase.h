#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

//! One open SQLite file of the store: WAL journal, a cache of prepared statements, values always
//! bound, nested transactions that roll back as a whole when any statement inside them failed.
//! Nothing here throws: every SQLite error is logged (statement text only, never values) and
//! reported through the return value.
class QEVSQLiteDatabase {
public:
    //! A row being read: columns by index or by name, with the store's value conventions.
    class Row {
    public:
        explicit Row(SQLite::Statement& statement) : m_statement(statement) {}
        int column(const char* name) const;
        bool isNull(int index) const;
        qint64 int64(int index) const;
        int int32(int index) const;
        double real(int index) const;
        //! NULL reads as a null QString, '' as an empty (non-null) one.
        QString text(int index) const;
        //! The same, decoded from the first `maxBytes` bytes at most (all when negative): a text
        //! of megabytes read for its start alone.
        QString textStart(int index, qsizetype maxBytes) const;
        //! Seconds since 1970 as a date; NULL is no date (invalid), any other value its number.
        QDateTime date(int index) const;
        QVariant value(int index) const;
        QStringList columnNames() const;

        qint64 int64(const char* name) const { return int64(column(name)); }
        int int32(const char* name) const { return int32(column(name)); }
        QString text(const char* name) const { return text(column(name)); }
        QDateTime date(const char* name) const { return date(column(name)); }
        bool isNull(const char* name) const { return isNull(column(name)); }

    private:
        SQLite::Statement& m_statement;
    };

    //! How long a statement waits for another program's lock before it fails: a few
    //! milliseconds, so the window, whose thread runs the store, never stands still for it. The
    //! owner of a write that failed so tries it again later.
    static constexpr int kBusyMs = 5;
    //! How long it waits while another connection of this process holds the write lock (the
    //! store's own thread writing a message of megabytes): that ends by itself soon.
    static constexpr int kInProcessBusyMs = 5000;
    //! Connections of other threads than the window's wait this long, opening and after.
    static constexpr int kThreadBusyMs = 5000;

    //! Opens (creating when missing) the file in WAL mode, private to its owner (0600, with its
    //! side files); nullptr when it cannot be opened, also when another program holds it locked
    //! for longer than `openingBusyMs`. Statements then wait kBusyMs for a lock.
    static std::unique_ptr<QEVSQLiteDatabase> open(const QString& path,
                                                   int openingBusyMs = kBusyMs);
    //! The same for a file that must exist already, for a thread other than the window's
    //! (another connection to a store that is open): nullptr, and no file made, when it is gone.
    //! It waits kThreadBusyMs for a lock.
    static std::unique_ptr<QEVSQLiteDatabase> openExisting(const QString& path);
    //! The settings every opened file gets (journal, sync, caches, memory map), as SQL.
    static const char* openPragmas();
    //! Closing leaves the file and its log as they are, instead of copying the log back into
    //! the file: for a file that could not be opened for use (a newer build's, say), whose
    //! owner may want it exactly as it was. An opening that fails does so by itself.
    void keepLogAtClose();
    ~QEVSQLiteDatabase();

    QString path() const { return m_path; }

    //! Runs statements without values (schema, pragmas). Logged and false on failure.
    bool execute(const char* sql);
    //! Sets how long a statement waits for another program's lock (kBusyMs after opening).
    void setBusyTimeout(int ms);
    //! What readStart() found of a row's value.
    struct ValueStart {
        enum class Kind : quint8 {
            Bytes,
            //! The row is gone, or the column holds neither text nor blob.
            None,
            //! A page on the way could not be read (a damaged file, a failing disk).
            Unreadable,
        };
        Kind kind = Kind::None;
        QByteArray bytes;
    };
    //! The first `maxBytes` bytes at most (all when negative) of a text or blob column of one
    //! row, read without going through the rest of the value.
    ValueStart readStart(const char* table, const char* column, qint64 rowId, qsizetype maxBytes);
    //! Gives back the page cache's unused pages and the memory map's: what one write or sync of
    //! megabytes went through is not kept between them.
    void releaseMemory();
    //! Lets go of the file's memory map, which the next read makes again: the pages a read of
    //! megabytes went through stay in the system's file cache, not in this process's memory.
    void releaseMappedPages();

    //! Runs one write statement with its values bound in order. False when it failed.
    template <typename... Args>
    bool run(const char* sql, const Args&... args)
    {
        SQLite::Statement* s = prepare(sql);
        if (!s)
            return false;
        // UTF-8 of the bound texts; SQLite reads them in place until finish() clears the bindings.
        Texts texts;
        try {
            bindAll(*s, texts, 1, args...);
            s->exec();
            m_lastChanges = s->getChanges();
            finish(*s);
            if (!m_loggedFailures.empty())
                noteWriteThrough(sql);
            return true;
        } catch (const std::exception& e) {
            fail(*s, e);
            return false;
        }
    }

    //! Runs an INSERT and gives the new row's id, or std::nullopt when it failed (never the id of
    //! an earlier row).
    template <typename... Args>
    std::optional<qint64> insert(const char* sql, const Args&... args)
    {
        m_lastInsertRowId = 0;
        if (!run(sql, args...))
            return std::nullopt;
        m_lastInsertRowId = m_db->getLastInsertRowid();
        return m_lastInsertRowId;
    }

    //! Runs a query and calls perRow for every row. False when the statement failed (the rows
    //! read before the failure have been delivered).
    template <typename F, typename... Args>
    bool select(const char* sql, F&& perRow, const Args&... args)
    {
        SQLite::Statement* s = prepare(sql);
        if (!s)
            return false;
        Texts texts;
        try {
            bindAll(*s, texts, 1, args...);
            const Row row(*s);
            while (s->executeStep())
                perRow(row);
            finish(*s);
            return true;
        } catch (const std::exception& e) {
            fail(*s, e);
            return false;
        }
    }

    //! Rows changed by the last write run through run().
    int lastChanges() const { return m_lastChanges; }
    //! SQLite's primary result code of the last statement that failed on this connection (or of
    //! the failed opening, see open()); 0 before any failed.
    int lastErrorCode() const { return m_lastErrorCode; }
    //! SQLite's own words for that failure ("unknown function: f()"), for the log and to tell
    //! the parent why in the app's words; never shown as they are.
    QString lastErrorMessage() const { return m_lastErrorMessage; }
    //! The code an opening that gave nullptr failed with on this thread (SQLITE_CANTOPEN when it
    //! failed before SQLite was asked, SQLITE_FULL when the disk had no room for the file).
    static int lastOpenErrorCode();
    //! SQLite's words for it; empty when SQLite was not asked.
    static QString lastOpenErrorMessage();
    //! The last failure was SQLite's finding that the file's schema cannot be read (a row of it
    //! that does not parse), not that a page is damaged; both come as SQLITE_CORRUPT.
    bool lastErrorInSchema() const { return m_lastErrorInSchema; }
    //! The file a statement found damaged leaves this mark beside it ("<file>-check"), so the
    //! next opening checks the whole file's integrity.
    static QString checkMarkOf(const QString& path) { return path + QStringLiteral("-check"); }
    //! Called, on the statement's thread, the first time a statement of this connection finds
    //! the file damaged (after the mark, for damaged pages, is made); `inSchema` as
    //! lastErrorInSchema() says.
    void setDamageListener(std::function<void(bool inSchema)> listener)
    {
        m_damageListener = std::move(listener);
    }
    //! Row id of the last successful insert() on this file, 0 when the last insert failed.
    qint64 lastInsertRowId() const { return m_lastInsertRowId; }

    //! Transactions nest: only the outermost one talks to SQLite. A failed statement anywhere
    //! inside marks the whole transaction: later statements in it are skipped and its end rolls
    //! back. Every begin() needs its end(), also when it returned false. `forWriting` takes the
    //! write lock at once, and the process's other connections wait for it (kInProcessBusyMs)
    //! rather than fail.
    bool begin(bool forWriting = false);
    //! Ends one level; at the outermost level commits, or rolls back when anything failed.
    //! Returns false when this level or the whole transaction did not commit.
    bool end(bool ok);
    bool inTransaction() const { return m_depth > 0; }

    //! The texts of the statements prepared so far (for query-plan checks).
    QStringList cachedStatements() const;
    //! The detail lines of SQLite's query plan of a statement, without running it.
    QStringList queryPlan(const QString& sql);
    //! Drops every cached statement (before closing or when the schema changes).
    void clearStatementCache();
    SQLite::Database& raw() { return *m_db; }

private:
    QEVSQLiteDatabase(const QString& path, std::unique_ptr<SQLite::Database> db);
    static std::unique_ptr<QEVSQLiteDatabase> open(const QString& path, bool create,
                                                   int openingBusyMs, int busyMs);
    //! SQLite's busy handler of every connection: sleeps a millisecond at a time until the wait
    //! allowed is over.
    static int waitForLock(void* database, int attempt);
    SQLite::Statement* prepare(const char* sql);
    void finish(SQLite::Statement& s);
    void fail(SQLite::Statement& s, const std::exception& e);
    //! Keeps the code of a failure and tells whether its line is worth logging: a statement that
    //! failed so before and has not run since is not (writes tried again during a long lock
    //! would fill the log).
    bool noteFailure(const std::exception& e, const char* sql);
    //! The statement ran: its next failure is logged again.
    void noteWriteThrough(const char* sql);
    //! A failure with SQLite's `code` and `message`: the mark, and the listener once, when it
    //! says the file is damaged.
    void noteDamage(int code, const char* message);

    using Texts = std::vector<QByteArray>;
    static void bindOne(SQLite::Statement& s, Texts&, int i, qint64 v) { s.bind(i, int64_t(v)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, int v) { s.bind(i, int32_t(v)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, qint16 v) { s.bind(i, int32_t(v)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, qint8 v) { s.bind(i, int32_t(v)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, quint64 v) { s.bind(i, int64_t(v)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, bool v) { s.bind(i, int32_t(v ? 1 : 0)); }
    static void bindOne(SQLite::Statement& s, Texts&, int i, double v) { s.bind(i, v); }
    static void bindOne(SQLite::Statement& s, Texts& texts, int i, const QString& v);
    static void bindOne(SQLite::Statement& s, Texts&, int i, const QDateTime& v);
    static void bindOne(SQLite::Statement& s, Texts& texts, int i, const QVariant& v);
    static void bindOne(SQLite::Statement& s, Texts&, int i, std::nullptr_t) { s.bind(i); }
    static void bindAll(SQLite::Statement&, Texts&, int) {}
    template <typename T, typename... Rest>
    static void bindAll(SQLite::Statement& s, Texts& texts, int i, const T& v, const Rest&... rest)
    {
        bindOne(s, texts, i, v);
        bindAll(s, texts, i + 1, rest...);
    }

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    int m_depth = 0;
    bool m_failed = false;
    int m_busyMs = kBusyMs;
    //! Steady milliseconds when the present wait for a lock began.
    qint64 m_busySince = 0;
    //! This connection's transaction took the write lock with begin(true).
    bool m_holdsWriteLock = false;
    int m_lastChanges = 0;
    qint64 m_lastInsertRowId = 0;
    int m_lastErrorCode = 0;
    QString m_lastErrorMessage;
    bool m_lastErrorInSchema = false;
    std::function<void(bool inSchema)> m_damageListener;
    bool m_damageTold = false;
    //! A start of a row that could not be read was logged.
    bool m_unreadableLogged = false;
    //! The failure logged of each statement that has not run since, and how many came again
    //! unlogged.
    std::unordered_map<std::string, std::string> m_loggedFailures;
    int m_unloggedRepeats = 0;
};
