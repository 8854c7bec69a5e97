/*
 * Tries the candidate paths in order and stops at the first library that yields every requested
 * symbol. Each failure adds a reason, and the reasons are reported only when no candidate is left.
 */
#include "ui/QEVLibraryModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <vector>

bool QEVLibraryModule::load(const QString& fileName, const QString& builtPath,
                            std::initializer_list<Entry> entries, QString* error)
{
    QStringList candidates;
    // applicationDirPath needs an application object; before one exists only the built path is
    // tried.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    candidates << builtPath;
    candidates.removeDuplicates();
    QStringList reasons;
    for (const QString& path : std::as_const(candidates)) {
        // An absent file adds no reason, so the list stays empty only if no candidate exists.
        if (!QFileInfo::exists(path))
            continue;
        // Destroying a QLibrary does not unload the library, so the resolved addresses outlive
        // this local object.
        QLibrary library(path);
        if (!library.load()) {
            reasons << library.errorString();
            continue;
        }
        std::vector<QFunctionPointer> found;
        for (const Entry& entry : entries) {
            if (QFunctionPointer f = library.resolve(entry.name))
                found.push_back(f);
            else
                break;
        }
        if (found.size() == entries.size()) {
            size_t i = 0;
            for (const Entry& entry : entries)
                *entry.address = found[i++];
            return true;
        }
        reasons << QStringLiteral("%1 lacks its entry points").arg(path);
    }
    if (reasons.isEmpty())
        reasons << QStringLiteral("%1 not found").arg(fileName);
    if (error)
        *error = reasons.join(QStringLiteral("; "));
    return false;
}
