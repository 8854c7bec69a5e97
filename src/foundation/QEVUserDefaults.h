#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

//! The user-defaults store: the few values kept outside every database, the running version
//! ("version"), the device identifier ("UUID"), the day the advert last showed
//! ("lastOpenAdDate") and the desktop window's place and size ("windowFrame"). Kept in
//! "UserDefaults.json" under the documents root, written on every change.
class QEVUserDefaults {
public:
    static inline const QString kVersionKey = QStringLiteral("version");
    static inline const QString kUUIDKey = QStringLiteral("UUID");
    static inline const QString kLastOpenAdDateKey = QStringLiteral("lastOpenAdDate");
    //! "x,y,width,height" of the window, in desktop pixels.
    static inline const QString kWindowFrameKey = QStringLiteral("windowFrame");

    static QEVUserDefaults& standardUserDefaults();
    //! Test-only: forgets every value and deletes the file.
    static void resetForTesting();

    //! The value, or "" when none is stored.
    QString stringForKey(const QString& key) const;
    bool hasValueForKey(const QString& key) const;
    //! Stores the value and writes the file; a key other than the four is refused (false).
    bool setObject(const QString& value, const QString& key);
    bool removeObjectForKey(const QString& key);

    static QStringList knownKeys();
    static QString filePath();

private:
    QEVUserDefaults() = default;
    void loadIfNeeded() const;
    bool save() const;
    mutable QString m_loadedFrom;
    mutable QHash<QString, QString> m_values;
};
