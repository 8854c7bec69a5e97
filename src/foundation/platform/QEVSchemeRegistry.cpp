/*
 * Resolves a URL scheme to the id of a desktop entry by parsing key files on disk.
 * handlerForScheme turns the scheme into a type, parses every list mimeAppsLists names, and looks
 * for a default and then for an added association, accepting an id only if installedEntryPath
 * finds a runnable entry for it. When both groups give nothing, entryDeclaringType walks the
 * application folders themselves. The order within m_folders, the only state, is the precedence at
 * each step.
 */
#include "foundation/platform/QEVSchemeRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace {

// Desktop files are small; a larger one is no desktop file.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
// Ids with more dashes are looked up only as they are written.
constexpr int kMaxDashesTried = 6;

const QString kDesktopEntry = QStringLiteral("Desktop Entry");

// The groups of a key file (a desktop entry or a mimeapps.list): group, key, raw value. Of keys
// written twice the first counts.
using Group = QHash<QString, QString>;
using Groups = QHash<QString, Group>;

// A missing, oversized or unreadable file gives no groups, so callers handle it just like an empty
// one.
Groups readKeyFile(const QString& path)
{
    Groups groups;
    QFile file(path);
    if (file.size() > kMaxFileBytes || !file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // The split is at the first "=", so "Exec=app --url=%u" gives the key "Exec" and the value
        // "app --url=%u". Lines before the first group header, without "=" or with nothing before
        // it are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (group.isEmpty() || equals <= 0)
            continue;
        // A group header that appears twice goes on filling the same group, so the first spelling
        // of a key wins across both parts.
        Group& entries = groups[group];
        const QString key = line.left(equals).trimmed();
        if (!entries.contains(key))
            entries.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// A list value: items separated by ";", where "\;" is a semicolon of an item.
QStringList listValue(const QString& value)
{
    QStringList items;
    QString current;
    // For example, "a.desktop;b\;c.desktop;" gives "a.desktop" and "b;c.desktop". A backslash
    // before anything but a semicolon is kept as it stands.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()
            && value.at(i + 1) == QLatin1Char(';')) {
            current += QLatin1Char(';');
            ++i;
        } else if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                items << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The last item needs no closing semicolon.
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

// The ids a mimeapps.list group gives for `type` (types are not case-sensitive).
QStringList idsForType(const Group& group, const QString& type)
{
    // Keys keep the case they were written in, so the group is walked instead of looked up. `type`
    // must already be in lower case, as handlerForScheme makes it.
    for (auto it = group.cbegin(); it != group.cend(); ++it) {
        if (it.key().toLower() == type)
            return listValue(it.value());
    }
    return {};
}

bool isTrue(const QString& value)
{
    return value == QLatin1String("true");
}

// Whether the entry is an application the desktop can start.
bool isRunnableEntry(const Group& entry)
{
    // A missing key reads as an empty string, so the empty group of an unreadable file already
    // fails here.
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")
        || isTrue(entry.value(QStringLiteral("Hidden"))))
        return false;
    // An entry started over D-Bus may do without a command line.
    if (entry.value(QStringLiteral("Exec")).isEmpty()
        && !isTrue(entry.value(QStringLiteral("DBusActivatable"))))
        return false;
    const QString tryExec = entry.value(QStringLiteral("TryExec"));
    if (tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(tryExec))
        return QFileInfo(tryExec).isExecutable();
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

// The relative paths an id may stand for: each dash may have been a folder separator.
QStringList relativePathsOfId(const QString& id)
{
    QList<qsizetype> dashes;
    for (qsizetype i = 0; i < id.size(); ++i) {
        if (id.at(i) == QLatin1Char('-'))
            dashes << i;
    }
    if (dashes.size() > kMaxDashesTried)
        return {id};
    QStringList paths;
    // Each bit of the mask decides one dash: "a-b-c.desktop" gives "a-b-c.desktop",
    // "a/b-c.desktop", "a-b/c.desktop" and "a/b/c.desktop", in that order. Mask 0 keeps the id as
    // written, so that form is tried first. Six dashes make 64 paths, which is why the count is
    // capped.
    for (int mask = 0; mask < (1 << dashes.size()); ++mask) {
        QString path = id;
        for (int bit = 0; bit < dashes.size(); ++bit) {
            if (mask & (1 << bit))
                path[dashes.at(bit)] = QLatin1Char('/');
        }
        paths << path;
    }
    return paths;
}

// The defaults also apply when the variable is set but holds no absolute path.
QStringList absoluteFolders(const QString& variable, const QStringList& defaults)
{
    QStringList folders;
    const QStringList values = qEnvironmentVariable(variable.toLatin1().constData())
                                   .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& value : values) {
        if (QDir::isAbsolutePath(value))
            folders << QDir::cleanPath(value);
    }
    return folders.isEmpty() ? defaults : folders;
}

} // namespace

QEVSchemeRegistry::Folders QEVSchemeRegistry::foldersFromEnvironment()
{
    const QString home = QDir::homePath();
    Folders folders;
    // The home variables name a single folder, but absoluteFolders splits at colons, so only the
    // first result is taken.
    folders.config = absoluteFolders(QStringLiteral("XDG_CONFIG_HOME"), {home + "/.config"})
                         .mid(0, 1)
        + absoluteFolders(QStringLiteral("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
    folders.data = absoluteFolders(QStringLiteral("XDG_DATA_HOME"), {home + "/.local/share"})
                       .mid(0, 1)
        + absoluteFolders(QStringLiteral("XDG_DATA_DIRS"),
                          {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    // These names become part of a file name in mimeAppsLists, so one with a slash must not get
    // through. "." and ".." match the pattern and need their own test.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_.+-]+$"));
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                     .toLower()
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& desktop : desktops) {
        if (plainName.match(desktop).hasMatch() && desktop != QLatin1String(".")
            && desktop != QLatin1String(".."))
            folders.desktops << desktop;
    }
    return folders;
}

QEVSchemeRegistry::QEVSchemeRegistry(Folders folders)
    : m_folders(std::move(folders))
{
}

bool QEVSchemeRegistry::isSchemeName(const QString& scheme)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return plain.match(scheme).hasMatch();
}

// For the desktop "gnome", "/etc/xdg/gnome-mimeapps.list" comes just before
// "/etc/xdg/mimeapps.list"; both precede the lists of later folders.
QStringList QEVSchemeRegistry::mimeAppsLists() const
{
    QStringList lists;
    const auto add = [&](const QString& folder) {
        for (const QString& desktop : m_folders.desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    };
    for (const QString& folder : m_folders.config)
        add(folder);
    for (const QString& folder : m_folders.data)
        add(folder + QStringLiteral("/applications"));
    return lists;
}

QString QEVSchemeRegistry::installedEntryPath(const QString& desktopId) const
{
    // Ids come from files anyone may have written: never a way out of the folders.
    if (!desktopId.endsWith(QLatin1String(".desktop")) || desktopId.contains(QLatin1Char('/'))
        || desktopId.startsWith(QLatin1Char('.')))
        return {};
    const QStringList candidates = relativePathsOfId(desktopId);
    // Folders are the outer loop, so any spelling of the id in a more important folder beats the
    // exact spelling in a lesser one.
    for (const QString& folder : m_folders.data) {
        for (const QString& relative : candidates) {
            const QString path = folder + QStringLiteral("/applications/") + relative;
            if (!QFileInfo(path).isFile())
                continue;
            // The first file of an id hides the others, whether it can run or not.
            return isRunnableEntry(readKeyFile(path).value(kDesktopEntry)) ? path : QString();
        }
    }
    return {};
}

QString QEVSchemeRegistry::entryDeclaringType(const QString& type,
                                              const QStringList& removed) const
{
    QSet<QString> seen;
    for (const QString& folder : m_folders.data) {
        const QString base = folder + QStringLiteral("/applications");
        QStringList ids;
        QHash<QString, QString> paths;
        QDirIterator it(base, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The reverse of relativePathsOfId: "kde/viewer.desktop" below the base has the id
            // "kde-viewer.desktop".
            const QString id = QDir(base).relativeFilePath(path).replace(QLatin1Char('/'),
                                                                         QLatin1Char('-'));
            ids << id;
            paths.insert(id, path);
        }
        // The desktop promises no order here; a fixed one keeps the answer stable.
        ids.sort();
        for (const QString& id : std::as_const(ids)) {
            if (seen.contains(id))
                continue;
            // Marked before the tests below, so an entry that is removed, does not declare the
            // type or cannot run still hides the same id in less important folders.
            seen.insert(id);
            if (removed.contains(id))
                continue;
            const Group entry = readKeyFile(paths.value(id)).value(kDesktopEntry);
            bool declares = false;
            for (const QString& declared : listValue(entry.value(QStringLiteral("MimeType"))))
                declares = declares || declared.toLower() == type;
            if (declares && isRunnableEntry(entry))
                return id;
        }
    }
    return {};
}

QString QEVSchemeRegistry::handlerForScheme(const QString& scheme) const
{
    if (!isSchemeName(scheme))
        return {};
    const QString type = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    // Parsed once here, since up to three passes below read the same lists.
    QList<Groups> lists;
    for (const QString& path : mimeAppsLists())
        lists << readKeyFile(path);

    // A removal holds in its own file and in every less important one.
    const auto firstInstalled = [&](const QString& group) -> QString {
        // Starts empty for each group and grows file by file: a removal in the second list leaves
        // a default in the first standing, but blocks the same id in the second and third.
        QStringList removed;
        for (const Groups& list : std::as_const(lists)) {
            removed << idsForType(list.value(QStringLiteral("Removed Associations")), type);
            for (const QString& id : idsForType(list.value(group), type)) {
                // An id whose application is gone is passed over, and the search goes on to the
                // next id or list.
                if (!removed.contains(id) && !installedEntryPath(id).isEmpty())
                    return id;
            }
        }
        return {};
    };
    // A default in the least important list therefore beats an added association in the most
    // important one.
    QString handler = firstInstalled(QStringLiteral("Default Applications"));
    if (handler.isEmpty())
        handler = firstInstalled(QStringLiteral("Added Associations"));
    if (!handler.isEmpty())
        return handler;
    // Entries that merely declare the type rank below all the lists, so here a removal in any list
    // counts.
    QStringList removed;
    for (const Groups& list : std::as_const(lists))
        removed << idsForType(list.value(QStringLiteral("Removed Associations")), type);
    return entryDeclaringType(type, removed);
}
