// The received administrator notices of a long-lived school: 10,000 stored, every third with two
// pictures, read offline by the list's model a page of eleven at a time, the newest page and the
// deepest one (the eleven oldest), each with its pictures.
#include "entity/QEVMasterMessage.h"
#include "model/FakeChatConnection.h"
#include "model/models/QEVMasterTipsModel.h"
#include "store/QEVSQLiteHandler.h"

#include <benchmark/benchmark.h>

#include <memory>

using falen::test::FakeChatConnection;

namespace {

constexpr int kStored = 10000;
constexpr qint64 kUser = 3001;

//! The store filled once per run; the connection is down, so pages come from it.
void fill() {
    static const bool filled = [] {
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(kUser);
        QList<std::shared_ptr<QEVMasterMessage>> notices;
        for (int id = 1; id <= kStored; ++id) {
            auto m = std::make_shared<QEVMasterMessage>();
            m->messageId = id;
            m->type = 1;
            m->author = 2001;
            m->authorName = QStringLiteral("王芳");
            m->authorURL = QStringLiteral("http://127.0.0.1/a/2001.png#http://127.0.0.1/a/s.png");
            m->content = QStringLiteral("王芳发了管理员通知:第%1条，本周六上午举行校园开放日，欢迎家长到校参观。")
                             .arg(id);
            m->time = QDateTime::fromSecsSinceEpoch(1'450'000'000 + qint64(id) * 600);
            if (id % 3 == 0) {
                for (int p = 0; p < 2; ++p) {
                    m->thumbUrl << QStringLiteral("http://127.0.0.1/p/%1-%2-t.jpg").arg(id).arg(p);
                    m->imgUrl << QStringLiteral("http://127.0.0.1/p/%1-%2.jpg").arg(id).arg(p);
                }
            }
            notices << m;
        }
        store.insertIntoReceivedMasterMessageWithMessages(notices);
        // Read as after a start: the file is opened again.
        store.setUserDBWithUserId(kUser);
        return true;
    }();
    benchmark::DoNotOptimize(filled);
}

void readPage(benchmark::State& state, qint64 lastMsgId) {
    fill();
    FakeChatConnection connection;
    connection.connected = false;
    int pictures = 0;
    for (auto _ : state) {
        QEVMasterTipsModel model(20);
        model.requestMasterNoticeListWithLastMsgId(lastMsgId);
        if (model.messages().size() != QEVMasterTipsModel::kStorePageLength)
            state.SkipWithError("not a page of eleven");
        for (const auto& m : model.messages())
            pictures += int(m->imgUrl.size());
    }
    benchmark::DoNotOptimize(pictures);
}

void BM_NewestOfflinePage(benchmark::State& state) {
    readPage(state, 0);
}
BENCHMARK(BM_NewestOfflinePage)->Unit(benchmark::kMicrosecond);

void BM_DeepestOfflinePage(benchmark::State& state) {
    readPage(state, 12);
}
BENCHMARK(BM_DeepestOfflinePage)->Unit(benchmark::kMicrosecond);

} // namespace
