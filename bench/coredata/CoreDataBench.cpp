// The core data's hot paths at the size of a large school: the cold start (address book and
// every conversation from the store), a burst of pushed contact updates, and the first
// synchronisation of the cloud history.
#include "coredata/CoreDataBenchFixture.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "store/QEVSQLiteHandler.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using falen::bench::CoreDataBenchFixture;

// Called with timing paused or before the loop, so the next pass starts without the handlers'
// earlier state. Code here calls handler() again after it rather than keeping an older pointer.
void resetHandlers() {
    QEVMessageDataHandler::resetForTesting();
    QEVContactDataHandler::resetForTesting();
    QEVSyncSessionManager::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
}

//! Opens the account's database and loads the address book and every conversation.
void BM_ColdStart(benchmark::State& state) {
    // Fetched before the loop because the first call generates the database and switches the
    // shared store to it; inside the loop that work would be timed.
    const qint64 userId = CoreDataBenchFixture::largeSchoolUser();
    qint64 conversations = 0;
    qint64 contacts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetHandlers();
        state.ResumeTiming();
        // The account has to be open before the two loads, which read from its database. All three
        // calls are timed.
        QEVSQLiteHandler::handler().setUserDBWithUserId(userId);
        QEVContactDataHandler::handler()->loadContact();
        QEVMessageDataHandler::handler()->loadTopics();
        conversations = QEVMessageDataHandler::handler()->topics().size();
        contacts = QEVContactDataHandler::handler()->contacts().size();
    }
    // The sizes come from the last pass. They show that the load found the large school and not an
    // empty database.
    state.counters["conversations"] = double(conversations);
    state.counters["contacts"] = double(contacts);
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(5);

//! Twenty pushed contact updates in a row, as the connection handles each: stored as changes,
//! the address book marked for a reload; then the one address-book rebuild and the one
//! conversation reload the burst coalesces into.
void BM_TwentyPushedContactUpdates(benchmark::State& state) {
    resetHandlers();
    QEVSQLiteHandler::handler().setUserDBWithUserId(CoreDataBenchFixture::largeSchoolUser());
    QEVContactDataHandler::handler()->loadContact();
    QEVMessageDataHandler::handler()->loadTopics();
    // Taken after the set-up load, so the counter covers only rebuilds made in the loop.
    const quint64 rebuildsBefore = QEVContactDataHandler::handler()->rebuildCount();
    int round = 0;
    for (auto _ : state) {
        // The round number goes into the remark name: parent 0 becomes "备注0-1", then "备注0-2".
        // Without it, later rounds would push the values already stored.
        ++round;
        for (int i = 0; i < 20; ++i) {
            QEVContactParentProtocol push;
            push.teachers = QList<QEVContactParentProtocolTeacher>();
            push.parents = QList<QEVContactParentProtocolParent>{
                CoreDataBenchFixture::largeSchoolParent(i, round)};
            push.pubAccounts = QList<QEVContactParentProtocolPubAccount>();
            push.delContactIds = QList<qint64>();
            benchmark::DoNotOptimize(
                QEVContactDataHandler::handler()->saveContactToDBParent(push, true));
            QEVContactDataHandler::handler()->reloadContactLater();
        }
        // Runs the reloads that the 20 pushes left pending. It stays inside the timed loop,
        // otherwise only the database writes would be measured.
        QCoreApplication::processEvents();
    }
    // A total over the run, not per burst: 3 iterations push 60 updates, so one rebuild per burst
    // gives 3.
    state.counters["rebuilds"] =
        double(QEVContactDataHandler::handler()->rebuildCount() - rebuildsBefore);
}
BENCHMARK(BM_TwentyPushedContactUpdates)->Unit(benchmark::kMillisecond)->Iterations(3);

//! The first synchronisation: 2,000 cloud conversations with their ten newest messages each,
//! filed as the connection files a chain page.
void BM_FirstCloudSync(benchmark::State& state) {
    constexpr int kSessions = 2000;
    constexpr int kPerPage = 10;
    for (auto _ : state) {
        state.PauseTiming();
        resetHandlers();
        // A new account each pass, since messages already filed by an earlier pass would be found
        // by the duplicate check and skipped. The call opens and releases the store itself, so it
        // comes before the account is opened here.
        const qint64 userId = CoreDataBenchFixture::freshUserWithTeachers(kSessions);
        QEVSQLiteHandler::handler().setUserDBWithUserId(userId);
        QEVContactDataHandler::handler()->loadContact();
        auto* sessions = QEVSyncSessionManager::instance();
        QList<SessionInfoPtr> list;
        for (int i = 0; i < kSessions; ++i) {
            auto session = std::make_shared<SessionInfo>();
            session->sessionIndex = i;
            // -1 stands for no conversation yet; filing the session's first message replaces it.
            session->topicId = -1;
            session->userId = userId;
            // Session i belongs to teacher kFirstTeacher + i, the same id that the fresh account
            // stores and that cloudPage uses as sender.
            session->receiverIds = QList<qint64>{CoreDataBenchFixture::kFirstTeacher + i};
            list.append(session);
        }
        sessions->setSessions(list);
        sessions->saveData();
        state.ResumeTiming();

        auto* chats = QEVMessageDataHandler::handler();
        auto* book = QEVContactDataHandler::handler();
        for (int i = 0; i < kSessions; ++i) {
            sessions->setSyncIndex(i);
            const SessionInfoPtr session = sessions->sessions().at(i);
            const QList<QEVMessagePtr> page = CoreDataBenchFixture::cloudPage(i, kPerPage);
            // The batch lives to the end of this session's turn, so it spans one page of ten
            // messages and not the whole synchronisation.
            const QEVMessageDataHandler::UpdateBatch batch(chats);
            for (const QEVMessagePtr& message : page) {
                // On a fresh account this query finds nothing, so all 20,000 messages pay for the
                // check and go on to be filed.
                if (!QEVSQLiteHandler::handler()
                         .queryMessageWithOriginateId(message->mOriginateMessageID(),
                                                      message->mSenderId)
                         .isEmpty())
                    continue;
                const QEVContactUserPtr sender = book->getContact(message->mSenderId);
                if (!sender)
                    continue;
                QEVTopicPtr topic =
                    chats->getTopicWithContactId(sender->contactID, TopicReceiverType::Contact);
                // True for the first message of a page; the other nine find the conversation it
                // saved.
                if (!topic) {
                    topic =
                        std::make_shared<QEVTopic>(sender->contactID, TopicReceiverType::Contact);
                    topic->mTopicTilte = sender->alias;
                    // cloudPage puts the newest message first, so the conversation starts with the
                    // latest time of its page.
                    topic->mLatestRecTime = message->mRecvTime;
                    topic->mCreateTime = message->mRecvTime;
                    chats->saveTopic(topic);
                }
                message->mTopicId = topic->mTopicId;
                // Differs once per page, when -1 gives way to the real id. The nine messages after
                // it skip the update, which makes 2,000 updates instead of 20,000.
                if (session->topicId != topic->mTopicId) {
                    session->topicId = topic->mTopicId;
                    sessions->updateTopicId(*session);
                }
                chats->addMessage(message, topic, false);
            }
        }
        state.counters["conversations"] = double(chats->topics().size());
    }
}
BENCHMARK(BM_FirstCloudSync)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
