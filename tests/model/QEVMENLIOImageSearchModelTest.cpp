// The question history: pages read from the local table after each partner reply, offline pages,
// dropped requests while one is under way, and what each failure reports.
#include "model/models/QEVMENLIOImageSearchModel.h"
#include "model/PhotoQuestionFixture.h"
#include "ui/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTest>

using falen::test::PhotoQuestionFixture;
using Operation = falen::devserver::DevPartnerService::Operation;
using AnswerList = QEVMENLIOImageSearchModel::AnswerList;

namespace {

QList<qint64> idsOf(const AnswerList& records) {
    QList<qint64> ids;
    for (const auto& record : records)
        ids << record->image_search_id;
    return ids;
}

// The page of the last report of that kind.
AnswerList lastPage(const QSignalSpy& spy) {
    return spy.isEmpty() ? AnswerList() : spy.last().at(1).value<AnswerList>();
}

} // namespace

class QEVMENLIOImageSearchModelTest : public PhotoQuestionFixture {
protected:
    void SetUp() override {
        PhotoQuestionFixture::SetUp();
        qRegisterMetaType<AnswerList>("QEVMENLIOImageSearchModel::AnswerList");
        model = std::make_unique<QEVMENLIOImageSearchModel>();
        refreshed = std::make_unique<QSignalSpy>(
            model.get(), &QEVMENLIOImageSearchModel::didRefreshWithSearchIdArray);
        loaded = std::make_unique<QSignalSpy>(
            model.get(), &QEVMENLIOImageSearchModel::didLoadMoreWithSearchIdArray);
    }
    void TearDown() override {
        refreshed.reset();
        loaded.reset();
        model.reset();
        PhotoQuestionFixture::TearDown();
    }
    bool waitFor(const QSignalSpy& spy, int count) {
        return QTest::qWaitFor([&] { return spy.size() >= count; }, 10000);
    }

    std::unique_ptr<QEVMENLIOImageSearchModel> model;
    std::unique_ptr<QSignalSpy> refreshed;
    std::unique_ptr<QSignalSpy> loaded;
};

TEST_F(QEVMENLIOImageSearchModelTest, PartnerPagesAreStoredAndReadBackTenAtATime) {
    Partner& p = startPartner();
    p.seedHistory(kUser, 23);    // ids 5001 (oldest) … 5023 (newest)
    p.seedHistory(kUser + 1, 4); // someone else's, never shown

    model->fetchRefreshImageSearchHistory();
    EXPECT_TRUE(model->isOperating());
    ASSERT_TRUE(waitFor(*refreshed, 1));
    EXPECT_FALSE(model->isOperating());
    EXPECT_EQ(idsOf(lastPage(*refreshed)), PhotoQuestionFixture::idsDown(5023, 5014));
    EXPECT_EQ(model->maxRefreshImageSearchId(), 5014);

    // Each load-more asks below the oldest id shown and appends the table's next page.
    const struct { qint64 from, to; } pages[] = {{5013, 5004}, {5003, 5001}};
    int n = 0;
    for (const auto& page : pages) {
        model->fetchLoadMoreImageSearchHistory();
        ASSERT_TRUE(waitFor(*loaded, ++n));
        EXPECT_EQ(idsOf(lastPage(*loaded)), PhotoQuestionFixture::idsDown(page.from, page.to));
        EXPECT_EQ(model->maxRefreshImageSearchId(), page.to);
    }
    EXPECT_EQ(model->topicArray().size(), 23);
    // Past the oldest: an empty page, the bound back to 0, and again an empty page after that.
    for (int i = 0; i < 2; ++i) {
        model->fetchLoadMoreImageSearchHistory();
        ASSERT_TRUE(waitFor(*loaded, ++n));
        EXPECT_TRUE(lastPage(*loaded).isEmpty());
        EXPECT_EQ(model->maxRefreshImageSearchId(), 0);
    }
    EXPECT_EQ(p.requestCount(Operation::History), 5);

    // A refresh restarts at the newest ten; records sent again replace their rows.
    p.seedHistory(kUser, 1); // 5028 (after the other user's four), newer than all
    model->fetchRefreshImageSearchHistory();
    ASSERT_TRUE(waitFor(*refreshed, 2));
    EXPECT_EQ(model->topicArray().size(), 10);
    EXPECT_EQ(model->topicArray().first()->image_search_id, 5028);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryAllImageSearchHistoryWithMinId(5020).size(), 10);
    model->fetchLoadMoreImageSearchHistory();
    ASSERT_TRUE(waitFor(*loaded, ++n));
    model->fetchLoadMoreImageSearchHistory();
    ASSERT_TRUE(waitFor(*loaded, ++n));
    model->fetchLoadMoreImageSearchHistory();
    ASSERT_TRUE(waitFor(*loaded, ++n));
    QList<qint64> all = idsOf(model->topicArray());
    EXPECT_EQ(all.size(), 24);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "a record listed twice";
}

TEST_F(QEVMENLIOImageSearchModelTest, OfflinePagesComeFromTheTableAndLoadMoreAnswersLater) {
    QEVNetworkMonitor::setReachableForTesting(false);
    // Empty table: an empty page at once, bound 0.
    model->fetchRefreshImageSearchHistory();
    ASSERT_EQ(refreshed->size(), 1);
    EXPECT_TRUE(lastPage(*refreshed).isEmpty());
    EXPECT_EQ(model->maxRefreshImageSearchId(), 0);

    storeRecords(idsDown(112, 101));
    model->fetchRefreshImageSearchHistory();
    ASSERT_EQ(refreshed->size(), 2);
    EXPECT_EQ(idsOf(lastPage(*refreshed)), idsDown(112, 103));

    // The load-more answers after half a second; what is asked meanwhile is dropped.
    QElapsedTimer clock;
    clock.start();
    model->fetchLoadMoreImageSearchHistory();
    EXPECT_TRUE(model->isOperating());
    model->fetchLoadMoreImageSearchHistory();
    model->fetchRefreshImageSearchHistory();
    EXPECT_EQ(loaded->size(), 0);
    EXPECT_EQ(refreshed->size(), 2);
    ASSERT_TRUE(waitFor(*loaded, 1));
    EXPECT_GE(clock.elapsed(), QEVMENLIOImageSearchModel::kOfflineLoadMoreMsec - 50);
    QTest::qWait(700);
    EXPECT_EQ(loaded->size(), 1);
    EXPECT_EQ(idsOf(lastPage(*loaded)), idsDown(102, 101));
    EXPECT_EQ(model->topicArray().size(), 12);
    EXPECT_FALSE(model->isOperating());
}

TEST_F(QEVMENLIOImageSearchModelTest, ASecondRequestWhileOneWaitsIsDropped) {
    Partner::Options options;
    options.replyDelayMs = 300;
    Partner& p = startPartner(options);
    p.seedHistory(kUser, 3);
    model->fetchRefreshImageSearchHistory();
    model->fetchRefreshImageSearchHistory();
    model->fetchLoadMoreImageSearchHistory();
    ASSERT_TRUE(waitFor(*refreshed, 1));
    QTest::qWait(500);
    EXPECT_EQ(refreshed->size(), 1);
    EXPECT_EQ(loaded->size(), 0);
    EXPECT_EQ(p.requestCount(Operation::History), 1);
}

TEST_F(QEVMENLIOImageSearchModelTest, FailuresEndTheBusyMarkWithTheTablesPageOrTheAlert) {
    storeRecords(idsDown(203, 201));
    // A transport failure or a reply that is not JSON: the table's page, so spinners end.
    for (const bool notJson : {false, true}) {
        Partner::Options options;
        (notJson ? options.notJson : options.failing) << Operation::History;
        startPartner(options);
        const qsizetype before = refreshed->size();
        model->fetchRefreshImageSearchHistory();
        ASSERT_TRUE(waitFor(*refreshed, int(before) + 1)) << notJson;
        EXPECT_FALSE(model->isOperating());
        EXPECT_EQ(idsOf(lastPage(*refreshed)), idsDown(203, 201));
        model->fetchLoadMoreImageSearchHistory();
        ASSERT_TRUE(waitFor(*loaded, int(before) + 1));
        EXPECT_TRUE(lastPage(*loaded).isEmpty());
        EXPECT_FALSE(model->isOperating());
    }

    // The partner refuses a load-more: the alert, no report, the list and bound unchanged.
    falen::test::LocalHttpServer refusing;
    refusing.setAnswer(QStringLiteral("/cooperation_interface/image_search_history_co/"),
                       {200, R"({"status": 1, "msg": "busy", "result": [{"image_search_id": 9}]})",
                        "application/json"});
    pointPartnerAt(refusing.url(QStringLiteral("/")).port());
    model->fetchRefreshImageSearchHistory();
    ASSERT_TRUE(waitFor(*refreshed, 3));
    // A refresh does not consult the status: the record is stored and listed.
    EXPECT_EQ(idsOf(model->topicArray()), QList<qint64>({203, 202, 201, 9}));
    QSignalSpy failed(model.get(), &QEVMENLIOImageSearchModel::loadMoreFailed);
    const qsizetype loads = loaded->size();
    model->fetchLoadMoreImageSearchHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("查询失败"));
    QTest::qWait(100);
    EXPECT_EQ(loaded->size(), loads);
    EXPECT_FALSE(model->isOperating());
    EXPECT_EQ(model->topicArray().size(), 4);
    EXPECT_EQ(model->maxRefreshImageSearchId(), 9);
}

TEST_F(QEVMENLIOImageSearchModelTest, AReplyAfterTheModelIsGoneTouchesNothing) {
    Partner::Options options;
    options.replyDelayMs = 200;
    startPartner(options).seedHistory(kUser, 2);
    model->fetchRefreshImageSearchHistory();
    refreshed.reset();
    loaded.reset();
    model.reset();
    QTest::qWait(400);
    // The reply found nobody: nothing was stored.
    EXPECT_TRUE(QEVSQLiteHandler::handler().queryAllImageSearchHistory().isEmpty());
}
