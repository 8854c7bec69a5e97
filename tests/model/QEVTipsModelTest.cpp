#include "model/models/QEVTipsModel.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "store/QEVSQLiteHandler.h"

#include <QSignalSpy>

namespace falen::test {
namespace {

class QEVTipsModelTest : public TipsDataFixture {
protected:
    static QEVMessagePtr tip(qint8 sessionType, qint64 serverId, qint64 secondsAgo = 0) {
        auto message = std::make_shared<QEVMessage>();
        message->sessionType = sessionType;
        message->setMOriginateMessageID(serverId);
        message->mContent = QStringLiteral("tip %1").arg(serverId);
        message->mRecvTime = QDateTime::fromSecsSinceEpoch(1'700'000'000 - secondsAgo);
        return message;
    }
    static void receive(const QList<QEVMessagePtr>& tips) {
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVTipsReciveNotification), tips);
    }
    static void page(qint8 sessionType, const QList<QEVMessagePtr>& tips)
    {
        FakeChatConnection::answerTipsPage(sessionType, tips);
    }
    static QList<qint64> serverIds(const QEVTipsModel& model) {
        QList<qint64> ids;
        for (const QEVMessagePtr& m : model.messages())
            ids << m->mOriginateMessageID();
        return ids;
    }
};

TEST_F(QEVTipsModelTest, PagesAskFromTheNewestThenFromTheBottomRowsExactTime) {
    QEVTipsModel model(SessionType::Homework);
    QSignalSpy finished(&model, &QEVTipsModel::didRequestFinishWithTips);
    QEVTipsUnReadHandler::handler()->setUnReadHomeWorkCount(4);

    model.requestTips();
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
    ASSERT_EQ(connection->historyRequests.size(), 1);
    const auto& first = connection->historyRequests.at(0);
    EXPECT_EQ(first.sessionType, SessionType::Homework);
    EXPECT_EQ(first.sessionIndex, -1);
    EXPECT_FALSE(first.date.isValid()); // carried as 0: the newest page
    EXPECT_EQ(first.length, 10);

    // The next page is asked from the bottom row's exact time: tips later in that second are
    // not skipped (the service gives the bottom row again, and the list drops it).
    const QEVMessagePtr bottom = tip(40, 8, 20);
    bottom->mRecvTime = bottom->mRecvTime.addMSecs(737);
    page(SessionType::Homework, {tip(40, 9, 10), bottom});
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).value<QEVTipsModel::TipList>().size(), 2);
    model.requestTips();
    EXPECT_EQ(connection->historyRequests.at(1).date.toMSecsSinceEpoch(),
              1'700'000'000'000 - 20'000 + 737);
    EXPECT_EQ(connection->historyRequests.at(1).length, 11); // ten beside the bottom one
    page(SessionType::Homework, {tip(40, 8, 20), tip(40, 7, 20)});
    EXPECT_EQ(serverIds(model), (QList<qint64>{9, 8, 7}));
    // The page reported is what it added: the bottom row it repeated is not news.
    EXPECT_EQ(finished.at(1).at(1).value<QEVTipsModel::TipList>().size(), 1);

    // An empty page is reported as one, and a failure as modelFailed.
    QSignalSpy failed(&model, &QEVModel::modelFailed);
    page(SessionType::Homework, {});
    EXPECT_TRUE(finished.at(2).at(1).value<QEVTipsModel::TipList>().isEmpty());
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifySynHistoryMessageFaild), QStringLiteral("会话不存在"));
    EXPECT_EQ(failed.count(), 1);

    // A page that never comes is given up, and the list may ask again.
    QEVManualTimeline timeline;
    model.requestTips();
    timeline.advance(QEVTipsModel::kPageTimeoutMs - 1);
    EXPECT_EQ(failed.count(), 1);
    timeline.advance(1);
    ASSERT_EQ(failed.count(), 2);
    EXPECT_EQ(model.errorMsg(), QString::fromUtf8(QEVTipsModel::kTimeoutText));

    // Offline: the counter is reset all the same, nothing is asked.
    connection->connected = false;
    QEVTipsUnReadHandler::handler()->setUnReadHomeWorkCount(2);
    model.requestTips();
    EXPECT_EQ(failed.count(), 3);
    EXPECT_EQ(connection->historyRequests.size(), 3);
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
}

// Tips a service fans out within one millisecond: each page asks past the ones of the bottom
// time the list holds, so the ten new ones come whatever the ties, and a page with fewer new
// ones than ten ends the paging.
TEST_F(QEVTipsModelTest, TipsOfOneMillisecondAreAllReachedPageByPage) {
    QEVTipsModel model(SessionType::ClassNotice);
    QSignalSpy finished(&model, &QEVTipsModel::didRequestFinishWithTips);
    QList<QEVMessagePtr> burst;
    for (qint64 id = 30; id >= 1; --id)
        burst << tip(20, id, 5);
    const auto lastPage = [&] { return finished.last().at(1).value<QEVTipsModel::TipList>(); };
    // The service's order (time, then id, newest first) from the bottom row's time back.
    const auto answer = [&](int length) {
        page(SessionType::ClassNotice, burst.mid(0, length));
    };

    model.requestTips();
    answer(connection->historyRequests.last().length);
    EXPECT_EQ(lastPage().size(), 10);
    model.requestTips();
    EXPECT_EQ(connection->historyRequests.last().length, 20);
    answer(connection->historyRequests.last().length);
    EXPECT_EQ(lastPage().size(), 10);
    model.requestTips();
    EXPECT_EQ(connection->historyRequests.last().length, 30);
    answer(connection->historyRequests.last().length);
    EXPECT_EQ(lastPage().size(), 10);
    model.requestTips();
    answer(connection->historyRequests.last().length);
    EXPECT_TRUE(lastPage().isEmpty());
    ASSERT_EQ(model.messages().size(), 30);
    EXPECT_EQ(model.messages().first()->mOriginateMessageID(), 30);
    EXPECT_EQ(model.messages().last()->mOriginateMessageID(), 1);

    // The request's length is one byte: past 117 ties it asks for all it can.
    QList<QEVMessagePtr> many;
    for (qint64 id = 200; id >= 1; --id)
        many << tip(20, id, 5);
    EXPECT_EQ(QEVTipsModel::pageLengthFrom(many.mid(0, 117)), 127);
    EXPECT_EQ(QEVTipsModel::pageLengthFrom(many), 127);
}

TEST_F(QEVTipsModelTest, PagesOfAnotherKindAndListedTipsAreNotAppended) {
    QEVTipsModel notices(SessionType::ClassNotice);
    QSignalSpy finished(&notices, &QEVTipsModel::didRequestFinishWithTips);
    page(SessionType::Homework, {tip(40, 1)});
    page(SessionType::Class, {tip(1, 2)});
    EXPECT_TRUE(notices.messages().isEmpty());
    EXPECT_EQ(finished.count(), 0);

    // A tip pushed while the first page was on its way is on the page too.
    receive({tip(20, 7, 1)});
    page(SessionType::ClassNotice, {tip(20, 7, 1), tip(20, 6, 2)});
    EXPECT_EQ(serverIds(notices), (QList<qint64>{7, 6}));
    receive({tip(20, 6, 2), tip(20, 5, 0)});
    EXPECT_EQ(serverIds(notices), (QList<qint64>{5, 7, 6}));
}

TEST_F(QEVTipsModelTest, ReceivedTipsJoinOnlyTheListOfTheirKind) {
    const qint8 tipTypes[] = {20, 31, 32, 40, 30};
    const struct {
        qint8 listType;
        QList<qint64> listed; // server id = index in tipTypes + 1, the batch's last on top
    } cases[] = {
        {SessionType::ClassNotice, {1}},
        {SessionType::Homework, {4}},
        {SessionType::Performance, {3, 2}},
    };
    for (const auto& c : cases) {
        QEVTipsModel model(c.listType);
        QSignalSpy received(&model, &QEVTipsModel::didRecivedTipsModel);
        QList<QEVMessagePtr> batch;
        for (int i = 0; i < 5; ++i)
            batch << tip(tipTypes[i], i + 1);
        receive(batch);
        EXPECT_EQ(serverIds(model), c.listed) << int(c.listType);
        EXPECT_EQ(received.count(), 1);
        // A batch with nothing of the kind still tells the screen.
        receive({tip(c.listType == SessionType::Homework ? 20 : 40, 99)});
        EXPECT_EQ(received.count(), 2);
        EXPECT_EQ(model.messages().size(), c.listed.size());
    }
}

TEST_F(QEVTipsModelTest, SentTipGoesOnTopStoredAndRefusalUndoesIt) {
    QEVClock::setNowForTesting(QDateTime::fromSecsSinceEpoch(1'700'000'500));
    QEVTipsModel homework(SessionType::Homework);
    QEVTipsModel notices(SessionType::ClassNotice);
    receive({tip(40, 3)});
    homework.sendTipsWithContent(QStringLiteral("王老师发了作业:背课文"), SessionType::Homework,
                                 {11, 12}, SendReceiverType::Class);
    QEVClock::setNowForTesting(std::nullopt);

    ASSERT_EQ(homework.messages().size(), 2);
    const QEVMessagePtr sent = homework.messages().first();
    EXPECT_EQ(sent->mSenderId, m_userId);
    EXPECT_EQ(sent->mRecvTime, QDateTime::fromSecsSinceEpoch(1'700'000'500));
    EXPECT_EQ(sent->mOriginateMessageID(), 0);
    EXPECT_EQ(sent->msgtype, 1u);
    EXPECT_EQ(sent->mReceivers.size(), 2);
    ASSERT_GT(sent->msgId, 0);
    EXPECT_TRUE(QEVSQLiteHandler::handler().queryTipMessageWithMessageId(sent->msgId));
    ASSERT_EQ(connection->sent.size(), 1);
    EXPECT_EQ(connection->sent.at(0).receiverIds, (QList<qint64>{11, 12}));
    EXPECT_EQ(connection->sent.at(0).receiverType, SendReceiverType::Class);

    QSignalSpy homeworkAlerts(&homework, &QEVTipsModel::sendRefused);
    QSignalSpy noticeAlerts(&notices, &QEVTipsModel::sendRefused);
    QSignalSpy finished(&homework, &QEVTipsModel::didRequestFinishWithTips);
    // A refusal of another id, or a chat refusal, touches nothing.
    auto* center = QEVNotificationCenter::defaultCenter();
    center->post(QString::fromLatin1(QEVTipsSensitiveWordNotify),
                 QString::number(sent->msgId + 1) + QStringLiteral(":违禁"));
    center->post(QString::fromLatin1(QEVErrorSensitiveWordNotify),
                 QString::number(sent->msgId) + QStringLiteral(":违禁"));
    EXPECT_EQ(homework.messages().size(), 2);
    EXPECT_EQ(homeworkAlerts.count() + noticeAlerts.count(), 0);

    center->post(QString::fromLatin1(QEVTipsSensitiveWordNotify),
                 QString::number(sent->msgId) + QStringLiteral(":违禁:词"));
    ASSERT_EQ(homeworkAlerts.count(), 1);
    EXPECT_EQ(homeworkAlerts.at(0).at(0).toString(),
              QStringLiteral("内容包含敏感词（违禁:词）,发送失败。"));
    EXPECT_EQ(noticeAlerts.count(), 0);
    EXPECT_EQ(serverIds(homework), (QList<qint64>{3}));
    EXPECT_FALSE(QEVSQLiteHandler::handler().queryTipMessageWithMessageId(sent->msgId));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(1).value<QEVTipsModel::TipList>().isEmpty());
}

} // namespace
} // namespace falen::test
