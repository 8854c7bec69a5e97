// The one main of every benchmark program: offscreen platform (or the one FALEN_BENCH_PLATFORM
// names: xcb, with DISPLAY set, is what a desktop without a graphics card shows), the web
// engine's process settings and a temporary documents root.
#include "foundation/QEVEnvironment.h"
#include "ui/QEVWebEngineView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    const QByteArray platform = qgetenv("FALEN_BENCH_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    // As the client starts.
    QEVEnvironment::useSystemTimeZoneForProcess();
    QEVEnvironment::returnLargeBlocksToSystem();
    QEVWebEngineView::prepareProcess();
    QApplication app(argc, argv);
    QTemporaryDir documents;
    QEVEnvironment::setDocumentsRoot(documents.path());
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
