/*
 * Keeps a few text values in memory and mirrors them in a JSON file. Reads and changes first go
 * through loadIfNeeded, which reads the file again only when its path has changed, and a real
 * change then rewrites the whole file through save.
 */
#include "foundation/QEVUserDefaults.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QEVUserDefaults& QEVUserDefaults::standardUserDefaults()
{
    static QEVUserDefaults defaults;
    return defaults;
}

void QEVUserDefaults::resetForTesting()
{
    QEVUserDefaults& defaults = standardUserDefaults();
    defaults.m_values.clear();
    // An empty path never equals filePath(), so the next access loads again.
    defaults.m_loadedFrom.clear();
    QFile::remove(filePath());
}

QStringList QEVUserDefaults::knownKeys()
{
    return {kVersionKey, kUUIDKey, kLastOpenAdDateKey, kWindowFrameKey};
}

QString QEVUserDefaults::filePath()
{
    return QEVEnvironment::documentsRoot() + QStringLiteral("/UserDefaults.json");
}

void QEVUserDefaults::loadIfNeeded() const
{
    // The documents root can move (tests, --documents): read the file of the current root.
    const QString path = filePath();
    if (m_loadedFrom == path)
        return;
    // Noted before the read, so a missing or unreadable file counts as loaded: the store starts
    // empty and the warning is not repeated on each access.
    m_loadedFrom = path;
    m_values.clear();
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFalen) << "user defaults: cannot read" << path << file.errorString();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(lcFalen) << "user defaults: ignoring unreadable" << path << error.errorString();
        return;
    }
    const QJsonObject object = document.object();
    // Other keys and values that are not strings are not taken into memory, so the next save drops
    // them from the file.
    for (const QString& key : knownKeys()) {
        const QJsonValue value = object.value(key);
        if (value.isString())
            m_values.insert(key, value.toString());
    }
}

bool QEVUserDefaults::save() const
{
    QJsonObject object;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        object.insert(it.key(), it.value());
    // Writes to the path the values were loaded from, so loadIfNeeded must have run before.
    return Utils::writePrivateFile(m_loadedFrom,
                                   QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString QEVUserDefaults::stringForKey(const QString& key) const
{
    loadIfNeeded();
    return m_values.value(key);
}

bool QEVUserDefaults::hasValueForKey(const QString& key) const
{
    loadIfNeeded();
    return m_values.contains(key);
}

bool QEVUserDefaults::setObject(const QString& value, const QString& key)
{
    if (!knownKeys().contains(key)) {
        qCWarning(lcFalen) << "user defaults: refusing unknown key" << key;
        return false;
    }
    loadIfNeeded();
    // value() gives "" for an absent key too, so contains() is what lets a first "" be stored and
    // written.
    if (m_values.contains(key) && m_values.value(key) == value)
        return true;
    m_values.insert(key, value);
    return save();
}

bool QEVUserDefaults::removeObjectForKey(const QString& key)
{
    loadIfNeeded();
    // Removing an absent key succeeds without touching the file.
    if (!m_values.remove(key))
        return true;
    return save();
}
