#pragma once

#include "store/QEVSQLiteDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <memory>

namespace falen::test {

//! A plain sqlite3 of another process holding a store file until release() or its end, as a
//! backup tool or a curious parent would.
class OutsideStoreLock {
public:
    enum Hold {
        //! The write lock (BEGIN IMMEDIATE): other connections may read the file, none write it.
        Writes,
        //! The whole file for itself (exclusive locking mode, a transaction begun): no other
        //! connection may read or write it.
        Everything,
    };

    explicit OutsideStoreLock(const QString& path, Hold hold = Writes)
    {
        m_shell.start(QStringLiteral("sqlite3"), {path});
        if (!m_shell.waitForStarted(5000))
            return;
        // A connection of the client may be reading the file this moment: the shell waits for
        // it instead of giving up on its first try.
        m_shell.write(".timeout 10000\n");
        m_shell.write(hold == Writes ? "BEGIN IMMEDIATE;\n"
                                     : "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\n");
        m_shell.write("SELECT count(*) FROM sqlite_master;\n");
        // Held once the shell answered the query behind its BEGIN (until then a lock the probe
        // meets may be the client's own transaction, which the shell still waits for) and a
        // connection of this process can no longer do what the hold keeps from it (benchmarks
        // use it too, without the test library's waits).
        QByteArray answered;
        const auto held = [&] {
            answered += m_shell.readAllStandardOutput();
            if (!answered.contains('\n'))
                return false;
            const std::unique_ptr<QEVSQLiteDatabase> probe = QEVSQLiteDatabase::open(path, 0);
            if (!probe)
                return hold == Everything;
            if (hold == Everything)
                return !probe->execute("select count(*) from sqlite_master");
            const bool free = probe->execute("BEGIN IMMEDIATE");
            if (free)
                probe->execute("ROLLBACK");
            return !free;
        };
        QElapsedTimer waited;
        waited.start();
        while (!(m_held = held()) && waited.elapsed() < 15000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    ~OutsideStoreLock() { release(); }
    OutsideStoreLock(const OutsideStoreLock&) = delete;
    OutsideStoreLock& operator=(const OutsideStoreLock&) = delete;

    bool isHolding() const { return m_held; }
    void release()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.write("ROLLBACK;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(5000))
            m_shell.kill();
        m_shell.waitForFinished(5000);
    }

private:
    QProcess m_shell;
    bool m_held = false;
};

} // namespace falen::test
