// Start-up of the client with a large school in the store: from process start to the main shell
// on screen (the signed-in user has auto-login), at the school's size and at 4 and 16 times it,
// beside a bare Qt window started the same way (and the same window with a line of Chinese text,
// for the toolkit's own font and text start-up); and the launch sequence alone inside one
// process.
#include "app/QEVAppDelegate.h"
#include "connection/QEVMessageHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVUserDefaults.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using falen::test::LargeSchoolFixture;

namespace {

// A documents root holding the large school (times `scale`) as the last signed-in account, with
// auto-login, and a configuration whose message server does not answer (the shell shows before
// sign-in).
struct SignedInSchool {
    QString root;
    QString config;
};

falen::test::LargeSchoolSize scaledSchool(int scale)
{
    falen::test::LargeSchoolSize size;
    size.conversations *= scale;
    size.messages *= scale;
    size.contacts *= scale;
    size.boardTopics *= scale;
    return size;
}

const SignedInSchool& school(int scale = 1)
{
    static QMap<int, SignedInSchool> made;
    if (const auto found = made.constFind(scale); found != made.constEnd())
        return *found;
    SignedInSchool out;
    const QString base = made.isEmpty() ? QEVEnvironment::documentsRoot()
                                        : made.first().root;
    out.root = scale == 1 ? base : base + QStringLiteral("/scale%1").arg(scale);
    QDir().mkpath(out.root);
    QEVEnvironment::setDocumentsRoot(out.root);
    QEVSetting* setting = QEVSetting::sharedSetting();
    QEVSetting::ActivationData activation;
    activation.userId = LargeSchoolFixture::kOwnUserId;
    activation.userName = QStringLiteral("李明妈妈");
    activation.role = 2;
    setting->activeNotify(activation);
    setting->setPhoneNumber(QStringLiteral("13900000001"));
    setting->setPassword(QStringLiteral("demo1234"));
    setting->loginSucess();
    QElapsedTimer timer;
    timer.start();
    const LargeSchoolFixture f =
        falen::test::generateLargeSchool(QEVSQLiteHandler::handler(), scaledSchool(scale));
    std::fprintf(stderr, "fixture %dx: %d conversations, %lld messages in %lld ms\n", scale,
                 int(f.topicIds.size()), f.messageRows, timer.elapsed());
    QEVSetting::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                      QEVUserDefaults::kVersionKey);
    out.config = out.root + QStringLiteral("/bench.ini");
    QFile ini(out.config);
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[server]\ntcpHost=127.0.0.1\ntcpPort=1\nhttpBase=http://127.0.0.1:1\n");
    // The launch sequence inside this process reads the school at its own size.
    QEVEnvironment::setDocumentsRoot(base);
    made.insert(scale, out);
    return made[scale];
}

QString clientPath()
{
    return QFileInfo(QStringLiteral(FALEN_DEVSERVER_PATH)).dir().filePath(QStringLiteral("falen"));
}

QString bareWindowPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_bare_window"));
}

QString bareTextWindowPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("bench_bare_text_window"));
}

struct StartFigures {
    double ms = -1;
    double peakMiB = 0;
    //! The longest stretch the main thread did not turn its event loop in the first
    //! kStallWatchMs after `shown` (-1 when not watched or not reported).
    double stallMs = -1;
    //! The same leaving out the web engine's start: the stall the client reports first after
    //! it logged that the engine's library is loaded (the engine then starts on the main
    //! thread, whatever else the client does).
    double stallBesidesWebEngineMs = -1;
};

//! How long the client watches its main thread after the shell shows.
constexpr int kStallWatchMs = 4000;
const QByteArray kStallLine = "longest main-thread stall ";
const QByteArray kWebEngineLoadedLine = "web engine library loaded";

//! The process's peak resident memory (VmHWM) in MiB, read while it still runs.
double peakOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

//! The stall the client logged in `output`, -1 when it has not yet.
double stallIn(const QByteArray& output)
{
    const qsizetype at = output.indexOf(kStallLine);
    if (at < 0)
        return -1;
    const qsizetype from = at + kStallLine.size();
    const qsizetype end = output.indexOf(" ms", from);
    if (end < 0)
        return -1;
    bool ok = false;
    const double ms = output.mid(from, end - from).toDouble(&ok);
    return ok ? ms : -1;
}

//! The longest of the stalls the client logged one by one in `output` (those of 50 ms and more),
//! but for the first one after the web engine's library was loaded; 0 when there is none.
double stallBesidesWebEngineIn(const QByteArray& output)
{
    double longest = 0;
    bool engineLoaded = false;
    bool engineStallSeen = false;
    for (const QByteArray& line : output.split('\n')) {
        if (line.contains(kWebEngineLoadedLine)) {
            engineLoaded = true;
            continue;
        }
        const qsizetype at = line.indexOf("main-thread stall ");
        if (at < 0 || line.contains(kStallLine))
            continue;
        if (engineLoaded && !engineStallSeen) {
            engineStallSeen = true;
            continue;
        }
        const qsizetype from = at + qsizetype(sizeof("main-thread stall ")) - 1;
        longest = std::max(longest, line.mid(from, line.indexOf(" ms", from) - from).toDouble());
    }
    return longest;
}

// One process until it prints `shown`: its run time in milliseconds (-1 when it did not) and
// its peak memory by then. With `watchStalls` the process is asked to watch its main thread
// after that and is kept running until it reports the longest stall.
StartFigures startUntilShown(const QString& program, const QStringList& arguments,
                             const QByteArray& shown, bool watchStalls = false)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (watchStalls)
        env.insert(QStringLiteral("FALEN_STALL_WATCH_MS"), QString::number(kStallWatchMs));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray output;
    StartFigures out;
    while (timer.elapsed() < 60000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAll();
        if (output.contains(shown)) {
            out.ms = double(timer.nsecsElapsed()) / 1e6;
            out.peakMiB = peakOf(process.processId());
            break;
        }
    }
    if (watchStalls && out.ms >= 0) {
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < kStallWatchMs + 20000 && process.state() != QProcess::NotRunning
               && out.stallMs < 0) {
            process.waitForReadyRead(100);
            output += process.readAll();
            out.stallMs = stallIn(output);
        }
        out.stallBesidesWebEngineMs = stallBesidesWebEngineIn(output);
    }
    process.kill();
    process.waitForFinished(5000);
    return out;
}

// The client with the school (times the argument) until its main shell is on screen, and then
// the longest stretch its main thread was busy without turning the event loop in the seconds
// after (the stall counters: the mean and the worst of the iterations; also without the web
// engine's start, which the client begins a moment after the shell shows). Each
// iteration first starts the reference, a bare Qt window of the client's size started the same
// way, so both meet the same load of the machine; the counters give its mean and the ratio. The
// bare window with a line of Chinese text is started too, for its mean alone.
void BM_ProcessStartToMainShell(benchmark::State& state)
{
    const SignedInSchool& s = school(int(state.range(0)));
    const QStringList arguments = {QStringLiteral("--config"), s.config,
                                   QStringLiteral("--documents"), s.root};
    double client = 0;
    double bare = 0;
    double bareText = 0;
    double peak = 0;
    double barePeak = 0;
    double stall = 0;
    double worstStall = 0;
    double stallBesidesWebEngine = 0;
    double worstStallBesidesWebEngine = 0;
    for (auto _ : state) {
        const StartFigures reference = startUntilShown(bareWindowPath(), {}, "window shown");
        const StartFigures text = startUntilShown(bareTextWindowPath(), {}, "window shown");
        const StartFigures f =
            startUntilShown(clientPath(), arguments, "main shell shown", true);
        if (f.ms < 0 || reference.ms < 0 || text.ms < 0) {
            state.SkipWithError("a process did not show its window");
            return;
        }
        if (f.stallMs < 0) {
            state.SkipWithError("the client did not report its main-thread stalls");
            return;
        }
        stall += f.stallMs;
        worstStall = std::max(worstStall, f.stallMs);
        stallBesidesWebEngine += f.stallBesidesWebEngineMs;
        worstStallBesidesWebEngine =
            std::max(worstStallBesidesWebEngine, f.stallBesidesWebEngineMs);
        state.SetIterationTime(f.ms / 1000.0);
        client += f.ms;
        bare += reference.ms;
        bareText += text.ms;
        peak = std::max(peak, f.peakMiB);
        barePeak = std::max(barePeak, reference.peakMiB);
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["bare_window_ms"] = bare / n;
    state.counters["bare_text_window_ms"] = bareText / n;
    state.counters["ratio"] = bare > 0 ? client / bare : 0;
    state.counters["peak_MiB"] = peak;
    state.counters["bare_peak_MiB"] = barePeak;
    state.counters["stall_after_shown_ms"] = stall / n;
    state.counters["worst_stall_after_shown_ms"] = worstStall;
    state.counters["stall_besides_web_engine_ms"] = stallBesidesWebEngine / n;
    state.counters["worst_stall_besides_web_engine_ms"] = worstStallBesidesWebEngine;
}
BENCHMARK(BM_ProcessStartToMainShell)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The launch sequence inside this process: settings record, store, boards, window and the shell.
void BM_LaunchSequenceToMainShell(benchmark::State& state)
{
    const SignedInSchool& s = school();
    FalenConfig::instance().loadFile(s.config);
    for (auto _ : state) {
        QEVMessageHandler::resetForTesting();
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVForumModel::resetForTesting();
        QEVNoticeDataHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVMessageDataHandler::resetForTesting();
        auto delegate = std::make_unique<QEVAppDelegate>();
        delegate->didFinishLaunching();
        if (!delegate->isMainPageRoot()) {
            state.SkipWithError("no main shell");
            return;
        }
        state.PauseTiming();
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchSequenceToMainShell)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
