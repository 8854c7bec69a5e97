// The delivery state of a message to several people, as the signed-in client sees it: the
// receivers are bare connections to the local service that acknowledge and reply like phones.
#include "e2e/ClientCore.h"
#include "support/QuietCheck.h"

#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "devserver/commands/AddressBookCommands.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVEnvironment.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "protocol/message/QEVReplyMessageProtocol.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVImages.h"
#include "ui/QEVTableView.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using falen::devserver::test::RawClient;
using falen::devserver::test::signedInClient;
using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

constexpr qint64 kMe = 3001;
constexpr qint64 kOnlineParent = 3002;
constexpr qint64 kOtherOnlineParent = 3003; // of the other class: a friend once asked
constexpr qint64 kOfflineTeacher = 2001;

//! The copies of chat messages (0x2103) pushed to a bare client: what comes until it has been
//! quiet for `quietMs` once at least `atLeast` copies came (read for 15 s at most).
QList<qint64> pushedCopies(RawClient& client, int quietMs, int atLeast = 0)
{
    QList<qint64> copies;
    QElapsedTimer reading;
    reading.start();
    const auto patience = [&] {
        return copies.size() < atLeast ? int(std::max<qint64>(1, 15000 - reading.elapsed()))
                                       : quietMs;
    };
    while (auto packet = client.next(patience())) {
        if (packet->readShort() == 0x2103 && packet->readShort() == 0)
            copies << falen::devserver::test::pushedCopyIds(*packet);
    }
    return copies;
}

void acknowledge(RawClient& client, qint64 copy)
{
    QEVMessagePacket ack = RawClient::request(0x2106);
    ack.appendLong(copy);
    client.send(ack);
}

} // namespace

TEST(MassStatusEndToEndTest, TwoOfThreeReceiveAndAQuickReplyShowsItsBadge)
{
    DevServer server;
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
    ClientCore core(server);
    ASSERT_TRUE(core.signInAsDemoParent());
    auto first = signedInClient(server.tcpPort(), kOnlineParent, QStringLiteral("parent3002"));
    auto second = signedInClient(server.tcpPort(), kOtherOnlineParent, QStringLiteral("parent3003"));
    ASSERT_TRUE(first && second);
    // A person chat reaches only people one knows: the parent of the other class becomes a friend.
    QEVMessageHandler::handler()->contactRequests().addContact(kOtherOnlineParent, QStringLiteral("我是李明妈妈"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x1210); }, 5000));
    QEVMessagePacket confirm = RawClient::request(0x1213);
    confirm.appendLong(falen::devserver::contactRelationId(kOtherOnlineParent, kMe));
    second->send(confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.handled.contains(0x1224); }, 5000));
    pushedCopies(*first, 300);
    pushedCopies(*second, 300);

    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    messages->setTopic(std::make_shared<QEVTopicMulti>(
        -1, QList<qint64>{kOnlineParent, kOtherOnlineParent, kOfflineTeacher}));
    auto message = std::make_shared<QEVMessage>();
    message->mSenderId = kMe;
    message->mType = MessageContentType::Text;
    message->mContent = QStringLiteral("明天上午家长开放日");
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    messages->sendMessage(message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->mOriginateMessageID() != 0; }, 5000));

    const QList<qint64> firstCopies = pushedCopies(*first, 300, 1);
    const QList<qint64> secondCopies = pushedCopies(*second, 300, 1);
    ASSERT_EQ(firstCopies.size(), 1);
    ASSERT_EQ(secondCopies.size(), 1);
    acknowledge(*first, firstCopies.first());
    acknowledge(*second, secondCopies.first());
    const auto received = [&server](qint64 copy) {
        return server.stateValue("select count(*) from chat_copies where id = ? and state = 4",
                                 copy)
               == QStringLiteral("1");
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return received(firstCopies.first()) && received(secondCopies.first()); }, 5000));

    // The screen asks by itself when it opens on a live connection.
    QEVGroupMessageStatusViewController screen(message);
    screen.resize(375, 667);
    screen.show();
    screen.loadViewIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.modelArray().size() == 2; }, 5000));
    EXPECT_EQ(screen.title(), QStringLiteral("群发状态(3人)"));
    EXPECT_EQ(screen.modelArray()[0].title, QStringLiteral("待送达(1人)"));
    EXPECT_EQ(screen.modelArray()[0].status.first().receiver, kOfflineTeacher);
    EXPECT_EQ(screen.modelArray()[1].title, QStringLiteral("送达(2人)"));

    // A quick reply from one receiver: the service tells the sender, the screen asks again.
    QEVReplyMessageProtocol reply;
    reply.messageID = firstCopies.first();
    reply.content = QStringLiteral("谢谢老师关心。");
    QEVMessagePacket packet = RawClient::request(0x2116);
    reply.clientPackImpl(packet);
    first->send(packet);
    const auto replied = [&] {
        const auto sections = screen.modelArray();
        if (sections.size() != 2)
            return false;
        for (const QEVMessageStatus& record : sections[1].status)
            if (record.receiver == kOnlineParent && !record.content.isEmpty())
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(replied, 5000));
    screen.toggleFold(1);
    QEVAvatarGridView* grid = nullptr;
    for (QEVAvatarGridView* candidate : screen.table()->findChildren<QEVAvatarGridView*>())
        if (candidate->count() == 2)
            grid = candidate;
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->count(), 2);
    const int index = screen.modelArray()[1].status.first().receiver == kOnlineParent ? 0 : 1;
    EXPECT_EQ(grid->items()[index].badge.toImage(),
              QEVImages::named(QStringLiteral("Reply_type_2.png")).toImage());
    EXPECT_TRUE(grid->items()[1 - index].badge.isNull());
    falen::test::expectScreensAtRest();
}
