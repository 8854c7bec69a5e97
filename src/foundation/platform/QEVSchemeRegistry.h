#pragma once

#include <QString>
#include <QStringList>

//! Which desktop application opens a URL scheme, read the way the desktop reads it: the
//! `x-scheme-handler/<scheme>` lines of the mimeapps.list files (XDG config folders first, then
//! the applications folders of the XDG data folders), then the desktop entries that name that
//! type in their MimeType. Nothing is kept between questions, so an entry installed a moment ago
//! counts at once.
class QEVSchemeRegistry {
public:
    //! The folders to read, each list most important first.
    struct Folders {
        //! $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS.
        QStringList config;
        //! $XDG_DATA_HOME, then $XDG_DATA_DIRS.
        QStringList data;
        //! $XDG_CURRENT_DESKTOP in lower case, for the desktop's own mimeapps.list files.
        QStringList desktops;
    };

    //! The folders of this process's environment, with the XDG defaults where a variable is
    //! unset; relative paths are ignored, as the desktop ignores them.
    static Folders foldersFromEnvironment();

    explicit QEVSchemeRegistry(Folders folders = foldersFromEnvironment());

    //! The id of the desktop entry that opens `scheme` ("browser.desktop"), or "" when no
    //! installed entry does. A scheme that is no plain scheme name has no handler.
    QString handlerForScheme(const QString& scheme) const;
    //! The file of the installed entry with this id, or "" when there is none: missing, hidden,
    //! no application, nothing to run, or a TryExec program that cannot be found.
    QString installedEntryPath(const QString& desktopId) const;

    //! Whether `scheme` is a plain scheme name (a letter, then letters, digits, "+", "-", ".").
    static bool isSchemeName(const QString& scheme);

private:
    QStringList mimeAppsLists() const;
    QString entryDeclaringType(const QString& type, const QStringList& removed) const;

    Folders m_folders;
};
