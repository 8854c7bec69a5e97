#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

//! An account's journal beside its store ("<Users>/<userId>.journal"): what the parent sent or
//! marked while the store could not take it, kept until the store and the server have it. No
//! other program opens the file, so a write never waits for anyone's lock; each entry is synced
//! before append() returns. Entries carry a key: the store keeps the key of what it took from
//! here, so a replay after a crash at any point takes each entry once. A crash while an entry is
//! written leaves a torn last record, which reading drops.
class QEVStoreJournal {
public:
    struct Entry {
        //! Unique among the file's entries (newKey()).
        QByteArray key;
        //! What the entry holds; the journal does not look at it.
        quint8 kind = 0;
        QByteArray body;
    };

    //! The journal of an account: "<Users>/<userId>.journal".
    static QString pathFor(qint64 userId);
    //! A key no entry had before.
    static QByteArray newKey();

    explicit QEVStoreJournal(QString path);

    //! The entries not retired yet, in the order they were appended. A torn or damaged record and
    //! everything after it are cut from the file; retired entries are left out of it once read.
    QList<Entry> read();
    //! Appends the entry and syncs it to the disk; false when it could not be written or synced
    //! (a full disk), and the file is as before.
    bool append(const Entry& entry);
    //! The system's error number of the last write that failed (ENOSPC for a full disk, EISDIR
    //! for a folder where the file belongs); 0 once one went through.
    int lastError() const { return m_lastError; }
    //! The entry is in the store and with the server: it is not read again. Not synced: a retired
    //! entry read again after a crash finds its key in the store. The file goes with its last
    //! entry.
    void retire(const QByteArray& key);
    //! Entries appended and not retired.
    qsizetype liveCount() const { return m_live.size(); }
    QString path() const { return m_path; }

private:
    //! Appends one framed record; synced when `sync`.
    bool write(const QByteArray& record, bool sync);
    //! Writes the live entries into a new file that takes the place of the old one.
    bool rewrite(const QList<Entry>& entries);

    QString m_path;
    //! Keys of the entries not retired.
    QList<QByteArray> m_live;
    int m_lastError = 0;
};
