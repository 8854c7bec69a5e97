// The tips lists at the size of a busy class: 1,000 homework of 20 to 300 Chinese characters laid
// out by the homework screen's table from nothing (every row measured), the reload after one
// received homework, and 100 received tips, some already listed, merged into a list of 2,000.
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVTipsModel.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <memory>

using falen::test::FakeChatConnection;

namespace {

constexpr int kListed = 1000;
constexpr qint64 kTeacher = 2001;

QEVMessagePtr homework(QRandomGenerator& random, qint64 serverId) {
    static const QString words = QStringLiteral(
        "请同学们完成练习册第十二页并预习下一课的生字词语明天早读时老师会检查背诵情况家长签字");
    auto tip = std::make_shared<QEVMessage>();
    tip->sessionType = SessionType::Homework;
    tip->mSenderId = kTeacher;
    tip->setMOriginateMessageID(serverId);
    tip->mRecvTime = QEVClock::now().addSecs(-serverId * 60);
    const int length = 20 + int(random.bounded(281));
    QString text = QStringLiteral("王芳发了作业:");
    for (int i = 0; i < length; ++i)
        text += words.at(int(random.bounded(int(words.size()))));
    tip->mContent = text;
    return tip;
}

//! The same homework on every run, newest first.
const QList<QEVMessagePtr>& homeworkPage(int count) {
    static QHash<int, QList<QEVMessagePtr>> pages;
    if (!pages.contains(count)) {
        QRandomGenerator random(25);
        QList<QEVMessagePtr> list;
        for (int i = 0; i < count; ++i)
            list << homework(random, i + 1);
        pages.insert(count, list);
    }
    return pages[count];
}

struct Screen {
    Screen() {
        window.resize(QEVWindow::kWidth, QEVWindow::kHeight);
        window.show();
        openStore();
        screen = new QEVHomeWorkViewController(&window);
        screen->setGeometry(window.rect());
        screen->loadViewIfNeeded();
        screen->show();
        QCoreApplication::processEvents();
    }
    static void openStore() {
        static const bool opened = QEVSQLiteHandler::handler().setUserDBWithUserId(3001);
        Q_UNUSED(opened);
        QEVContactDataHandler::handler();
    }
    FakeChatConnection connection;
    QWidget window;
    QEVHomeWorkViewController* screen = nullptr;
};

// Every row height of 1,000 homework worked out from the text measurer, as the first reload
// after a page of that size does.
void BM_LayoutThousandHomework(benchmark::State& state) {
    const QList<QEVMessagePtr>& page = homeworkPage(kListed);
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<Screen>();
        state.ResumeTiming();
        FakeChatConnection::answerTipsPage(SessionType::Homework, page);
        benchmark::DoNotOptimize(screen->screen->table()->rectForSection(0));
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutThousandHomework)->Unit(benchmark::kMillisecond);

// One homework pushed into the open list of 1,000: the model puts it on top and the table
// reloads, measuring the new row alone.
void BM_ReloadAfterOneReceivedHomework(benchmark::State& state) {
    Screen screen;
    FakeChatConnection::answerTipsPage(SessionType::Homework, homeworkPage(kListed));
    QRandomGenerator random(7);
    qint64 serverId = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<QEVMessagePtr> batch{homework(random, ++serverId)};
        state.ResumeTiming();
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVTipsReciveNotification), batch);
        benchmark::DoNotOptimize(screen.screen->table()->rectForSection(0));
    }
}
BENCHMARK(BM_ReloadAfterOneReceivedHomework)->Unit(benchmark::kMicrosecond);

// 100 received tips, one in five already listed, merged into a model of 2,000.
void BM_MergeHundredReceivedIntoTwoThousand(benchmark::State& state) {
    const QList<QEVMessagePtr>& listed = homeworkPage(2000);
    QRandomGenerator random(11);
    QList<QEVMessagePtr> received;
    for (int i = 0; i < 100; ++i)
        received << (i % 5 == 0 ? listed.at(i * 17) : homework(random, 50000 + i));
    FakeChatConnection connection;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<QEVTipsModel>(SessionType::Homework);
        FakeChatConnection::answerTipsPage(SessionType::Homework, listed);
        state.ResumeTiming();
        model->receiveTips(received);
        benchmark::DoNotOptimize(model->messages().size());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeHundredReceivedIntoTwoThousand)->Unit(benchmark::kMicrosecond);

} // namespace
