#pragma once

#include "foundation/platform/QEVSchemeRegistry.h"

#include <QString>
#include <QStringList>

//! The client's own desktop entry: it tells the desktop that the client opens the client's URL
//! scheme, so a partner app's request starts `falen URL`, which hands the URL to the running
//! client (or starts one).
class QEVDesktopEntry {
public:
    //! The scheme partner apps open the client with.
    static constexpr char kScheme[] = "falenparent";
    //! The entry's desktop id, its file name in an applications folder.
    static constexpr char kDesktopId[] = "falen-parent.desktop";

    QEVDesktopEntry() = delete;

    //! The entry's text: it runs `program` with `options`, then the URL.
    static QString text(const QString& program, const QStringList& options);
    //! One argument of an Exec line: quoted and escaped where the desktop's rules ask for it.
    static QString execArgument(const QString& argument);

    //! Writes the entry into the user's applications folder (the first data folder) and makes it
    //! the user's default for the scheme in the first config folder's mimeapps.list, keeping
    //! everything else of that file. Returns the entry's path, or "" with `error` set.
    static QString installForUser(const QString& program, const QStringList& options,
                                  const QEVSchemeRegistry::Folders& folders, QString* error);
};
