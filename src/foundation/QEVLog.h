#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcFalen)

//! The process's log: every line passes through here and loses any configured secret on the way.
class QEVLog {
public:
    //! Installs the scrubbing message handler in front of Qt's default output.
    static void install();
    //! Test-only: where scrubbed lines go instead of standard error (empty restores it).
    static void setSinkForTesting(std::function<void(QtMsgType, const QString&)> sink);
    //! The line with every secret configuration value replaced by "***".
    static QString scrub(const QString& line);
};
