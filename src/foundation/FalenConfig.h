#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

//! Hosts, ports, keys and ids of the service: compiled development defaults (matching the local
//! service), overridden by an INI file. Secret values are never logged.
class FalenConfig {
public:
    static FalenConfig& instance();
    //! Test-only: back to the compiled defaults.
    static void resetForTesting();

    //! Length of the frame and signing key ("crypto/frameKey"), in bytes.
    static constexpr int kFrameKeyBytes = 16;
    //! The smallest frame length the connection can receive (the padding count and one cipher
    //! block); a smaller "server/maxFrameBytes" would refuse every frame.
    static constexpr int kMinFrameBytes = 9;
    //! The wait before reconnecting may be set from this to a day.
    static constexpr qint64 kMinReconnectDelayMs = 100;
    static constexpr qint64 kMaxReconnectDelayMs = 24LL * 60 * 60 * 1000;

    //! Reads an INI file over the current values ("section/key" names), every value as the exact
    //! text written. Unknown keys are kept. A file that cannot be read, has a line that is no
    //! setting, or sets a frame key, port, frame cap, wait or delay (a number of milliseconds
    //! above 0) the client cannot work with changes nothing, and the error names the line or the
    //! key.
    bool loadFile(const QString& path, QString* error = nullptr);
    //! Loads the file named by `--config FILE` in args, else by the FALEN_CONFIG variable.
    bool loadFromArguments(const QStringList& args, QString* error = nullptr);

    //! The value of key; a web base of the service that nothing set ("web/portalBase",
    //! "service/passwordResetBase"...) is "server/httpBase"'s value, whatever that is now.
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
    static std::optional<QHash<QString, QString>> parseIni(const QByteArray& bytes,
                                                           const QString& path, QString* error);
    static QString iniValue(const QString& raw);
    //! Why the values cannot run the client, or "" when they can.
    static QString invalidValue(const QHash<QString, QString>& values);
    QHash<QString, QString> m_values;
};
