// Start-up of the client with a large school in the store: from process start to the main shell
// shown (the signed-in user has auto-login), and the launch sequence alone inside one process.
#include "app/QEVAppDelegate.h"
#include "connection/QEVMessageHandler.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVUserDefaults.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>

using falen::test::LargeSchoolFixture;

namespace {

// A documents root holding the large school as the last signed-in account, with auto-login, and
// a configuration whose message server does not answer (the shell shows before sign-in).
struct SignedInSchool {
    QString root;
    QString config;
};

const SignedInSchool& school()
{
    static const SignedInSchool s = [] {
        SignedInSchool out;
        out.root = QEVEnvironment::documentsRoot();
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
        const LargeSchoolFixture f = falen::test::generateLargeSchool(QEVSQLiteHandler::handler());
        std::fprintf(stderr, "fixture: %d conversations, %lld messages in %lld ms\n",
                     int(f.topicIds.size()), f.messageRows, timer.elapsed());
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVUserDefaults::standardUserDefaults().setObject(QEVAppDelegate::runningVersion(),
                                                          QEVUserDefaults::kVersionKey);
        out.config = out.root + QStringLiteral("/bench.ini");
        QFile ini(out.config);
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[server]\ntcpHost=127.0.0.1\ntcpPort=1\nhttpBase=http://127.0.0.1:1\n");
        return out;
    }();
    return s;
}

QString clientPath()
{
    return QFileInfo(QStringLiteral(FALEN_DEVSERVER_PATH)).dir().filePath(QStringLiteral("falen"));
}

// One client process until it reports the main shell; its run time in milliseconds, or -1.
double startClientUntilMainShell(const SignedInSchool& s)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    client.start(clientPath(), {QStringLiteral("--config"), s.config,
                                QStringLiteral("--documents"), s.root});
    QByteArray output;
    double elapsed = -1;
    while (timer.elapsed() < 30000 && client.state() != QProcess::NotRunning) {
        client.waitForReadyRead(100);
        output += client.readAll();
        if (output.contains("main shell shown")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    client.kill();
    client.waitForFinished(5000);
    return elapsed;
}

void BM_ProcessStartToMainShell(benchmark::State& state)
{
    const SignedInSchool& s = school();
    for (auto _ : state) {
        const double ms = startClientUntilMainShell(s);
        if (ms < 0) {
            state.SkipWithError("the client did not show the main shell");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_ProcessStartToMainShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
