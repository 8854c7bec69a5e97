// The one main of every benchmark program: offscreen platform, the web engine's process settings
// and a temporary documents root.
#include "foundation/QEVEnvironment.h"
#include "ui/QEVWebEngineView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the client starts.
    QEVEnvironment::useSystemTimeZoneForProcess();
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
