#include "store/QEVSQLiteDatabase.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QFile>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// WAL with FULL sync: a commit is on disk when it returns. The client acknowledges what it
// stored once it is on disk (right after such a commit), and the server then forgets it, so a
// commit lost to a power cut or an OS crash would be a message lost for good. Writes are batched,
// so this costs one sync per batch. The map is big enough for a large school's whole database,
// so reads come straight from the kernel's page cache; the page cache holds a large batch (a
// cleared conversation, a full contact download) without spilling in the middle of its
// transaction.
constexpr const char* kOpenPragmas = "PRAGMA journal_mode=WAL;"
                                     "PRAGMA synchronous=FULL;"
                                     "PRAGMA temp_store=MEMORY;"
                                     "PRAGMA cache_size=-32768;"
                                     "PRAGMA mmap_size=268435456;";

// The code and SQLite's words of the last opening that failed on this thread.
thread_local int t_openErrorCode = 0;
thread_local QString t_openErrorMessage;
// What the last failed opening of each file logged on this thread: a file another program holds
// is tried again every second, and says so once.
thread_local std::unordered_map<std::string, std::string> t_openFailuresLogged;

// The files hold the user's messages and the stored password: owner only (0600). SQLite gives
// the WAL and shared-memory files the mode of the database file, so a missing file is made here,
// private, before SQLite opens it; a file (or side file) an earlier version left 0644 is
// tightened by its path.
//
// A file that exists is never opened here: closing any descriptor of a file drops every lock this
// process holds on it, also those of the connections already open on it. Without them another
// program reading the store takes itself for its last user, copies the log back and deletes it
// under the client, which then writes into a deleted file.
bool makeDatabaseFilesPrivate(const QString& path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create && ::access(native.constData(), F_OK) != 0) {
        // Exclusive: a file that appeared meanwhile is left to SQLite as it is.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno != EEXIST) {
            qCWarning(lcFalen) << "store: cannot create" << path << std::strerror(errno);
            // A full disk is told as SQLite would tell it.
            if (errno == ENOSPC || errno == EDQUOT)
                t_openErrorCode = SQLITE_FULL;
            return false;
        }
    }
    QEVEnvironment::makePrivateFile(path);
    for (const char* side : {"-wal", "-shm", "-journal"})
        QEVEnvironment::makePrivateFile(path + QLatin1String(side));
    return true;
}

// Connections of this process holding the write lock they took with begin(true).
std::atomic<int> g_writeLockHolders{0};

int errorCodeOf(const std::exception& e)
{
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&e))
        return sqlite->getErrorCode() & 0xff;
    return SQLITE_ERROR;
}

} // namespace

// ---- Row

int QEVSQLiteDatabase::Row::column(const char* name) const
{
    try {
        return m_statement.getColumnIndex(name);
    } catch (const std::exception&) {
        return -1;
    }
}

bool QEVSQLiteDatabase::Row::isNull(int index) const
{
    return index < 0 || m_statement.isColumnNull(index);
}

qint64 QEVSQLiteDatabase::Row::int64(int index) const
{
    return index < 0 ? 0 : m_statement.getColumn(index).getInt64();
}

int QEVSQLiteDatabase::Row::int32(int index) const
{
    return index < 0 ? 0 : m_statement.getColumn(index).getInt();
}

double QEVSQLiteDatabase::Row::real(int index) const
{
    return index < 0 ? 0.0 : m_statement.getColumn(index).getDouble();
}

QString QEVSQLiteDatabase::Row::text(int index) const
{
    return textStart(index, -1);
}

QString QEVSQLiteDatabase::Row::textStart(int index, qsizetype maxBytes) const
{
    if (index < 0)
        return QString();
    const SQLite::Column c = m_statement.getColumn(index);
    if (c.isNull())
        return QString();
    const char* data = c.getText(nullptr);
    const int bytes = c.getBytes();
    if (!data || bytes <= 0)
        return QStringLiteral("");
    return QString::fromUtf8(data, maxBytes < 0 ? bytes : qMin<qsizetype>(bytes, maxBytes));
}

QDateTime QEVSQLiteDatabase::Row::date(int index) const
{
    if (isNull(index))
        return QDateTime();
    const double seconds = real(index);
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0));
}

QVariant QEVSQLiteDatabase::Row::value(int index) const
{
    if (index < 0)
        return QVariant();
    const SQLite::Column c = m_statement.getColumn(index);
    switch (c.getType()) {
    case SQLITE_INTEGER:
        return QVariant(qint64(c.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(c.getDouble());
    case SQLITE_TEXT:
        return QVariant(text(index));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes()));
    default:
        return QVariant();
    }
}

QStringList QEVSQLiteDatabase::Row::columnNames() const
{
    QStringList out;
    const int n = m_statement.getColumnCount();
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(m_statement.getColumnName(i));
    return out;
}

// ---- Database

QEVSQLiteDatabase::QEVSQLiteDatabase(const QString& path, std::unique_ptr<SQLite::Database> db)
    : m_path(path)
    , m_db(std::move(db))
{
}

QEVSQLiteDatabase::~QEVSQLiteDatabase()
{
    if (m_depth > 0)
        m_db->tryExec("ROLLBACK");
    if (std::exchange(m_holdsWriteLock, false))
        --g_writeLockHolders;
    clearStatementCache();
}

int QEVSQLiteDatabase::waitForLock(void* database, int attempt)
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    auto* self = static_cast<QEVSQLiteDatabase*>(database);
    const qint64 now = clock.elapsed();
    if (attempt == 0)
        self->m_busySince = now;
    // Another program may hold the lock for as long as it likes; a connection of this process
    // holds it for one write.
    const int allowed = g_writeLockHolders.load() > 0 && !self->m_holdsWriteLock
        ? std::max(self->m_busyMs, kInProcessBusyMs)
        : self->m_busyMs;
    if (now - self->m_busySince >= allowed)
        return 0;
    sqlite3_sleep(1);
    return 1;
}

const char* QEVSQLiteDatabase::openPragmas()
{
    return kOpenPragmas;
}

std::unique_ptr<QEVSQLiteDatabase> QEVSQLiteDatabase::open(const QString& path,
                                                           int openingBusyMs)
{
    return open(path, true, openingBusyMs, kBusyMs);
}

std::unique_ptr<QEVSQLiteDatabase> QEVSQLiteDatabase::openExisting(const QString& path)
{
    return open(path, false, kThreadBusyMs, kThreadBusyMs);
}

std::unique_ptr<QEVSQLiteDatabase> QEVSQLiteDatabase::open(const QString& path, bool create,
                                                           int openingBusyMs, int busyMs)
{
    t_openErrorCode = SQLITE_CANTOPEN;
    t_openErrorMessage.clear();
    if (!makeDatabaseFilesPrivate(path, create))
        return nullptr;
    try {
        const int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX
            | (create ? SQLite::OPEN_CREATE : 0);
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags);
        std::unique_ptr<QEVSQLiteDatabase> out(new QEVSQLiteDatabase(path, std::move(db)));
        sqlite3_busy_handler(out->m_db->getHandle(), &QEVSQLiteDatabase::waitForLock, out.get());
        out->setBusyTimeout(openingBusyMs);
        std::string& logged = t_openFailuresLogged[path.toStdString()];
        if (!logged.empty())
            out->m_loggedFailures[kOpenPragmas] = logged;
        if (!out->execute(kOpenPragmas)) {
            t_openErrorCode = out->lastErrorCode();
            t_openErrorMessage = out->lastErrorMessage();
            logged = out->m_loggedFailures[kOpenPragmas];
            out->keepLogAtClose();
            return nullptr;
        }
        t_openFailuresLogged.erase(path.toStdString());
        out->setBusyTimeout(busyMs);
        t_openErrorCode = 0;
        return out;
    } catch (const std::exception& e) {
        qCWarning(lcFalen) << "store: cannot open" << path << e.what();
        t_openErrorCode = errorCodeOf(e);
        t_openErrorMessage = QString::fromUtf8(e.what());
        return nullptr;
    }
}

void QEVSQLiteDatabase::keepLogAtClose()
{
    sqlite3_db_config(m_db->getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

int QEVSQLiteDatabase::lastOpenErrorCode()
{
    return t_openErrorCode;
}

QString QEVSQLiteDatabase::lastOpenErrorMessage()
{
    return t_openErrorMessage;
}

void QEVSQLiteDatabase::noteDamage(int code, const char* message)
{
    m_lastErrorCode = code;
    m_lastErrorMessage = QString::fromUtf8(message);
    // SQLite's own words for a schema row it cannot parse; a damaged page has others.
    m_lastErrorInSchema = code == SQLITE_CORRUPT
        && std::strncmp(message, "malformed database schema", 25) == 0;
    if (code != SQLITE_CORRUPT)
        return;
    // A schema is judged again at every opening; damaged pages need the whole file checked.
    if (!m_lastErrorInSchema && !QFile::exists(checkMarkOf(m_path))) {
        QFile mark(checkMarkOf(m_path));
        if (mark.open(QIODevice::WriteOnly))
            qCWarning(lcFalen) << "store: a statement found" << m_path
                               << "damaged; it is checked when next opened";
    }
    if (m_damageListener && !std::exchange(m_damageTold, true))
        m_damageListener(m_lastErrorInSchema);
}

bool QEVSQLiteDatabase::noteFailure(const std::exception& e, const char* sql)
{
    noteDamage(errorCodeOf(e), e.what());
    std::string& logged = m_loggedFailures[sql];
    if (logged == e.what()) {
        ++m_unloggedRepeats;
        return false;
    }
    logged = e.what();
    return true;
}

void QEVSQLiteDatabase::noteWriteThrough(const char* sql)
{
    if (m_loggedFailures.erase(sql) == 0)
        return;
    qCInfo(lcFalen) << "store: runs again:" << sql;
    if (m_loggedFailures.empty() && m_unloggedRepeats > 0) {
        qCInfo(lcFalen) << "store:" << m_unloggedRepeats
                        << "failures like those above were not logged";
        m_unloggedRepeats = 0;
    }
}

bool QEVSQLiteDatabase::execute(const char* sql)
{
    if (m_depth > 0 && m_failed)
        return false;
    try {
        m_db->exec(sql);
        if (!m_loggedFailures.empty())
            noteWriteThrough(sql);
        return true;
    } catch (const std::exception& e) {
        if (noteFailure(e, sql))
            qCWarning(lcFalen) << "store:" << e.what() << "in" << sql;
        if (m_depth > 0)
            m_failed = true;
        return false;
    }
}

void QEVSQLiteDatabase::setBusyTimeout(int ms)
{
    m_busyMs = std::max(0, ms);
}

QEVSQLiteDatabase::ValueStart QEVSQLiteDatabase::readStart(const char* table, const char* column,
                                                           qint64 rowId, qsizetype maxBytes)
{
    using Kind = ValueStart::Kind;
    // Only the pages that hold the start are read: a row's text of megabytes lies in a chain of
    // overflow pages, and a column read would go through all of them.
    sqlite3* handle = m_db->getHandle();
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(handle, "main", table, column, rowId, 0, &blob);
    // NULL or a number in the column, or the row is gone: a plain error, nothing unread.
    if (rc == SQLITE_ERROR) {
        sqlite3_blob_close(blob);
        return {Kind::None, {}};
    }
    QByteArray out;
    if (rc == SQLITE_OK) {
        const qsizetype whole = sqlite3_blob_bytes(blob);
        const int bytes = int(maxBytes < 0 ? whole : qMin(whole, maxBytes));
        out.resize(bytes);
        rc = bytes > 0 ? sqlite3_blob_read(blob, out.data(), bytes, 0) : SQLITE_OK;
    }
    // The open's message, when it failed, is the connection's last until this close.
    const QByteArray message = sqlite3_errmsg(handle);
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) {
        // Every read that reaches the same pages fails alike: said once.
        if (!std::exchange(m_unreadableLogged, true))
            qCWarning(lcFalen) << "store: cannot read the start of a row's" << column << rc
                               << message.constData() << "(later ones are not logged)";
        noteDamage(rc & 0xff, message.constData());
        return {Kind::Unreadable, {}};
    }
    return {Kind::Bytes, out};
}

void QEVSQLiteDatabase::releaseMemory()
{
    sqlite3_db_release_memory(m_db->getHandle());
    releaseMappedPages();
}

void QEVSQLiteDatabase::releaseMappedPages()
{
    qint64 limit = 0;
    select("PRAGMA mmap_size", [&limit](const Row& r) { limit = r.int64(0); });
    if (limit <= 0)
        return;
    // Any other limit ends the present map; the old one maps the file afresh when next read.
    execute("PRAGMA mmap_size=0");
    execute(QByteArray("PRAGMA mmap_size=" + QByteArray::number(limit)).constData());
}

SQLite::Statement* QEVSQLiteDatabase::prepare(const char* sql)
{
    // Inside a transaction that already failed nothing runs: it is rolled back as a whole.
    if (m_depth > 0 && m_failed)
        return nullptr;
    std::string key(sql);
    auto it = m_statements.find(key);
    if (it != m_statements.end())
        return it->second.get();
    for (int attempt = 0;; ++attempt) {
        try {
            auto statement = std::make_unique<SQLite::Statement>(*m_db, key);
            SQLite::Statement* raw = statement.get();
            m_statements.emplace(std::move(key), std::move(statement));
            return raw;
        } catch (const std::exception& e) {
            // The connection prepares against its own copy of the schema, which it brings up to
            // date only when a statement reads the file: what another program changed since (an
            // index over a function this build lacks, now dropped) would fail every later try.
            // One read, and the statement is prepared once more.
            if (attempt == 0) {
                sqlite3_exec(m_db->getHandle(), "SELECT 1 FROM sqlite_master LIMIT 1", nullptr,
                             nullptr, nullptr);
                continue;
            }
            if (noteFailure(e, sql))
                qCWarning(lcFalen) << "store: cannot prepare:" << e.what() << "in" << sql;
            if (m_depth > 0)
                m_failed = true;
            return nullptr;
        }
    }
}

void QEVSQLiteDatabase::finish(SQLite::Statement& s)
{
    s.tryReset();
    try {
        s.clearBindings();
    } catch (const std::exception&) {
    }
}

void QEVSQLiteDatabase::fail(SQLite::Statement& s, const std::exception& e)
{
    if (noteFailure(e, s.getQuery().c_str()))
        qCWarning(lcFalen) << "store:" << e.what() << "in" << s.getQuery().c_str();
    finish(s);
    if (m_depth > 0)
        m_failed = true;
}

void QEVSQLiteDatabase::bindOne(SQLite::Statement& s, Texts& texts, int i, const QString& v)
{
    if (v.isNull()) {
        s.bind(i);
        return;
    }
    QByteArray utf8 = v.toUtf8();
    if (utf8.contains('\0')) {
        // The no-copy text binding stops at a NUL; such a text is bound with its length.
        s.bind(i, utf8.toStdString());
        return;
    }
    texts.push_back(std::move(utf8));
    s.bindNoCopy(i, texts.back().constData());
}

void QEVSQLiteDatabase::bindOne(SQLite::Statement& s, Texts&, int i, const QDateTime& v)
{
    if (!v.isValid())
        s.bind(i);
    else
        s.bind(i, double(v.toMSecsSinceEpoch()) / 1000.0);
}

void QEVSQLiteDatabase::bindOne(SQLite::Statement& s, Texts& texts, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        s.bind(i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        s.bind(i, int32_t(v.toBool() ? 1 : 0));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        s.bind(i, int64_t(v.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        s.bind(i, v.toDouble());
        break;
    case QMetaType::QDateTime:
        bindOne(s, texts, i, v.toDateTime());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        s.bind(i, bytes.constData(), int(bytes.size()));
        break;
    }
    default:
        bindOne(s, texts, i, v.toString());
        break;
    }
}

bool QEVSQLiteDatabase::begin(bool forWriting)
{
    if (m_depth == 0) {
        m_failed = false;
        try {
            const char* begin = forWriting ? "BEGIN IMMEDIATE" : "BEGIN";
            m_db->exec(begin);
            if (!m_loggedFailures.empty())
                noteWriteThrough(begin);
            if (forWriting) {
                m_holdsWriteLock = true;
                ++g_writeLockHolders;
            }
        } catch (const std::exception& e) {
            // Counted all the same: the statements inside are skipped and end() cleans up.
            if (noteFailure(e, forWriting ? "BEGIN IMMEDIATE" : "BEGIN"))
                qCWarning(lcFalen) << "store: cannot begin a transaction:" << e.what();
            m_failed = true;
        }
    }
    ++m_depth;
    return !m_failed;
}

bool QEVSQLiteDatabase::end(bool ok)
{
    if (m_depth == 0)
        return false;
    if (!ok)
        m_failed = true;
    if (--m_depth > 0)
        return ok && !m_failed;
    const struct WriteLockRelease {
        QEVSQLiteDatabase* db;
        ~WriteLockRelease()
        {
            if (std::exchange(db->m_holdsWriteLock, false))
                --g_writeLockHolders;
        }
    } release{this};
    if (m_failed) {
        m_db->tryExec("ROLLBACK");
        // Its failed statement was logged (once: a write tried again fails the same way).
        qCDebug(lcFalen) << "store: batch rolled back in" << m_path;
        m_failed = false;
        return false;
    }
    if (!execute("COMMIT")) {
        m_db->tryExec("ROLLBACK");
        return false;
    }
    if (!m_loggedFailures.empty())
        noteWriteThrough("COMMIT");
    return true;
}

QStringList QEVSQLiteDatabase::cachedStatements() const
{
    QStringList out;
    for (const auto& [sql, statement] : m_statements)
        out << QString::fromStdString(sql);
    out.sort();
    return out;
}

QStringList QEVSQLiteDatabase::queryPlan(const QString& sql)
{
    QStringList out;
    try {
        SQLite::Statement plan(*m_db, "EXPLAIN QUERY PLAN " + sql.toStdString());
        while (plan.executeStep())
            out << QString::fromUtf8(plan.getColumn(3).getText());
    } catch (const std::exception& e) {
        out << QStringLiteral("ERROR ") + QString::fromUtf8(e.what());
    }
    return out;
}

void QEVSQLiteDatabase::clearStatementCache()
{
    m_statements.clear();
}
