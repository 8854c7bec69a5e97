#include "store/QEVStorePageCheck.h"

#include "foundation/QEVLog.h"
#include "store/QEVSQLiteDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>

namespace {

using Verdict = QEVStorePageCheck::Verdict;

Verdict verdictOfFailure(const SQLite::Exception& e)
{
    const int code = e.getErrorCode() & 0xff;
    qCWarning(lcFalen) << "store: the page check ends with" << e.what();
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Verdict::Damaged : Verdict::Unknown;
}

// The pages of every tree the schema table names, also those of rows the schema could not take
// (the page-level statistics read the schema table's rows themselves); nothing when this SQLite
// has no such statistics.
std::optional<QSet<qint64>> pagesOfNamedTrees(SQLite::Database& db)
{
    QSet<qint64> pages;
    try {
        SQLite::Statement each(db, "select pageno from dbstat");
        while (each.executeStep())
            pages.insert(each.getColumn(0).getInt64());
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_CORRUPT)
            throw;
        return std::nullopt;
    }
    return pages;
}

// What SQLite's quick check finds wrong, a line each; none when every page holds together.
QStringList quickCheckFindings(SQLite::Database& db)
{
    QStringList findings;
    SQLite::Statement quickCheck(db, "PRAGMA quick_check");
    while (quickCheck.executeStep()) {
        const QString row = QString::fromUtf8(quickCheck.getColumn(0).getText());
        for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("*** in database")))
                findings << line;
        }
    }
    return findings;
}

// Whether every finding is a page used by nothing the connection knows that belongs to a tree
// the schema table names all the same: the tree of a row whose schema did not parse.
bool onlyUnparsedTrees(SQLite::Database& db, const QStringList& findings)
{
    static const QRegularExpression unused(QStringLiteral("^Page (\\d+) is never used$"));
    QList<qint64> unusedPages;
    for (const QString& line : findings) {
        const QRegularExpressionMatch match = unused.match(line);
        if (!match.hasMatch()) {
            qCWarning(lcFalen) << "store: the page check finds" << line;
            return false;
        }
        unusedPages << match.captured(1).toLongLong();
    }
    // Without the statistics the pages cannot be told apart: nothing is called damage on a guess.
    const std::optional<QSet<qint64>> named = pagesOfNamedTrees(db);
    for (const qint64 page : unusedPages) {
        if (named && !named->contains(page)) {
            qCWarning(lcFalen) << "store: the page check finds page" << page << "used by nothing";
            return false;
        }
    }
    return true;
}

} // namespace

Verdict QEVStorePageCheck::check(const QString& path)
{
    try {
        // Read-only: a connection that may write copies the log back into the file as it
        // closes, and the file of a newer build is to be left exactly as it is.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(QEVSQLiteDatabase::kBusyMs);
        // Whatever the schema holds that does not parse is left out instead of failing every
        // statement.
        db.exec("PRAGMA writable_schema=ON");
        // The first statement that reads the schema may fail on what does not parse; the ones
        // after it run on what did.
        db.tryExec("select count(*) from sqlite_master");
        const QStringList findings = quickCheckFindings(db);
        return findings.isEmpty() || onlyUnparsedTrees(db, findings) ? Verdict::Sound
                                                                     : Verdict::Damaged;
    } catch (const SQLite::Exception& e) {
        return verdictOfFailure(e);
    }
}

QEVStorePageCheck::FileState QEVStorePageCheck::FileState::of(const QString& path)
{
    FileState out;
    out.path = path;
    const auto read = [](const QString& file, qint64& inode, qint64& size, qint64& changedNs) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return;
        inode = qint64(st.st_ino);
        size = qint64(st.st_size);
        changedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    };
    read(path, out.inode, out.size, out.changedNs);
    read(path + QStringLiteral("-wal"), out.logInode, out.logSize, out.logChangedNs);
    return out;
}
