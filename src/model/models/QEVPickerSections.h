#pragma once

#include "entity/QEVContactUser.h"
#include "model/models/QEVContactSections.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

//! The first section build of the recipient pickers, off the main thread: the main thread takes
//! a snapshot of the contacts (their shared entries and plain copies of what the filing reads),
//! a pool thread files the copies, and the sections come back on the main thread while the
//! receiver lives. The worker never reads a shared entry's fields.
class QEVPickerSections {
public:
    //! Plain copies taken on the main thread; entry i of each list belongs to contact i.
    struct Snapshot {
        QList<QEVContactUserPtr> contacts;
        QStringList sortKeys;
        //! The fixed section of each contact (an index into the fixed sections), or -1.
        QList<int> fixedSections;
    };
    using FixedSectionOf = std::function<int(const QEVContactUser&)>;
    using Done = std::function<void(QList<QEVContactSection>)>;

    //! Main thread. Without `fixedSectionOf` every contact files under its letter.
    static Snapshot snapshotOf(const QList<QEVContactUserPtr>& contacts,
                               const FixedSectionOf& fixedSectionOf = {});
    //! The fixed sections first (in their order, keeping the contacts' order, also when empty),
    //! then one section per letter key present; reads only the snapshot's copies.
    static QList<QEVContactSection> build(const Snapshot& snapshot,
                                          QList<QEVContactSection> fixed, QChar catchAll);
    //! Runs build() on the global thread pool and hands the result to `done` on the main thread,
    //! unless `receiver` is gone by then.
    static void buildInBackground(Snapshot snapshot, QList<QEVContactSection> fixed,
                                  QChar catchAll, QObject* receiver, Done done);
};
