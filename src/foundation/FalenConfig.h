#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

//! Hosts, ports, keys and ids of the service: compiled development defaults (matching the local
//! service), overridden by an INI file. Secret values are never logged.
class FalenConfig {
public:
    static FalenConfig& instance();
    //! Test-only: back to the compiled defaults.
    static void resetForTesting();

    //! Reads an INI file over the current values ("section/key" names). Unknown keys are kept.
    bool loadFile(const QString& path, QString* error = nullptr);
    //! Loads the file named by `--config FILE` in args, else by the FALEN_CONFIG variable.
    bool loadFromArguments(const QStringList& args, QString* error = nullptr);

    QString string(const QString& key) const;
    int integer(const QString& key, int fallback = 0) const;
    qint64 integer64(const QString& key, qint64 fallback = 0) const;
    //! The value's UTF-8 bytes (keys and seeds).
    QByteArray bytes(const QString& key) const;
    bool contains(const QString& key) const;
    void set(const QString& key, const QString& value);

    bool isSecret(const QString& key) const;
    //! Every secret value that is set (for scrubbing log lines).
    QStringList secretValues() const;
    //! All settings as "key=value" lines with secrets masked; safe to log.
    QString describe() const;

private:
    FalenConfig();
    QHash<QString, QString> m_values;
};
