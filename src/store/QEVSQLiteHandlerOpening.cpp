// The opening of a user database and the health of its file: a file whose pages are damaged is set
// aside and made anew, one whose schema only this version cannot read is left as it is, and
// damage a statement meets while it is open is told once.
#include "store/QEVSQLiteHandler.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVStoreWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <sqlite3.h>

QString QEVSQLiteHandler::userDatabasePath(qint64 userId)
{
    return QEVEnvironment::usersDirectory() + QStringLiteral("/%1.sqlite").arg(userId);
}

bool QEVSQLiteHandler::setUserDBWithUserId(qint64 userId)
{
    releaseUserDB();
    // What the store's thread still does for the previous database (a write of megabytes, a
    // sync) ends, and its connection closes, before the next database opens.
    if (m_syncQueue && !m_syncQueue->waitForDone(kOpenWaitMs)) {
        qCWarning(lcFalen) << "store: the previous database is still being written; not opened";
        return false;
    }
    ++m_userDBGeneration;
    m_setAsideFile.clear();
    std::optional<Failure> failure = openUserDB(userId);
    if (failure == Failure::Damaged) {
        // Nothing of it can be read, nor trusted: what it held is on the service, and comes
        // again as after a reset. The file stays beside the new one for whoever wants to look.
        const QString path = userDatabasePath(userId);
        const QString aside = setAside(path, userId);
        if (aside.isEmpty()) {
            m_openFailure = Failure::CannotWrite;
            m_openFailureCode = SQLITE_CANTOPEN;
            m_openFailureMessage.clear();
            return false;
        }
        qCWarning(lcFalen) << "store: the user database is damaged; moved to" << aside
                           << "and made anew";
        m_setAsideFile = aside;
        failure = openUserDB(userId);
        if (failure == Failure::Damaged)
            m_openFailure = Failure::CannotWrite;
        QEVStoreWatch::instance()->storeMadeAnew();
    }
    if (failure == Failure::UnreadableSchema)
        QEVStoreWatch::instance()->storeUnreadable();
    if (failure)
        return false;
    QEVStoreWatch::instance()->storeOpened();
    listenForDamage();
    // Files made before conversation ids were kept from reuse have a plain row id.
    m_topicIdsAutoIncrement = false;
    m_db->select("select sql from sqlite_master where type = 'table' and name = 'topic_table'",
                 [&](const QEVSQLiteDatabase::Row& row) {
                     m_topicIdsAutoIncrement =
                         row.text(0).contains(QLatin1String("autoincrement"), Qt::CaseInsensitive);
                 });
    return true;
}

std::optional<QEVSQLiteHandler::Failure> QEVSQLiteHandler::openUserDB(qint64 userId)
{
    const QString path = userDatabasePath(userId);
    // Tried again every moment while the login waits for it: a file whose schema could not be
    // read is read again only once something wrote to it.
    if (m_unreadableFile && *m_unreadableFile == QEVStorePageCheck::FileState::of(path)) {
        m_openFailure = Failure::UnreadableSchema;
        m_openFailureCode = SQLITE_CORRUPT;
        return m_openFailure;
    }
    m_unreadableFile.reset();
    // Another program holding the file makes the opening fail at once; its owner tries again
    // later.
    m_db = QEVSQLiteDatabase::open(path);
    if (!m_db)
        return openingFailed(path, QEVSQLiteDatabase::lastOpenErrorCode(),
                             QEVSQLiteDatabase::lastOpenErrorMessage());
    m_userId = userId;
    if (!createTables() || !createIndexes()) {
        qCWarning(lcFalen) << "store: the schema of the user database could not be made";
        const int code = m_db->lastErrorCode();
        const QString message = m_db->lastErrorMessage();
        m_db->keepLogAtClose();
        m_db.reset();
        m_userId = 0;
        return openingFailed(path, code, message);
    }
    // A file a statement found damaged before is checked whole once (a large school's takes a
    // second, too long for every start).
    const QString mark = QEVSQLiteDatabase::checkMarkOf(m_db->path());
    if (QFile::exists(mark)) {
        QString verdict;
        const bool ran = m_db->select(
            "PRAGMA quick_check(1)", [&](const QEVSQLiteDatabase::Row& r) { verdict = r.text(0); });
        if (ran || failureOf(m_db->lastErrorCode()) == Failure::Damaged) {
            if (verdict != QLatin1String("ok")) {
                qCWarning(lcFalen) << "store: the user database fails its integrity check";
                m_db.reset();
                m_userId = 0;
                m_openFailure = Failure::Damaged;
                m_openFailureCode = SQLITE_CORRUPT;
                m_openFailureMessage = verdict;
                return m_openFailure;
            }
            QFile::remove(mark);
        }
    }
    m_openFailure = Failure::None;
    m_openFailureCode = 0;
    m_openFailureMessage.clear();
    return std::nullopt;
}

void QEVSQLiteHandler::releaseUserDB()
{
    const bool wasOpen = m_db != nullptr;
    m_db.reset();
    m_userId = 0;
    ++m_userDBGeneration;
    forgetDiskWaits();
    if (wasOpen)
        closeThreadConnection();
}

QEVSQLiteHandler::Failure QEVSQLiteHandler::failureOf(int sqliteCode)
{
    switch (sqliteCode & 0xff) {
    case SQLITE_OK:
        return Failure::None;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Failure::Damaged;
    case SQLITE_FULL:
        return Failure::NoSpace;
    default:
        return Failure::CannotWrite;
    }
}

QEVSQLiteHandler::Failure QEVSQLiteHandler::lastFailure() const
{
    if (!m_db)
        return m_openFailure;
    if (m_db->lastErrorInSchema())
        return Failure::UnreadableSchema;
    return failureOf(m_db->lastErrorCode());
}

int QEVSQLiteHandler::lastFailureCode() const
{
    return m_db ? m_db->lastErrorCode() : m_openFailureCode;
}

QString QEVSQLiteHandler::lastFailureMessage() const
{
    return m_db ? m_db->lastErrorMessage() : m_openFailureMessage;
}

QEVSQLiteHandler::Failure QEVSQLiteHandler::openingFailed(const QString& path, int code,
                                                          const QString& message)
{
    m_openFailure = failureOf(code);
    m_openFailureCode = code;
    m_openFailureMessage = message;
    // SQLite says the same of a page that does not hold together and of a schema row it cannot
    // parse: the pages tell which. A file that is not a database at all is damage already.
    if ((code & 0xff) != SQLITE_CORRUPT)
        return m_openFailure;
    switch (QEVStorePageCheck::check(path)) {
    case QEVStorePageCheck::Verdict::Damaged:
        m_openFailure = Failure::Damaged;
        break;
    case QEVStorePageCheck::Verdict::Sound:
        qCWarning(lcFalen) << "store: the schema of" << path
                           << "cannot be read by this version; the file is left as it is";
        m_openFailure = Failure::UnreadableSchema;
        m_unreadableFile = QEVStorePageCheck::FileState::of(path);
        break;
    case QEVStorePageCheck::Verdict::Unknown:
        // Nothing is set aside on a guess.
        m_openFailure = Failure::CannotWrite;
        break;
    }
    return m_openFailure;
}

void QEVSQLiteHandler::listenForDamage()
{
    const quint64 generation = m_userDBGeneration;
    m_db->setDamageListener([generation](bool inSchema) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Told after the statement that met it has returned, and only while the same database
        // is open.
        QMetaObject::invokeMethod(
            app,
            [generation, inSchema] {
                const QEVSQLiteHandler& store = handler();
                if (store.m_db && store.m_userDBGeneration == generation)
                    QEVStoreWatch::instance()->damageMet(inSchema);
            },
            Qt::QueuedConnection);
    });
}

QString QEVSQLiteHandler::setAside(const QString& path, qint64 userId)
{
    const QFileInfo file(path);
    const QString stamp =
        QEVClock::now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int n = 0; n < 100; ++n) {
        const QString name = n == 0 ? QStringLiteral("%1-damaged-%2.sqlite").arg(userId).arg(stamp)
                                    : QStringLiteral("%1-damaged-%2-%3.sqlite")
                                          .arg(userId)
                                          .arg(stamp)
                                          .arg(n);
        aside = file.dir().filePath(name);
        if (!QFile::exists(aside))
            break;
    }
    if (!QFile::rename(path, aside)) {
        qCWarning(lcFalen) << "store: the damaged user database cannot be moved aside";
        return {};
    }
    // Its log belongs to it: left in place it would be taken for the new file's.
    for (const char* side : {"-wal", "-journal"}) {
        if (QFile::exists(path + QLatin1String(side)))
            QFile::rename(path + QLatin1String(side), aside + QLatin1String(side));
    }
    QFile::remove(path + QLatin1String("-shm"));
    QFile::remove(QEVSQLiteDatabase::checkMarkOf(path));
    return aside;
}
