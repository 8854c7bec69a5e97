// The class boards at the size of a large school, with its 5,000 topics on one board: the newest
// page, a browse reply with many changed and deleted topics stored and re-read, the window
// re-read after a like, and pulled comment notices.
#include "entity/QEVComment.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVNotice.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeForumConnection.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/common/QEVClaimedReply.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

#include <benchmark/benchmark.h>

namespace {

using falen::test::FakeForumConnection;
using falen::test::LargeSchoolFixture;
using falen::test::postReply;
using TopicList = QEVTopicModel::TopicList;

// The board the benchmarks read and write. The ids here must match what the fixture generates,
// because the benchmarks address stored topics by arithmetic on them.
constexpr qint64 kBoard = 600000;
constexpr qint64 kFirstTopic = 1000000;
// Topic ids run on from kFirstTopic without a gap, so the newest one is 1000000 + 5000 - 1 =
// 1004999.
constexpr int kTopics = 5000;

QEVSQLiteHandler& store() {
    return QEVSQLiteHandler::handler();
}

//! Opens the large school whose topics are all on one board, made once per process.
void openSchool() {
    // The benchmark library may call a benchmark function several times to settle its iteration
    // count, and every benchmark here opens the school. The static initialiser makes the costly
    // fixture run on the first call only.
    static const bool made = [] {
        // An id of its own keeps this school apart from the databases that other benchmarks open
        // under kOwnUserId.
        const qint64 id = LargeSchoolFixture::kOwnUserId + 1;
        store().setUserDBWithUserId(id);
        falen::test::LargeSchoolSize size;
        size.topicBoards = 1;
        const LargeSchoolFixture school = falen::test::generateLargeSchool(store(), size);
        QEVSetting::sharedSetting()->setUserId(id);
        return school.bigTopicId != 0;
    }();
    // Without the school every figure would be meaningless, so the process stops instead of
    // measuring an empty board.
    if (!made)
        std::abort();
}

// A topic as a full-topic reply brings it: 50 comments, 20 likes, 9 pictures.
std::shared_ptr<QEVForumTopic> fullTopic(qint64 id, int round) {
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = id;
    topic->forumId = kBoard;
    topic->type = 1;
    topic->author = LargeSchoolFixture::kFirstContactId;
    topic->authorName = QStringLiteral("王老师");
    topic->setContent(QStringLiteral("第%1次修改的班级活动通知").arg(round));
    // One millisecond per id makes times rise with ids: topic 1004999 is 1 ms later than 1004998,
    // so both orders agree on which is newest.
    topic->time = QDateTime::fromMSecsSinceEpoch(1'450'000'000'000LL + id);
    for (int p = 0; p < 9; ++p) {
        topic->imgUrl << QStringLiteral("http://pic/%1/%2.webp").arg(id).arg(p);
        topic->thumbUrl << QStringLiteral("http://pic/%1/%2_s.webp").arg(id).arg(p);
    }
    QList<std::shared_ptr<QEVComment>> comments;
    for (int c = 0; c < 50; ++c) {
        auto comment = std::make_shared<QEVComment>();
        // A hundred ids are set aside per topic and 50 used, so comments of different topics
        // cannot collide: 1004999 has 100499900 to 100499949, and the next topic would start at
        // 100500000.
        comment->aId = id * 100 + c;
        comment->topicId = id;
        comment->author = LargeSchoolFixture::kFirstContactId + c;
        comment->authorName = QStringLiteral("家长%1").arg(c);
        comment->content = QStringLiteral("收到，谢谢老师");
        comment->time = topic->time;
        comments << comment;
    }
    topic->setComments(comments);
    for (int l = 0; l < 20; ++l) {
        auto like = std::make_shared<QEVLike>();
        like->topicId = id;
        like->author = LargeSchoolFixture::kFirstContactId + l;
        like->authorName = QStringLiteral("家长%1").arg(l);
        like->time = topic->time;
        topic->likes << like;
    }
    return topic;
}

// A browse reply's entry for a topic: just the id and what happened to it. The content of a
// changed topic comes separately, from fullTopic().
std::shared_ptr<QEVForumTopic> mark(qint64 id, SyncOperation op) {
    auto topic = std::make_shared<QEVForumTopic>();
    topic->aId = id;
    topic->oper = qint8(op);
    return topic;
}

// The board's newest page as a feed reads it offline, its new-topic notices cleared.
void BM_NewestPageOfTheBigBoard(benchmark::State& state) {
    openSchool();
    FakeForumConnection connection;
    connection.connected = false;
    const auto model = QEVTopicModel::withForumId(kBoard);
    for (auto _ : state) {
        model->fetchRefreshTopics();
        benchmark::DoNotOptimize(model->topicArray().size());
    }
    // Checked once, outside the timing. The size is tested first, so first() is not called on an
    // empty list.
    if (model->topicArray().size() != 10 || model->topicArray().first()->aId != kFirstTopic + 4999)
        state.SkipWithError("not the newest page");
}
BENCHMARK(BM_NewestPageOfTheBigBoard)->Unit(benchmark::kMillisecond);

// A refresh whose browse reply marks 10 topics Changed (each fetched with 50 comments, 20 likes
// and 9 pictures) and 50 Deleted: deletions, the full topics stored, and the newest page read.
void BM_BrowseReplyStoredAndReread(benchmark::State& state) {
    openSchool();
    FakeForumConnection connection;
    const auto model = QEVTopicModel::withForumId(kBoard);
    const qint64 newest = kFirstTopic + kTopics - 1;
    TopicList deleted;
    // Ids 1004899 down to 1004850. They lie well below the ten changed topics, 1004999 to 1004990,
    // so no topic is marked both changed and deleted.
    for (int i = 0; i < 50; ++i)
        deleted << fullTopic(newest - 100 - i, 0);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number goes into the content of the changed topics, so each iteration stores
        // text that differs from the one before.
        ++round;
        {
            // The deleted topics are back for the next round.
            QEVSQLiteHandler::Transaction transaction(store());
            // Untimed, and needed because the previous iteration deleted these topics: without it,
            // later rounds would have nothing to delete.
            for (const auto& topic : deleted)
                store().insertIntoTopicWithTopic(*topic);
            transaction.commit();
        }
        TopicList marks;
        TopicList full;
        for (int i = 0; i < 10; ++i) {
            marks << mark(newest - i, SyncOperation::Changed);
            full << fullTopic(newest - i, round);
        }
        // The browse reply then has 60 marks, 10 changed and 50 deleted, while the full topics
        // cover the 10 changed ones only.
        for (const auto& topic : deleted)
            marks << mark(topic->aId, SyncOperation::Deleted);
        auto browse = std::make_shared<QEVForumBrowseProtocol>();
        browse->topics = marks;
        auto topics = std::make_shared<QEVForumGetTopicProtocol>();
        topics->topics = full;
        state.ResumeTiming();

        model->fetchRefreshTopics();
        // The order matters: the refresh sends the browse request, and the browse reply makes the
        // model ask for the full topics. Each ticket is therefore looked up only after the step
        // that creates it.
        postReply(QEVNotifyForumBrowse, connection.lastTicket(0x4103), browse);
        postReply(QEVNotifyGetTopic, connection.lastTicket(0x4121), topics);
        if (model->isOperating() || model->topicArray().first()->comments().size() != 52) {
            state.SkipWithError("exchange did not end with the stored topics");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
}
BENCHMARK(BM_BrowseReplyStoredAndReread)->Unit(benchmark::kMillisecond);

// A feed that shows 200 topics re-reads them all after a like.
void BM_WindowRereadAfterALike(benchmark::State& state) {
    openSchool();
    QEVManualTimeline timeline;
    FakeForumConnection connection;
    connection.connected = false;
    const auto model = QEVTopicModel::withForumId(kBoard);
    model->fetchRefreshTopics();
    // Offline load-more finishes after a delay on the timeline, which is advanced by hand, so no
    // real time is spent waiting. The loop relies on the board holding at least 200 topics.
    while (model->topicArray().size() < 200) {
        model->fetchLoadMoreTopics();
        timeline.advance(QEVTopicModel::kOfflineLoadMoreMs);
    }
    // Offline was only for filling the window from the store; the like needs a connection to get
    // its ticket and reply.
    connection.connected = true;
    // Taken once before the loop, so every iteration likes the same topic, the fourth in the
    // window.
    const auto liked = model->topicArray().at(3);
    for (auto _ : state) {
        model->likeTopic(liked);
        postReply(QEVNotifyPublicLike, connection.lastTicket(0x4109));
    }
    // A window of another size would mean that the timed re-reads covered a different number of
    // topics.
    if (model->topicArray().size() != 200)
        state.SkipWithError("window changed");
    state.counters["topics"] = double(model->topicArray().size());
}
BENCHMARK(BM_WindowRereadAfterALike)->Unit(benchmark::kMillisecond);

// 1,000 comment notices pulled 10 to a batch, each batch stored whole and added to the unread
// list and counters.
void BM_ThousandPulledCommentNotices(benchmark::State& state) {
    openSchool();
    QList<QList<std::shared_ptr<QEVNotice>>> batches;
    for (int b = 0; b < 100; ++b) {
        QList<std::shared_ptr<QEVNotice>> batch;
        for (int n = 0; n < 10; ++n) {
            // Runs from 0 to 999 across the batches: batch 3, notice 7 is 37. It makes the reply
            // and comment ids unique.
            const int i = b * 10 + n;
            auto notice = std::make_shared<QEVNotice>();
            notice->replyID = 5'000'000 + i;
            notice->commentID = 5'000'000 + i;
            notice->forumID = kBoard;
            notice->topicID = kFirstTopic + i % kTopics;
            // Fifty followers take turns, 20 notices each: notice 137 comes from follower 37,
            // whose name and picture use the same number.
            notice->followerID = LargeSchoolFixture::kFirstContactId + i % 50;
            notice->followerName = QStringLiteral("家长%1").arg(i % 50);
            notice->followerAvatarURL = QStringLiteral("http://avatar/%1.webp").arg(i % 50);
            notice->commentAuthorID = LargeSchoolFixture::kOwnUserId;
            notice->content = QStringLiteral("同意");
            notice->date = QDateTime::fromMSecsSinceEpoch(1'460'000'000'000LL + i * 1000LL);
            batch << notice;
        }
        batches << batch;
    }
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    for (auto _ : state) {
        state.PauseTiming();
        // The same notices are inserted in every iteration, so those of the last one are cleared
        // first, outside the timing.
        notices->removeAllCommentNotice();
        state.ResumeTiming();
        for (const auto& batch : batches) {
            if (!notices->insertNoticesToDB({}, batch))
                state.SkipWithError("batch not stored");
        }
    }
    // Clearing happens at the start of an iteration, so the last iteration's notices are still
    // there to be counted.
    state.counters["unread"] = double(notices->unReadCommentNoticeCount());
}
BENCHMARK(BM_ThousandPulledCommentNotices)->Unit(benchmark::kMillisecond);

} // namespace
