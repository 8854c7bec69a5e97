// falen-devserver: the local stand-in of the school service on loopback.
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace falen::devserver;

namespace {

int fail(const QString& message, int code)
{
    std::fprintf(stderr, "falen-devserver: %s\n", qPrintable(message));
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    QEVLog::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("falen-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the school service"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port (0 picks a free one)"),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("config"), QStringLiteral("INI configuration"),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("fixture"), QStringLiteral("JSON fixture"),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("data"),
                      QStringLiteral("state folder (kept between runs; memory when absent)"),
                      QStringLiteral("dir")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("config"))) {
        QString error;
        if (!FalenConfig::instance().loadFile(parser.value(QStringLiteral("config")), &error))
            return fail(error, 2);
    }
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"), 2);

    DevStore store(parser.value(QStringLiteral("data")));
    if (!store.isOpen())
        return fail(store.errorString(), 1);
    if (parser.isSet(QStringLiteral("fixture"))) {
        QString error;
        const std::optional<QJsonObject> fixture =
            DevStore::readFixture(parser.value(QStringLiteral("fixture")), &error);
        if (!fixture || !store.seedFromFixture(*fixture, &error))
            return fail(error, 2);
    }

    DevTcpService tcp(store);
    const quint16 tcpPort = tcp.listen(quint16(port));
    if (tcpPort == 0)
        return fail(QStringLiteral("listen failed: %1").arg(tcp.errorString()), 1);
    std::printf("tcp %d\n", tcpPort);

    // "ready" stays the last line: scripts and tests wait for it.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
