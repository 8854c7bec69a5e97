// The client: `falen [--config FILE] [--documents DIR] [URL]`. A URL given while a client of the
// same documents folder runs is handed to that client, which opens it; otherwise this client
// starts and treats it as its launch URL. `falen --install-desktop-entry [--config FILE]
// [--documents DIR]` makes the desktop open the client's URL scheme that way, for this user.
#include "app/QEVAppDelegate.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/platform/QEVDesktopEntry.h"
#include "foundation/platform/QEVFolderLock.h"
#include "foundation/platform/QEVURLHandoff.h"
#include "ui/QEVWebEngineView.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace {

// The first argument that is neither an option nor an option's value.
QUrl launchURLFromArguments(const QStringList& args)
{
    static const QStringList kWithValue = {QStringLiteral("--config"),
                                           QStringLiteral("--documents")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (kWithValue.contains(args.at(i))) {
            ++i;
            continue;
        }
        if (args.at(i).startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(args.at(i), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    return {};
}

bool asksToInstallDesktopEntry(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--install-desktop-entry") == 0)
            return true;
    }
    return false;
}

// Needs no display: it only writes the entry and the user's default for the scheme.
int installDesktopEntry(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QStringList options;
    for (const QString& option : {QStringLiteral("--config"), QStringLiteral("--documents")}) {
        const qsizetype at = args.indexOf(option);
        if (at >= 0 && at + 1 < args.size())
            options << option << QFileInfo(args.at(at + 1)).absoluteFilePath();
    }
    QString error;
    const QString path = QEVDesktopEntry::installForUser(
        QCoreApplication::applicationFilePath(), options,
        QEVSchemeRegistry::foldersFromEnvironment(), &error);
    if (path.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

// Another client holds the documents folder. It may still be starting, before its hand-off
// listens: the URL is offered for a few seconds.
int handOverToRunningClient(const QUrl& launchURL)
{
    if (!launchURL.isEmpty()) {
        for (int attempt = 0; attempt < 25; ++attempt) {
            if (QEVURLHandoff::sendToRunningClient(launchURL, 1000))
                return 0;
            QThread::msleep(200);
        }
        std::fprintf(stderr, "the client of this documents folder did not take the address\n");
        return 1;
    }
    std::fprintf(stderr, "a client of this documents folder is running already\n");
    qCInfo(lcFalen) << "a client of this documents folder is running already; this one ends";
    return 0;
}

// A parent who starts the client from the desktop sees no standard error: the refusal shows in
// a window too.
void showConfigurationError(const QString& error)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Falen"),
                    QStringLiteral("配置文件有误，客户端无法启动。"), QMessageBox::Ok);
    box.setInformativeText(error);
    box.exec();
}

// Reads the system's font configuration (its rules and caches: some ten milliseconds) on a
// thread of its own while the store opens and the first screen is made, so the first text the
// screen lays out finds it read. The configuration is the process's one; the toolkit takes it
// as it is. Begun once the toolkit has started: beside its start the two only slow each other
// down.
std::jthread readFontConfigurationAside()
{
    return std::jthread([] { FcInit(); });
}

} // namespace

int main(int argc, char* argv[])
{
    if (asksToInstallDesktopEntry(argc, argv))
        return installDesktopEntry(argc, argv);
    QEVEnvironment::useSystemTimeZoneForProcess();
    QEVEnvironment::returnLargeBlocksToSystem();
    QEVLog::install();
    QEVWebEngineView::prepareProcess();
    QApplication app(argc, argv);
    const std::jthread fonts = readFontConfigurationAside();
    QApplication::setApplicationName(QStringLiteral("falen"));
    QApplication::setApplicationVersion(QStringLiteral(FALEN_VERSION));

    const QStringList args = QApplication::arguments();
    QString error;
    if (!FalenConfig::instance().loadFromArguments(args, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        showConfigurationError(error);
        return 2;
    }
    const qsizetype docs = args.indexOf(QStringLiteral("--documents"));
    if (docs >= 0 && docs + 1 < args.size())
        QEVEnvironment::setDocumentsRoot(args.at(docs + 1));

    const QUrl launchURL = launchURLFromArguments(args);
    if (!launchURL.isEmpty() && QEVURLHandoff::sendToRunningClient(launchURL))
        return 0;
    // One client per documents folder: the running one gets what this start was given.
    QEVFolderLock folder;
    if (!folder.tryLock())
        return handOverToRunningClient(launchURL);

    QEVAppDelegate::installPlatformServices();
    QEVAppDelegate delegate;
    QEVURLHandoff handoff;
    if (!handoff.listen([&delegate](const QUrl& url) { delegate.openURL(url); }))
        qCWarning(lcFalen) << "the hand-off of this documents folder cannot listen";
    delegate.didFinishLaunching(launchURL);
    return app.exec();
}
