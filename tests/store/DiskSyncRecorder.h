#pragma once

#include <QByteArray>

namespace falen::test {

//! Watches what SQLite puts on the disk: while it lives, every new SQLite connection of the
//! process goes through a file layer over the system's own that notes each write to a write-ahead
//! log and each sync of one. A text that carries a marker ("#M<digits>#") is on disk once a sync
//! of the log that began after the first write holding the marker has returned: after a power
//! cut the log would still hold it. Connections opened before it keep their own layer; one
//! recorder at a time.
class DiskSyncRecorder {
public:
    DiskSyncRecorder();
    ~DiskSyncRecorder();
    DiskSyncRecorder(const DiskSyncRecorder&) = delete;
    DiskSyncRecorder& operator=(const DiskSyncRecorder&) = delete;

    //! The marker of a number, to begin a text with.
    static QByteArray marker(qint64 number);
    //! A write to a log has held the marker of this number.
    bool written(qint64 number) const;
    //! Written, and a sync of the log that began after that write has returned since.
    bool onDisk(qint64 number) const;
    //! Syncs of a log that have returned so far.
    int logSyncs() const;
    //! While held, a sync of a log that a thread other than the recorder's asks for waits.
    void holdSyncs(bool hold);
};

} // namespace falen::test
