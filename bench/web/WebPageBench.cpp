// The browser screen on Qt WebEngine opening a page of the local service until its bar reaches
// the whole page: the first page of a process, measured in fresh processes, and later pages once
// the engine runs. A first page comes either with the engine starting for it, or after the engine
// was started while the window sat idle, as the client starts it once its shell is on screen.
// Each page reports the longest time the window did not answer (the longest gap between turns of
// its event loop) and the main thread's CPU time; the fresh processes also report the peak memory
// of the client and of the engine's helper processes.
#include "BenchClock.h"
#include "BenchMemory.h"
#include "devserver/http/DevHttpService.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVWebEngineView.h"
#include "ui/QEVWebView.h"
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

#include <algorithm>
#include <memory>
#include <optional>

using falen::devserver::DevHttpService;

namespace {

constexpr int kTimeoutMs = 30000;
// Set in the processes this program starts for a first page: "1" the engine starts with the
// page, "prepared" it starts first while the window is idle.
constexpr char kChildVariable[] = "FALEN_WEB_BENCH_CHILD";
// How long the idle window waits after the engine started before the first page opens.
constexpr int kIdleAfterPreparationMs = 1000;

//! The longest time the main thread's event loop did not turn while it ran: a 5 ms timer
//! notes each gap between its ticks.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setInterval(kTickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    //! The longest gap beyond the tick itself, in milliseconds, including the one still open.
    double longestMs()
    {
        tick();
        return m_longest;
    }

private:
    static constexpr int kTickMs = 5;
    void tick()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        m_longest = std::max(m_longest, now - m_last - kTickMs);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

struct PageFigures {
    double ms = -1;
    double longestStallMs = 0;
    double mainCpuMs = 0;
};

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

// Opens the page on a new browser screen until the bar reached the whole page (ms -1 when it did
// not). The screen is closed afterwards.
PageFigures openPageUntilComplete()
{
    PageHost& h = host();
    PageFigures out;
    const double cpuBefore = falen::bench::threadCpuMs();
    StallProbe probe;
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
    if (web->loadProgress().loadingProgress >= 1.0f)
        out.ms = double(timer.nsecsElapsed()) / 1e6;
    out.longestStallMs = probe.longestMs();
    out.mainCpuMs = falen::bench::threadCpuMs() - cpuBefore;
    h.nav->popViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

// Each iteration opens a page; false (the run marked as failed) when one did not finish.
bool timeEachPage(benchmark::State& state)
{
    double stall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const PageFigures page = openPageUntilComplete();
        if (page.ms < 0) {
            state.SkipWithError("the page did not finish loading");
            return false;
        }
        state.SetIterationTime(page.ms / 1000.0);
        stall = std::max(stall, page.longestStallMs);
        cpu += page.mainCpuMs;
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["main_cpu_ms"] =
        cpu / double(std::max<benchmark::IterationCount>(1, state.iterations()));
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

// Runs in a fresh process (started by BM_FirstPageInNewProcess): one first page, after the
// engine was started on the idle window when the process was asked so.
void BM_FirstPageInThisProcess(benchmark::State& state)
{
    if (qgetenv(kChildVariable) == "prepared") {
        host();
        QCoreApplication::processEvents();
        StallProbe probe;
        // As the idle shell starts it: the library is loaded on a worker thread, then the engine
        // starts on this one.
        QEVWebView::prepareEngine();
        QElapsedTimer waited;
        waited.start();
        while (!QEVWebEngineView::isEnginePrepared() && waited.elapsed() < kTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QEventLoop idle;
        QTimer::singleShot(kIdleAfterPreparationMs, &idle, &QEventLoop::quit);
        idle.exec();
        state.counters["preparation_stall_ms"] = probe.longestMs();
    }
    if (!timeEachPage(state))
        return;
    const auto [client, helpers] = processPeaks();
    state.counters["client_peak_MiB"] = client;
    state.counters["helpers_peak_MiB"] = helpers;
}
BENCHMARK(BM_FirstPageInThisProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// One fresh process of this program for one first page; its figures, or nothing.
std::optional<QJsonObject> firstPageInNewProcess(bool prepared)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable),
               prepared ? QStringLiteral("prepared") : QStringLiteral("1"));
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

// Argument 0: the engine starts with the first page; 1: it was started while the window was idle.
void BM_FirstPageInNewProcess(benchmark::State& state)
{
    const bool prepared = state.range(0) != 0;
    double client = 0;
    double helpers = 0;
    double stall = 0;
    double preparationStall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::optional<QJsonObject> run = firstPageInNewProcess(prepared);
        if (!run) {
            state.SkipWithError("a fresh process did not open the page");
            return;
        }
        state.SetIterationTime(run->value(QStringLiteral("real_time")).toDouble() / 1000.0);
        client = std::max(client, run->value(QStringLiteral("client_peak_MiB")).toDouble());
        helpers = std::max(helpers, run->value(QStringLiteral("helpers_peak_MiB")).toDouble());
        stall = std::max(stall, run->value(QStringLiteral("longest_stall_ms")).toDouble());
        preparationStall = std::max(
            preparationStall, run->value(QStringLiteral("preparation_stall_ms")).toDouble());
        cpu += run->value(QStringLiteral("main_cpu_ms")).toDouble();
    }
    state.SetLabel(prepared ? "engine started on the idle window" : "engine starts with the page");
    state.counters["client_peak_MiB"] = client;
    state.counters["helpers_peak_MiB"] = helpers;
    state.counters["total_peak_MiB"] = client + helpers;
    state.counters["longest_stall_ms"] = stall;
    state.counters["main_cpu_ms"] =
        cpu / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (prepared)
        state.counters["preparation_stall_ms"] = preparationStall;
}

// Later pages: the engine runs already.
void BM_LaterPage(benchmark::State& state)
{
    if (openPageUntilComplete().ms < 0) {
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
        ->Arg(0)
        ->Arg(1)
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
