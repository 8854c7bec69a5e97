#include "foundation/FalenConfig.h"
#include "foundation/QEVLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdio>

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
    parser.addOption({QStringLiteral("data"), QStringLiteral("state folder"),
                      QStringLiteral("dir")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("config"))) {
        QString error;
        if (!FalenConfig::instance().loadFile(parser.value(QStringLiteral("config")), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("port")).toUShort())) {
        std::fprintf(stderr, "listen failed: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::printf("tcp %d\nready\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
