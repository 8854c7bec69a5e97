#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    QEVLog::install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("falen"));
    QApplication::setApplicationVersion(QStringLiteral(FALEN_VERSION));

    const QStringList args = QApplication::arguments();
    QString error;
    if (!FalenConfig::instance().loadFromArguments(args, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const qsizetype docs = args.indexOf(QStringLiteral("--documents"));
    if (docs >= 0 && docs + 1 < args.size())
        QEVEnvironment::setDocumentsRoot(args.at(docs + 1));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Falen"));
    window.resize(375, 667);
    window.show();
    return app.exec();
}
