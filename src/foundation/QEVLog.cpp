#include "foundation/QEVLog.h"

#include "foundation/FalenConfig.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcFalen, "falen")

namespace {

std::function<void(QtMsgType, const QString&)>& sink()
{
    static std::function<void(QtMsgType, const QString&)> s;
    return s;
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString line = QEVLog::scrub(qFormatLogMessage(type, context, message));
    if (sink()) {
        sink()(type, line);
        return;
    }
    const QByteArray bytes = line.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void QEVLog::install()
{
    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"));
    qInstallMessageHandler(handler);
}

void QEVLog::setSinkForTesting(std::function<void(QtMsgType, const QString&)> s)
{
    sink() = std::move(s);
}

QString QEVLog::scrub(const QString& line)
{
    QString out = line;
    for (const QString& secret : FalenConfig::instance().secretValues())
        out.replace(secret, QStringLiteral("***"));
    return out;
}
