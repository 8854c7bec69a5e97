// What the store makes of damage: at the opening of a user database, whether its pages or only
// its schema cannot be read; while it is open, the parent told once of damage a statement meets.
#include "store/QEVSQLiteHandler.h"

#include "foundation/QEVLog.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVStoreWatch.h"

#include <QCoreApplication>

#include <sqlite3.h>

QEVSQLiteHandler::Failure QEVSQLiteHandler::openingFailed(const QString& path, int code)
{
    m_openFailure = failureOf(code);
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
