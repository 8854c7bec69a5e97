// The browser screen on Qt WebEngine opening a page of the local service until its bar reaches
// the whole page: the first page of a process (the engine starts with it), measured in fresh
// processes, and later pages once the engine runs. The fresh processes also report the peak
// memory of the client and of the engine's helper processes.
#include "BenchMemory.h"
#include "devserver/http/DevHttpService.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <optional>

using falen::devserver::DevHttpService;

namespace {

constexpr int kTimeoutMs = 30000;
// Set in the processes this program starts for a first page.
constexpr char kChildVariable[] = "FALEN_WEB_BENCH_CHILD";

struct PageHost {
    DevHttpService http{DevHttpService::Options()};
    QString url;
    std::unique_ptr<QEVWindow> window;
    QEVNavigationViewController* nav = nullptr;
};

PageHost& host()
{
    static PageHost* h = [] {
        auto* out = new PageHost();
        out->url = QStringLiteral("http://127.0.0.1:%1/web/share").arg(out->http.listen());
        out->window = std::make_unique<QEVWindow>();
        out->nav = new QEVNavigationViewController(new QEVViewController());
        out->window->setRootViewController(out->nav);
        out->window->makeKeyAndVisible();
        return out;
    }();
    return *h;
}

// Opens the page on a new browser screen; milliseconds until the bar reached the whole page, or
// -1. The screen is closed afterwards.
double openPageUntilComplete()
{
    PageHost& h = host();
    QElapsedTimer timer;
    timer.start();
    auto* web = new QEVWebViewController(h.url);
    QEventLoop loop;
    QObject::connect(web, &QEVWebViewController::loadingProgressChanged, &loop,
                     [&loop](float progress) {
                         if (progress >= 1.0f)
                             loop.quit();
                     });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    h.nav->pushViewController(web, false);
    if (web->loadProgress().loadingProgress < 1.0f)
        loop.exec();
    const double ms = web->loadProgress().loadingProgress >= 1.0f
        ? double(timer.nsecsElapsed()) / 1e6
        : -1;
    h.nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// Each iteration opens a page; false (the run marked as failed) when one did not finish.
bool timeEachPage(benchmark::State& state)
{
    for (auto _ : state) {
        const double ms = openPageUntilComplete();
        if (ms < 0) {
            state.SkipWithError("the page did not finish loading");
            return false;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    return true;
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ")".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(1).toLongLong();
}

// The peaks of this process and of every process below it (the engine's helpers, which may have
// left their parent for the init process only once this one exits).
std::pair<double, double> processPeaks()
{
    const qint64 self = getpid();
    double helpers = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == self) {
                helpers += falen::bench::peakResidentMiB(QString::number(pid));
                break;
            }
        }
    }
    return {falen::bench::peakResidentMiB(), helpers};
}

// Runs in a fresh process (started by BM_FirstPageInNewProcess): one first page.
void BM_FirstPageInThisProcess(benchmark::State& state)
{
    if (!timeEachPage(state))
        return;
    const auto [client, helpers] = processPeaks();
    state.counters["client_peak_MiB"] = client;
    state.counters["helpers_peak_MiB"] = helpers;
}
BENCHMARK(BM_FirstPageInThisProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One fresh process of this program for one first page; its time and memory, or nothing.
std::optional<QJsonObject> firstPageInNewProcess()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--benchmark_filter=^BM_FirstPageInThisProcess/"),
                 QStringLiteral("--benchmark_format=json")});
    if (!child.waitForFinished(kTimeoutMs * 2) || child.exitCode() != 0)
        return std::nullopt;
    const QJsonArray runs = QJsonDocument::fromJson(child.readAllStandardOutput())
                                .object()
                                .value(QStringLiteral("benchmarks"))
                                .toArray();
    if (runs.isEmpty() || runs.first().toObject().contains(QStringLiteral("error_message")))
        return std::nullopt;
    return runs.first().toObject();
}

void BM_FirstPageInNewProcess(benchmark::State& state)
{
    double client = 0;
    double helpers = 0;
    for (auto _ : state) {
        const std::optional<QJsonObject> run = firstPageInNewProcess();
        if (!run) {
            state.SkipWithError("a fresh process did not open the page");
            return;
        }
        state.SetIterationTime(run->value(QStringLiteral("real_time")).toDouble() / 1000.0);
        client = std::max(client, run->value(QStringLiteral("client_peak_MiB")).toDouble());
        helpers = std::max(helpers, run->value(QStringLiteral("helpers_peak_MiB")).toDouble());
    }
    state.counters["client_peak_MiB"] = client;
    state.counters["helpers_peak_MiB"] = helpers;
    state.counters["total_peak_MiB"] = client + helpers;
}

// Later pages: the engine runs already.
void BM_LaterPage(benchmark::State& state)
{
    if (openPageUntilComplete() < 0) {
        state.SkipWithError("the page did not finish loading");
        return;
    }
    timeEachPage(state);
}

// The fresh processes run only the first page; this process measures the rest.
const bool registered = [] {
    if (qEnvironmentVariableIsSet(kChildVariable))
        return false;
    benchmark::RegisterBenchmark("BM_FirstPageInNewProcess", BM_FirstPageInNewProcess)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_LaterPage", BM_LaterPage)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    return true;
}();

} // namespace
