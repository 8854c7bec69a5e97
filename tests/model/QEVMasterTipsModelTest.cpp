/*
 * Drives the model behind the lists of received and sent notices, with a recording connection in
 * place of the server. A test asks for a page or sends a notice, then posts the notification that
 * would carry the answer, and checks the list, the signals and the local store. Replies for
 * received notices carry the ticket of their request, and only the awaited one may change the
 * list; replies for sent notices carry none. Several models often live at once, because they all
 * hear the same notifications and must take only their own.
 */
#include "model/models/QEVMasterTipsModel.h"

#include "entity/QEVMasterMessage.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "protocol/common/QEVClaimedReply.h"
#include "store/QEVSQLiteHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

namespace falen::test {
namespace {

using MessageList = QEVMasterTipsModel::MessageList;

class QEVMasterTipsModelTest : public TipsDataFixture {
protected:
    // Ids rise with the times, a minute apart.
    static std::shared_ptr<QEVMasterMessage> notice(qint64 id) {
        auto m = std::make_shared<QEVMasterMessage>();
        m->messageId = id;
        m->author = 2001;
        m->authorName = QStringLiteral("王芳");
        m->content = QStringLiteral("王芳发了管理员通知:第%1条").arg(id);
        // Notice 5, for example, is dated 1'700'000'300, so ordering by id and ordering by time
        // agree.
        m->time = QDateTime::fromSecsSinceEpoch(1'700'000'000 + id * 60);
        return m;
    }
    // Newest first, the order in which the lists are expected: notices(1, 3) holds 3, 2, 1.
    static MessageList notices(qint64 from, qint64 to) {
        MessageList list;
        for (qint64 id = to; id >= from; --id)
            list << notice(id);
        return list;
    }
    static QList<qint64> ids(const MessageList& list) {
        QList<qint64> out;
        for (const auto& m : list)
            out << m->messageId;
        return out;
    }
    // The ids that notices(from, to) would hold, in the same descending order, for comparison with
    // ids().
    static QList<qint64> range(qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 id = to; id >= from; --id)
            out << id;
        return out;
    }
    static void post(const char* name, const QVariant& object) {
        QEVNotificationCenter::defaultCenter()->post(QString::fromLatin1(name), object);
    }
    //! A page of received notices answering the request of `ticket` (the one asked last
    //! unless told).
    void receivedPage(std::optional<MessageList> page, quint64 ticket = 0) {
        auto reply = std::make_shared<QEVNoticeMessageListProtocol>();
        reply->messages = std::move(page);
        QEVClaimedReply claimed;
        // Tickets follow the number of requests recorded so far: after the second request the
        // default is 2. It therefore fits only the latest request; an older or foreign one must be
        // named.
        claimed.ticket = ticket != 0 ? ticket : quint64(connection->receivedNoticePages.size());
        claimed.reply = reply;
        post(QEVMasterNoticeListNotify, QVariant::fromValue(claimed));
    }
    void receivedPageRefused(qint16 result, const QString& text) {
        QEVClaimedReply claimed;
        claimed.ticket = quint64(connection->receivedNoticePages.size());
        claimed.result = result;
        claimed.text = text;
        post(QEVMasterNoticeListErrorNotify, QVariant::fromValue(claimed));
    }
    // Without a ticket, unlike a received page.
    static void sentPage(const MessageList& page) {
        auto reply = std::make_shared<QEVNoticeSendedMessageProtocol>();
        reply->messages = page;
        post(QEVNoticeSendedMessageNotify, QVariant::fromValue(reply));
    }
};

// Offline, both lists are served from the store within the call. The id ranges of the two tables
// do not overlap, so a record read from the wrong table would show at once.
TEST_F(QEVMasterTipsModelTest, OfflineListsReadElevenAtATimeFromTheirOwnTable) {
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    ASSERT_TRUE(store.insertIntoReceivedMasterMessageWithMessages(notices(1, 25)));
    ASSERT_TRUE(store.insertIntoMasterMessageWithMessages(notices(101, 103)));
    connection->connected = false;

    QEVMasterTipsModel received(20);
    QSignalSpy finished(&received, &QEVMasterTipsModel::didRequestFinishWithTips);
    received.requestMasterNoticeListWithLastMsgId(0);
    // Reported before the call returns.
    ASSERT_EQ(finished.count(), 1);
    // The page travels as an optional, so that a missing list can be told from an empty one.
    const auto first = finished.at(0).at(1).value<std::optional<MessageList>>();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(ids(*first), range(15, 25));
    received.requestMasterNoticeListWithLastMsgId(15);
    // The bound is exclusive: below 15 come 14 to 4, and below 4 only 3 to 1, which makes the last
    // page three records long.
    received.requestMasterNoticeListWithLastMsgId(4);
    EXPECT_EQ(ids(received.messages()), range(1, 25));
    EXPECT_EQ(finished.at(2).at(1).value<std::optional<MessageList>>()->size(), 3);

    QEVMasterTipsModel sent(20);
    sent.requestMasterTipsWithLastMsgId(0);
    EXPECT_EQ(ids(sent.messages()), range(101, 103));
    EXPECT_TRUE(connection->receivedNoticePages.isEmpty());
    EXPECT_TRUE(connection->sentNoticePages.isEmpty());
}

// Follows two models side by side through paging, a page without a list, and errors, checking each
// time that the other model is left alone.
TEST_F(QEVMasterTipsModelTest, OnlinePagesGoBehindTheRecordsHeldAndStayInTheirList) {
    QEVMasterTipsModel received(20);
    QEVMasterTipsModel sent(20);
    QSignalSpy receivedPages(&received, &QEVMasterTipsModel::didRequestFinishWithTips);
    QSignalSpy sentPages(&sent, &QEVMasterTipsModel::didRequestFinishWithTips);

    received.requestMasterNoticeListWithLastMsgId(0);
    ASSERT_EQ(connection->receivedNoticePages.size(), 1);
    EXPECT_EQ(connection->receivedNoticePages.at(0).mode, 1);
    EXPECT_EQ(connection->receivedNoticePages.at(0).msgId, 0);
    // Online a page is ten records, while the store is read eleven at a time.
    EXPECT_EQ(connection->receivedNoticePages.at(0).count, 10);
    EXPECT_TRUE(receivedPages.isEmpty());
    receivedPage(notices(21, 30));

    // The mode set here goes out with the next request; the one already sent carried 1.
    received.setMode(2);
    received.requestMasterNoticeListWithLastMsgId(21);
    EXPECT_EQ(connection->receivedNoticePages.at(1).mode, 2);
    EXPECT_EQ(connection->receivedNoticePages.at(1).msgId, 21);
    receivedPage(notices(11, 20));
    EXPECT_EQ(ids(received.messages()), range(11, 30));

    // A sent page is stored by the model and shown only by the sent list.
    sent.requestMasterTipsWithLastMsgId(0);
    ASSERT_EQ(connection->sentNoticePages.size(), 1);
    sentPage(notices(201, 202));
    EXPECT_EQ(ids(sent.messages()), range(201, 202));
    EXPECT_EQ(ids(received.messages()), range(11, 30));
    // The test stored nothing itself, so these records can only have come from handling the page.
    EXPECT_EQ(ids(QEVSQLiteHandler::handler().queryMasterMessagesWithLimit(11)), range(201, 202));
    EXPECT_EQ(receivedPages.count(), 2);
    EXPECT_EQ(sentPages.count(), 1);

    // A page whose records failed to read arrives without a list.
    received.requestMasterNoticeListWithLastMsgId(11);
    receivedPage(std::nullopt);
    ASSERT_EQ(receivedPages.count(), 3);
    // The request still ends with a report, only without a list, and the twenty records already
    // held stay.
    EXPECT_FALSE(receivedPages.at(2).at(1).value<std::optional<MessageList>>().has_value());
    EXPECT_EQ(received.messages().size(), 20);

    // Errors reach the list they belong to.
    QSignalSpy receivedFailed(&received, &QEVModel::modelFailed);
    QSignalSpy sentFailed(&sent, &QEVModel::modelFailed);
    // Asked again first, so that the refusal carries the ticket of a page that is being awaited.
    received.requestMasterNoticeListWithLastMsgId(11);
    receivedPageRefused(1, QStringLiteral("服务器忙"));
    EXPECT_EQ(receivedFailed.count(), 1);
    post(QEVNoticeSendedMessageErrorNotify, QStringLiteral("服务器忙"));
    // Unchanged at one: the error of the sent list did not reach the received list.
    EXPECT_EQ(receivedFailed.count(), 1);
    EXPECT_EQ(sentFailed.count(), 1);
}

// The conversation list asks for the newest notices as the list does: a page this model did not
// ask for, or one that comes again, never joins its list.
TEST_F(QEVMasterTipsModelTest, OnlyThePageItAskedForJoinsTheList) {
    QEVMasterTipsModel received(20);
    QSignalSpy pages(&received, &QEVMasterTipsModel::didRequestFinishWithTips);
    // No request has been made yet, so there is no awaited ticket that 77 could match.
    receivedPage(notices(21, 30), 77); // asked by another screen before this one asked
    received.requestMasterNoticeListWithLastMsgId(0);
    receivedPage(notices(21, 30), 77);
    EXPECT_TRUE(pages.isEmpty());
    receivedPage(notices(21, 30));
    // The same ticket a second time. The first answer used it up, so the count stays at one and no
    // record is doubled.
    receivedPage(notices(21, 30));
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(ids(received.messages()), range(21, 30));
}

// A page of received notices that cannot come shows what the store holds from where it would
// have started, then fails with the reason: no connection, nothing sent, the server's refusal,
// the connection lost, no answer in time (the request is given up then). An answer after that
// is not taken.
TEST_F(QEVMasterTipsModelTest, AFailedPageShowsTheStoredNoticesThenFails) {
    ASSERT_TRUE(QEVSQLiteHandler::handler().insertIntoReceivedMasterMessageWithMessages(
        notices(1, 25)));
    // Time moves only when the test advances it, so the page timeout is reached without waiting
    // for it.
    QEVManualTimeline timeline;
    const struct {
        const char* name;
        // Each case sets just one of the two: before for a page that cannot be sent, after for one
        // that is sent and then goes wrong.
        std::function<void()> before; // before the request
        std::function<void()> after;  // while its answer is awaited
        QString reason;
    } cases[] = {
        {"offline", [&] { connection->connected = false; }, {}, QString()},
        {"not sent", [&] { connection->sendsNothing = true; }, {}, QString()},
        {"refused", {}, [&] { receivedPageRefused(2, QStringLiteral("服务器忙")); },
         QStringLiteral("服务器忙")},
        {"connection lost", {},
         [&] {
             receivedPageRefused(QEVClaimedReply::kResultConnectionLost,
                                 QStringLiteral("网络连接已断开"));
         },
         QString()},
        {"no answer", {}, [&] { timeline.advance(1); },
         QString::fromUtf8(QEVMasterTipsModel::kTimeoutText)},
    };
    for (const auto& c : cases) {
        // The connection is shared by all cases, so the switches set by the earlier ones are put
        // back first.
        connection->connected = true;
        connection->sendsNothing = false;
        QEVMasterTipsModel model(20);
        QSignalSpy pages(&model, &QEVMasterTipsModel::didRequestFinishWithTips);
        QSignalSpy failed(&model, &QEVModel::modelFailed);
        // An empty std::function tests false, and calling it would throw.
        if (c.before)
            c.before();
        model.requestMasterNoticeListWithLastMsgId(15);
        if (c.after) {
            // Stops one millisecond short of the limit, where nothing may have failed yet. The "no
            // answer" case then advances the last one and reaches it.
            timeline.advance(QEVMasterTipsModel::kPageTimeoutMs - 1);
            EXPECT_TRUE(failed.isEmpty()) << c.name;
            c.after();
        }
        ASSERT_EQ(failed.count(), 1) << c.name;
        EXPECT_EQ(model.errorCode(), QEVMasterTipsModel::kPageFailed) << c.name;
        // A lost connection gives an empty reason although its notification carried a text; only
        // the server's refusal and the timeout have words to show.
        EXPECT_EQ(model.errorMsg(), c.reason) << c.name;
        // Eleven stored records below the requested bound of 15, from 14 down to 4.
        EXPECT_EQ(ids(model.messages()), range(4, 14)) << c.name;
        EXPECT_EQ(pages.count(), 1) << c.name;
        // This page carries the latest ticket, but the request has already ended in failure, so it
        // brings no second report.
        receivedPage(notices(5, 14));
        EXPECT_EQ(pages.count(), 1) << c.name;
    }
    // Only the request that timed out was given up at the connection. It was the last one made, so
    // its ticket equals the number of requests.
    EXPECT_EQ(connection->retired, QList<quint64>{quint64(connection->receivedNoticePages.size())});
}

// Sends three times on one model and answers with a banned word, another refusal and an
// acceptance. A second model listens throughout and must take none of the answers it is checked
// for.
TEST_F(QEVMasterTipsModelTest, SendingAndTheThreeAnswers) {
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setUserName(QStringLiteral("王芳"));
    setting->setAvatarURL(QStringLiteral("a#b"));
    QEVMasterTipsModel model(20);
    QEVMasterTipsModel bystander(20);
    model.insertTip(notice(5));
    QSignalSpy success(&model, &QEVMasterTipsModel::didMasterSendNoticeSuccess);
    QSignalSpy refused(&model, &QEVMasterTipsModel::sendRefused);
    QSignalSpy failed(&model, &QEVModel::modelFailed);
    QSignalSpy bystanderRefused(&bystander, &QEVMasterTipsModel::sendRefused);

    const QJsonObject receivers{{QStringLiteral("classIds"), QJsonArray{101}},
                                {QStringLiteral("members"), QJsonArray{}},
                                {QStringLiteral("groupIds"), QJsonArray{}}};
    const auto send = [&](const QString& text) {
        model.sendMasterTipsWithContent(text, receivers, 10);
    };

    // Banned words: the alert names them, the list stays as it was.
    send(QStringLiteral("违禁词"));
    ASSERT_EQ(connection->sentNotices.size(), 1);
    const QEVSendNoticeMessageProtocol& codec = connection->sentNotices.at(0);
    EXPECT_EQ(codec.schoolId, 10);
    EXPECT_EQ(codec.text, QStringLiteral("违禁词"));
    // The receivers travel as indented JSON text, line breaks included, so a compact form would
    // not match.
    EXPECT_EQ(codec.receiverIDs,
              QString::fromUtf8(QJsonDocument(receivers).toJson(QJsonDocument::Indented)));
    EXPECT_TRUE(codec.receiverIDs.contains(QLatin1Char('\n')));
    EXPECT_TRUE(codec.images.isEmpty());
    // The notice being sent is held in cacheMessage and stays out of the list until the server
    // accepts it.
    EXPECT_TRUE(model.messages().size() == 1 && model.cacheMessage());
    post(QEVSendMastrMessageSensitiveWordNotify, QStringLiteral("违禁词"));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("内容包含敏感词（违禁词）,发送失败。"));
    EXPECT_EQ(ids(model.messages()), QList<qint64>{5});
    EXPECT_EQ(bystanderRefused.count(), 0);

    // Any other refusal is a failure.
    send(QStringLiteral("周五放假"));
    post(QEVSendNoticeMessageErrorNotify, QStringLiteral("无权发送"));
    // Reported through modelFailed rather than sendRefused, which is kept for banned words.
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(model.messages().size(), 1);

    // Accepted: the sent record goes on top with the server's id and the user's details.
    send(QStringLiteral("周五放假"));
    auto reply = std::make_shared<QEVSendNoticeMessageProtocol>();
    // The reply brings only the new id. Author, name and avatar have to come from the notice held
    // by the model and the user's settings.
    reply->sendMsgId = 77;
    post(QEVSendNoticeMessageNotify, QVariant::fromValue(reply));
    ASSERT_EQ(success.count(), 1);
    ASSERT_EQ(ids(model.messages()), (QList<qint64>{77, 5}));
    const QEVMasterMessage& top = *model.messages().first();
    EXPECT_EQ(top.author, m_userId);
    EXPECT_EQ(top.type, 1);
    EXPECT_EQ(top.authorName, QStringLiteral("王芳"));
    EXPECT_EQ(top.authorURL, QStringLiteral("a#b"));
    EXPECT_TRUE(top.time.isValid());
    EXPECT_TRUE(bystander.messages().isEmpty());
    // A repeated answer has no send waiting for it.
    post(QEVSendNoticeMessageNotify, QVariant::fromValue(reply));
    // The first answer ended the wait, so the repeated one adds no second record 77.
    EXPECT_EQ(model.messages().size(), 2);
}

// The counter is set to 3 before each type is tried: type 20 clears it, type 0 leaves it alone.
TEST_F(QEVMasterTipsModelTest, ClearingUnreadOnlyForNotices) {
    QEVTipsUnReadHandler* counters = QEVTipsUnReadHandler::handler();
    for (const qint8 type : {qint8(20), qint8(0)}) {
        counters->setUnReadMasterNoticeCount(3);
        QEVMasterTipsModel model(type);
        model.clearUnreadTips();
        EXPECT_EQ(counters->unReadMasterNoticeCount(), type == 20 ? 0 : 3);
    }
    QEVMasterTipsModel model(20);
    // The counter still holds 3 from the type 0 case. Once stopped, even a model of type 20 no
    // longer clears it.
    model.stopInterfaceWithPage();
    model.clearUnreadTips();
    EXPECT_EQ(counters->unReadMasterNoticeCount(), 3);
}

} // namespace
} // namespace falen::test
