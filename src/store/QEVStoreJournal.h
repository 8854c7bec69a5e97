#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

//! An account's journal ("<Journal>/<userId>.journal", beside the stores' "Users" folder): what
//! the parent sent or marked while the store could not take it, kept until the store and the
//! server have it. No other program opens the file, so a write never waits for anyone's lock;
//! each entry is synced before append() returns. Entries carry a key: the store keeps the key of
//! what it took from here, so a replay after a crash at any point takes each entry once. A crash
//! while an entry is written leaves a torn last record, which reading drops; a record damaged in
//! the middle costs only itself, and the file is copied aside before it is rewritten without it.
class QEVStoreJournal {
public:
    struct Entry {
        //! Unique among the file's entries (newKey()).
        QByteArray key;
        //! What the entry holds; the journal does not look at it.
        quint8 kind = 0;
        QByteArray body;
    };

    //! The journal of an account: "<Journal>/<userId>.journal".
    static QString pathFor(qint64 userId);
    //! Journals an earlier build kept in the "Users" folder go where clearing that folder (a new
    //! version's first start) does not reach; where one is there already, it takes their records
    //! after its own.
    static void bringOverOlder();
    //! A key no entry had before.
    static QByteArray newKey();

    explicit QEVStoreJournal(QString path);

    //! The entries not retired yet, in the order they were appended. A torn last record is cut
    //! from the file. A damaged record whose length is plausible (or one without a key) is
    //! skipped and what follows is read; one whose length is not ends the reading. Either way the
    //! file is first copied aside whole (damagedCopy()). Records of a kind this build does not
    //! know are kept as they are; retired entries are left out of the file once read.
    QList<Entry> read();
    //! Records the last read() skipped as damaged: something written here that cannot be read
    //! back (a torn last record, which was never confirmed to its writer, is not counted).
    int damagedCount() const { return m_damaged; }
    //! Where the last read() copied a damaged file before rewriting it; empty when it did not.
    QString damagedCopy() const { return m_damagedCopy; }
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
    //! Writes the live entries (and the records of kinds this build does not know) into a new
    //! file that takes the place of the old one.
    bool rewrite(const QList<Entry>& entries);
    //! Copies the file as it is to a free name beside it; false when it could not.
    bool copyAside();

    QString m_path;
    //! Keys of the entries not retired.
    QList<QByteArray> m_live;
    //! Whole records of kinds this build does not know, as read: written back on a rewrite.
    QList<QByteArray> m_foreign;
    int m_damaged = 0;
    QString m_damagedCopy;
    int m_lastError = 0;
};
