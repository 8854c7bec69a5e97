// A question's way from the uploaded picture to an answer or the failure: the poll count, the
// limit of eleven replies, and every failure ending the search instead of leaving it waiting.
#include "model/models/QEVMENLIOQuestionSearch.h"
#include "model/PhotoQuestionFixture.h"
#include "ui/LocalHttpServer.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

using falen::test::PhotoQuestionFixture;
using Operation = falen::devserver::DevPartnerService::Operation;
using Failure = QEVMENLIOQuestionSearch::Failure;

// Each test sets up a partner, runs one search on the picture stored in photo, and reads the
// outcome from the recorded signals and the partner's request counts.
class QEVMENLIOQuestionSearchTest : public PhotoQuestionFixture {
protected:
    void SetUp() override {
        PhotoQuestionFixture::SetUp();
        photo = documentsRoot() + QStringLiteral("/question.jpg");
        QImage picture(400, 300, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before it is saved.
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(photo, "JPG", 100));
    }

    // One search with the spies on its signals. The members are destroyed in reverse order, so the
    // spies go before the search they watch. Held by pointer, they also keep their addresses when
    // a Run is returned or moved.
    struct Run {
        std::unique_ptr<QEVMENLIOQuestionSearch> search;
        std::unique_ptr<QSignalSpy> progress, uploaded, answered, failed;
        // Reads both spies without a null check, so it is meant for a Run that came from start().
        bool ended() const { return !answered->isEmpty() || !failed->isEmpty(); }
    };
    Run start() {
        Run run;
        run.search = std::make_unique<QEVMENLIOQuestionSearch>(kUser);
        run.progress = std::make_unique<QSignalSpy>(run.search.get(),
                                                    &QEVMENLIOQuestionSearch::uploadProgress);
        run.uploaded =
            std::make_unique<QSignalSpy>(run.search.get(), &QEVMENLIOQuestionSearch::uploaded);
        run.answered =
            std::make_unique<QSignalSpy>(run.search.get(), &QEVMENLIOQuestionSearch::answered);
        run.failed =
            std::make_unique<QSignalSpy>(run.search.get(), &QEVMENLIOQuestionSearch::failed);
        // Submitted only once all four spies are attached, so that even a failure reported from
        // inside this call is recorded.
        run.search->submitQuestionsImageWithFilePath(photo);
        return run;
    }

    //! Why the run failed (the only failure it reported).
    static Failure failure(const Run& run) {
        // EXPECT rather than ASSERT, because a googletest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(run.failed->size(), 1);
        // The fallback only avoids first() on an empty list; by then the size check has already
        // failed the test.
        return run.failed->isEmpty() ? Failure::NotReadable
                                     : run.failed->first().at(0).value<Failure>();
    }

    QString photo;
};

// Runs the same search against partners that solve the question after different numbers of polls.
// With unsolvedPolls at 2, two replies come back unsolved and the third answers, so three polls
// are expected; -1 stands for a partner that does not solve it.
TEST_F(QEVMENLIOQuestionSearchTest, AnsweredOrFailedAfterAtMostElevenReplies) {
    const struct {
        const char* name;
        int unsolvedPolls;
        int polls;
        bool answered;
    } cases[] = {
        {"first reply answers", 0, 1, true},
        {"third reply answers", 2, 3, true},
        {"eleventh reply answers", 10, 11, true},
        {"never answered", -1, 11, false},
    };
    for (const auto& c : cases) {
        Partner::Options options;
        options.unsolvedPolls = c.unsolvedPolls;
        Partner& p = startPartner(options);
        Run run = start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.ended(); }, 15000)) << c.name;
        // Leaves time for a surplus poll or a second report to show up before the counts are read.
        QTest::qWait(100);
        EXPECT_EQ(p.requestCount(Operation::Submit), 1) << c.name;
        EXPECT_EQ(p.requestCount(Operation::Result), c.polls) << c.name;
        EXPECT_EQ(run.search->searchCycleCount(), c.polls) << c.name;
        EXPECT_EQ(run.answered->size(), c.answered ? 1 : 0) << c.name;
        EXPECT_EQ(run.failed->size(), c.answered ? 0 : 1) << c.name;
        if (!c.answered) {
            // Eleven proper replies without an answer count as a picture that could not be read,
            // not as a fault of the partner.
            EXPECT_EQ(failure(run), Failure::NotReadable) << c.name;
        }
        ASSERT_EQ(run.uploaded->size(), 1);
        EXPECT_EQ(run.uploaded->first().at(0).toLongLong(), p.questions().last().imageSearchId);
        // The partner got the file as it was written, named after the file.
        EXPECT_EQ(p.questions().last().imageName, QStringLiteral("question.jpg"));
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so scaling or re-encoding the picture before the upload would
        // fail here.
        EXPECT_EQ(p.questions().last().picture, file.readAll());
        if (c.answered) {
            const auto record = run.answered->first().at(0).value<QEVMNLIOAnswerModel>();
            EXPECT_TRUE(record.isFiguredOut());
            EXPECT_FALSE(record.answer_html_content.isEmpty());
        }
        // The upload reported its progress up to the whole picture.
        ASSERT_FALSE(run.progress->isEmpty()) << c.name;
        EXPECT_DOUBLE_EQ(run.progress->last().at(0).toDouble(), 1.0);
    }
}

// A partner at fault is named so, never as a question it could not read.
TEST_F(QEVMENLIOQuestionSearchTest, TransportErrorsAndUnreadableRepliesFail) {
    const struct {
        const char* name;
        Operation operation;
        bool notJson;
        // Whether the upload succeeds before the fault strikes. It also gives the expected number
        // of polls: one if the fault is in the poll, none if it is in the upload.
        bool uploaded;
    } cases[] = {
        {"upload answered HTTP 503", Operation::Submit, false, false},
        {"upload reply not JSON", Operation::Submit, true, false},
        {"poll answered HTTP 503", Operation::Result, false, true},
        {"poll reply not JSON", Operation::Result, true, true},
    };
    for (const auto& c : cases) {
        Partner::Options options;
        // Keeps the partner from solving the question, so an answer cannot end the run before the
        // fault does.
        options.unsolvedPolls = -1;
        (c.notJson ? options.notJson : options.failing) << c.operation;
        Partner& p = startPartner(options);
        Run run = start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.ended(); }, 15000)) << c.name;
        QTest::qWait(100);
        EXPECT_EQ(run.failed->size(), 1) << c.name;
        EXPECT_EQ(failure(run), Failure::ServiceFault) << c.name;
        EXPECT_EQ(run.uploaded->size(), c.uploaded ? 1 : 0) << c.name;
        // One bad poll reply ends the search at once; it is not asked again up to the limit of
        // eleven.
        EXPECT_EQ(p.requestCount(Operation::Result), c.uploaded ? 1 : 0) << c.name;
    }

    // Nobody listens where the partner should be.
    startPartner();
    // Starting and then stopping leaves the search with a partner address that refuses
    // connections. That is reported as Unreachable, apart from the ServiceFault of a partner that
    // does reply, but badly.
    stopPartner();
    Run down = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down.ended(); }, 15000));
    EXPECT_EQ(failure(down), Failure::Unreachable);

    // A picture that cannot be read is not sent at all.
    startPartner();
    // start() submits whatever path photo holds, and no file was written under this one.
    photo = documentsRoot() + QStringLiteral("/missing.jpg");
    Run run = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.ended(); }, 5000));
    EXPECT_EQ(failure(run), Failure::NotSent);
    EXPECT_EQ(partner->requestCount(Operation::Submit), 0);
}

// Uses a plain server with canned replies, so that well-formed JSON lacking the expected content
// can be sent for each of the two steps.
TEST_F(QEVMENLIOQuestionSearchTest, RepliesWithoutAnIdOrARecord) {
    falen::test::LocalHttpServer server;
    const QString submitPath = QStringLiteral("/cooperation_interface/submit_question_image_co/");
    const QString resultPath = QStringLiteral("/cooperation_interface/get_image_search_result_co/");
    pointPartnerAt(server.url(QStringLiteral("/")).port());

    // An upload reply without a search id: the failure view, no poll for question 0.
    server.setAnswer(submitPath, {200, R"({"status": 0, "result": {}})", "application/json"});
    Run run = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.ended(); }, 5000));
    EXPECT_EQ(failure(run), Failure::ServiceFault);
    EXPECT_EQ(server.requestCount(resultPath), 0);

    // Poll replies without a record count as unanswered and keep asking about the same id.
    server.setAnswer(submitPath,
                     {200, R"({"result": {"image_search_id": "8123"}})", "application/json"});
    // The result is an empty array here, where a record would be expected.
    server.setAnswer(resultPath, {200, R"({"status": 0, "result": []})", "application/json"});
    Run again = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.ended(); }, 15000));
    EXPECT_EQ(failure(again), Failure::NotReadable);
    // The reply carried the id as a JSON string, and it must still arrive as the number 8123.
    EXPECT_EQ(again.uploaded->first().at(0).toLongLong(), 8123);
    EXPECT_EQ(server.requestCount(resultPath), 11);
}

// Checks that stop() is final: the reply still on its way is ignored, no further poll follows, and
// neither answered nor failed is reported.
TEST_F(QEVMENLIOQuestionSearchTest, StoppedWhileAReplyIsUnderWaySendsNothingMore) {
    Partner::Options options;
    options.unsolvedPolls = -1;
    options.replyDelayMs = 150;
    Partner& p = startPartner(options);
    Run run = start();
    // The second poll has reached the partner, but its reply is held back for 150 ms, so stop()
    // falls between the request and the reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.requestCount(Operation::Result) == 2; }, 10000));
    run.search->stop();
    // Four times the reply delay, enough for the held reply to arrive and for a third poll to be
    // seen if one were sent.
    QTest::qWait(600);
    EXPECT_EQ(p.requestCount(Operation::Result), 2);
    // The cycle count rises with replies handled, not with requests sent: two polls went out, but
    // only the first reply was taken.
    EXPECT_EQ(run.search->searchCycleCount(), 1);
    EXPECT_FALSE(run.ended());
}
