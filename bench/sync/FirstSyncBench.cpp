// The first synchronisation of a large school's parent on a new device, against the local
// service: HTTP sign-in, activation, login, 5,000 contacts, 2,000 cloud conversations with ten
// messages each, the class boards, then the main shell.
#include "BenchMemory.h"
#include "e2e/ClientCore.h"

#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Times one sign-in of a client against a local server that was started on a generated school.
// writeLargeSchool builds the school as JSON, saves it in a temporary directory and returns the
// path, which is handed to the server as its fixture argument. The benchmark measures signIn alone
// by hand, then reads the contact and session totals from the shared handlers while the client
// still exists.
constexpr int kClasses = 100;
constexpr int kParentsPerClass = 49;
// Must not exceed kClasses * kParentsPerClass (4,900): the partner in conversation i is parent
// 30001 + i, and a higher count would write messages for ids that have no parent entry.
constexpr int kConversations = 2000;
constexpr int kMessagesPerConversation = 10;
constexpr qint64 kMe = 9001;
const QString kPhone = QStringLiteral("13700000000");
const QString kPassword = QStringLiteral("bench1234");

// One parent in every class: 100 teachers and 4,900 parents share a class with them.
QString writeLargeSchool(const QString& dir)
{
    QJsonArray classes;
    QJsonArray teachers;
    QJsonArray parents;
    QJsonArray allClasses;
    for (int c = 0; c < kClasses; ++c) {
        const qint64 classId = 1001 + c;
        allClasses.append(classId);
        classes.append(QJsonObject{{"id", classId}, {"name", QStringLiteral("%1班").arg(c + 1)}});
        teachers.append(QJsonObject{{"id", 20001 + c},
                                    {"name", QStringLiteral("老师%1").arg(c)},
                                    {"phone", QStringLiteral("1360000%1").arg(c, 4, 10, QChar('0'))},
                                    {"password", "t"},
                                    {"classes", QJsonArray{classId}}});
        for (int p = 0; p < kParentsPerClass; ++p) {
            // Runs on across the classes, so ids and phones stay unique: c = 2, p = 3 gives n =
            // 101, id 30102 and phone 13500000101.
            const int n = c * kParentsPerClass + p;
            parents.append(QJsonObject{{"id", 30001 + n},
                                       {"name", QStringLiteral("家长%1").arg(n)},
                                       {"phone", QStringLiteral("1350%1").arg(n, 7, 10, QChar('0'))},
                                       {"password", "p"},
                                       {"childName", QStringLiteral("孩子%1").arg(n)},
                                       {"classes", QJsonArray{classId}}});
        }
    }
    parents.append(QJsonObject{{"id", kMe}, {"name", QStringLiteral("测试家长")},
                               {"phone", kPhone}, {"password", kPassword},
                               {"classes", allClasses}});
    QJsonArray messages;
    for (int i = 0; i < kConversations; ++i) {
        for (int m = 0; m < kMessagesPerConversation; ++m) {
            // The partner opens and the two alternate: for i = 0, messages 0, 2, 4, 6 and 8 go
            // from 30001 to 9001, and the odd ones go back.
            const bool mine = m % 2 == 1;
            messages.append(QJsonObject{{"from", mine ? kMe : 30001 + i},
                                        {"to", mine ? 30001 + i : kMe},
                                        {"text", QStringLiteral("第%1条消息").arg(m)}});
        }
    }
    const QJsonObject fixture{{"school", QJsonObject{{"id", 1}, {"name", "大型学校"}}},
                              {"classes", classes},
                              {"teachers", teachers},
                              {"parents", parents},
                              {"messages", messages}};
    const QString path = dir + QStringLiteral("/large-school.json");
    // Closed and flushed by its destructor on return, so the server started afterwards finds the
    // whole text on disk.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(fixture).toJson(QJsonDocument::Compact));
    return path;
}

void BM_FirstSynchronisationLargeSchool(benchmark::State& state)
{
    // Declared before the server so that it is destroyed after it; the fixture's directory
    // outlives the process reading it.
    QTemporaryDir dir;
    const QString fixture = writeLargeSchool(dir.path());
    falen::test::DevServer server{{QStringLiteral("--fixture"), fixture}};
    if (!server.isRunning()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    qint64 contacts = 0;
    qint64 sessions = 0;
    for (auto _ : state) {
        falen::test::ClientCore core(server);
        core.timeoutMs = 600000;
        const auto start = std::chrono::steady_clock::now();
        const bool synced = core.signIn(kPhone, kPassword);
        const auto end = std::chrono::steady_clock::now();
        if (!synced) {
            state.SkipWithError("the first synchronisation did not reach the main shell");
            return;
        }
        // Seconds, as manual timing expects. Building the client above is left out, as are the
        // fixture and the server's start.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        contacts = QEVContactDataHandler::handler()->contacts().size();
        sessions = QEVSyncSessionManager::instance()->sessions().size();
    }
    state.counters["contacts"] = double(contacts);
    state.counters["conversations"] = double(sessions);
    state.counters["peak_rss_MB"] = falen::bench::peakResidentMiB();
}
// UseManualTime makes the reported time the one set in the loop; Iterations(1) stops the library
// from repeating the long sign-in to gain precision.
BENCHMARK(BM_FirstSynchronisationLargeSchool)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
