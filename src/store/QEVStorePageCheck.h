#pragma once

#include <QString>
#include <QtGlobal>

//! Tells damage to a store file's pages from a schema this build cannot read. SQLite reports both
//! as SQLITE_CORRUPT: a page that does not hold together, and a row of the schema it cannot parse
//! (a table of a newer build or a newer SQLite, an index another program added). Only the first
//! is worth setting the file aside for; in the second every row is still there for whoever can
//! read it.
class QEVStorePageCheck {
public:
    enum class Verdict : quint8 {
        //! Every page holds together: what SQLite could not read is the schema.
        Sound,
        //! SQLite's check finds damage, or cannot read the file at all.
        Damaged,
        //! The check could not run (another program holds the file, a failing disk).
        Unknown,
    };

    //! Runs SQLite's quick check over the whole file at `path`, which must exist, on a read-only
    //! connection of its own that takes the schema rows it can parse and reads on past the
    //! others; the file and its log stay as they are. The pages of objects it could not parse,
    //! which the check finds used by nothing it knows, count as used when the schema table names
    //! their tree. Reads the whole file: a second for a large school's store.
    static Verdict check(const QString& path);

    //! What a file and its log are now (which file, its size, when it last changed, to the
    //! nanosecond), to tell whether anything wrote to them since; -1 for one that is missing.
    struct FileState {
        QString path;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 changedNs = -1;
        qint64 logInode = -1;
        qint64 logSize = -1;
        qint64 logChangedNs = -1;

        static FileState of(const QString& path);
        bool operator==(const FileState&) const = default;
    };
};
