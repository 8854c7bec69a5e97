/*
 * Builds a desktop entry that starts the client with a URL, and installs it for one user. The
 * entry file is written first and the scheme's default in mimeapps.list second, so a failed entry
 * write leaves the user's defaults untouched. A failure at any step returns an empty path, and
 * steps already done are not undone.
 */
#include "foundation/platform/QEVDesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QString kDefaultsGroup = QStringLiteral("[Default Applications]");

QString schemeType()
{
    return QStringLiteral("x-scheme-handler/") + QLatin1String(QEVDesktopEntry::kScheme);
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failure part way
// leaves the old file as it was.
bool writeFile(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

// The mimeapps.list text with the scheme's default set to the entry; every other line kept.
QString withDefault(const QString& mimeApps)
{
    const QString line = schemeType() + QLatin1Char('=') + QLatin1String(QEVDesktopEntry::kDesktopId)
        + QLatin1Char(';');
    QStringList lines = mimeApps.split(QLatin1Char('\n'));
    // Text that ends in a line break splits into a last empty piece. It is dropped because each
    // return adds the final break again; an empty file thus becomes an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == kDefaultsGroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        // A blank line sets the new group apart, unless the file is empty or already ends in one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultsGroup << line;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    qsizetype end = group + 1;
    // The group runs to the next header or the end of the file; `end` is one past its last line.
    while (end < lines.size() && !lines.at(end).trimmed().startsWith(QLatin1Char('[')))
        ++end;
    for (qsizetype i = group + 1; i < end; ++i) {
        const QString key = lines.at(i).section(QLatin1Char('='), 0, 0).trimmed();
        // The check for "=" is needed because section() returns the whole line when there is no
        // separator, so a bare key would otherwise match.
        if (lines.at(i).contains(QLatin1Char('=')) && key.toLower() == schemeType()) {
            lines[i] = line;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // After the group's last entry, before the blank lines that end it.
    qsizetype at = end;
    while (at > group + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, `end` is 3 and
    // `at` becomes 2, so the blank still separates the groups.
    lines.insert(at, line);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

// Applies the Exec quoting first and the key file's escaping over it. For $x the quoting gives
// "\$x" and the second layer "\\$x". An empty argument becomes a pair of quotes, since it would
// otherwise vanish from the line.
QString QEVDesktopEntry::execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped = argument;
    // "%" starts a field code; a literal one is doubled, quoted or not.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = escaped.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString inner;
        for (const QChar c : std::as_const(escaped)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                inner += QLatin1Char('\\');
            inner += c;
        }
        escaped = QLatin1Char('"') + inner + QLatin1Char('"');
    }
    // The key file's own escaping comes on top: every backslash is written twice, and a line
    // break cannot stand in a value.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Done after the doubling, which would otherwise also double the backslash written here.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return escaped;
}

QString QEVDesktopEntry::text(const QString& program, const QStringList& options)
{
    QStringList exec{execArgument(program)};
    for (const QString& option : options)
        exec << execArgument(option);
    // Added as it stands: execArgument would turn it into %%u, a literal text and no longer the
    // field that the desktop replaces with the URL.
    exec << QStringLiteral("%u");
    // Both values go into one arg() call, so a %2 that happens to occur in the program's path is
    // not taken for the second place.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Falen\n"
                          "Comment=Falen 家长客户端\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "Categories=Network;InstantMessaging;\n"
                          "MimeType=%2;\n")
        .arg(exec.join(QLatin1Char(' ')), schemeType());
}

QString QEVDesktopEntry::installForUser(const QString& program, const QStringList& options,
                                        const QEVSchemeRegistry::Folders& folders,
                                        QString* error)
{
    if (folders.data.isEmpty() || folders.config.isEmpty()) {
        if (error)
            *error = QStringLiteral("no user folder for desktop entries");
        return {};
    }
    const QString applications = folders.data.first() + QStringLiteral("/applications");
    const QString config = folders.config.first();
    if (!QDir().mkpath(applications) || !QDir().mkpath(config)) {
        if (error)
            *error = QStringLiteral("cannot create %1 or %2").arg(applications, config);
        return {};
    }
    const QString entry = applications + QLatin1Char('/') + QLatin1String(kDesktopId);
    if (!writeFile(entry, text(program, options).toUtf8(), error))
        return {};
    const QString mimeApps = config + QStringLiteral("/mimeapps.list");
    QString current;
    QFile existing(mimeApps);
    if (existing.exists()) {
        // A missing file counts as empty text, but one that exists and cannot be read stops the
        // install: writing it anew would lose the user's other defaults.
        if (!existing.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1: %2").arg(mimeApps, existing.errorString());
            return {};
        }
        current = QString::fromUtf8(existing.readAll());
    }
    if (!writeFile(mimeApps, withDefault(current).toUtf8(), error))
        return {};
    return entry;
}
