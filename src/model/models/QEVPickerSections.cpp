/*
 * Splits contacts into the caller's fixed sections and letter sections, with the filing done on a
 * pool thread. snapshotOf copies each contact's sort key and fixed section into lists that share
 * one index. build files from those copies, and buildInBackground posts its result back through
 * the application object's event queue.
 */
#include "model/models/QEVPickerSections.h"

#include <QCoreApplication>
#include <QThreadPool>

QEVPickerSections::Snapshot QEVPickerSections::snapshotOf(const QList<QEVContactUserPtr>& contacts,
                                                          const FixedSectionOf& fixedSectionOf)
{
    Snapshot snapshot;
    snapshot.contacts = contacts;
    snapshot.sortKeys.reserve(contacts.size());
    snapshot.fixedSections.reserve(contacts.size());
    // A null contact still gets an entry, an empty key and -1, which keeps the three lists
    // aligned.
    for (const QEVContactUserPtr& contact : contacts) {
        snapshot.sortKeys.append(contact ? contact->pinyinName : QString());
        snapshot.fixedSections.append(contact && fixedSectionOf ? fixedSectionOf(*contact) : -1);
    }
    return snapshot;
}

QList<QEVContactSection> QEVPickerSections::build(const Snapshot& snapshot,
                                                  QList<QEVContactSection> fixed, QChar catchAll)
{
    QList<const QString*> letterKeys;
    QList<int> lettered;
    for (int i = 0; i < snapshot.contacts.size(); ++i) {
        // With two fixed sections, 0 and 1 file there; -1, 2 or a missing entry falls through to
        // the letters.
        const int section = snapshot.fixedSections.value(i, -1);
        if (section >= 0 && section < fixed.size()) {
            fixed[section].items.append(snapshot.contacts.at(i));
        } else {
            lettered.append(i);
            letterKeys.append(&snapshot.sortKeys.at(i));
        }
    }
    const QEVContactSections::Filing filing = QEVContactSections::file(letterKeys, catchAll);
    // Filing indexes count lettered contacts only: when contacts 0 and 2 are fixed, `lettered` is
    // {1, 3} and filing index 1 means contact 3.
    QEVContactSections::appendLetterSections(
        fixed, filing, [&](int i) { return snapshot.contacts.at(lettered.at(i)); });
    return fixed;
}

void QEVPickerSections::buildInBackground(Snapshot snapshot, QList<QEVContactSection> fixed,
                                          QChar catchAll, QObject* receiver, Done done)
{
    // The guard is made here, on the main thread, and read there only.
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([snapshot = std::move(snapshot),
                                          fixed = std::move(fixed), catchAll, guard,
                                          done = std::move(done)]() mutable {
        QList<QEVContactSection> sections = build(snapshot, std::move(fixed), catchAll);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), sections = std::move(sections)]() mutable {
                if (guard)
                    done(std::move(sections));
            },
            Qt::QueuedConnection);
    });
}
