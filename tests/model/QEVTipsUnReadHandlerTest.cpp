#include "model/handler/QEVTipsUnReadHandler.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "protocol/message/QEVPushMessageProtocol.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class QEVTipsUnReadHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QEVNotificationCenter::resetForTesting();
        QEVTipsUnReadHandler::resetForTesting();
    }
    void TearDown() override
    {
        QEVTipsUnReadHandler::resetForTesting();
        QEVNotificationCenter::resetForTesting();
    }
    static QEVMessagePtr tip(qint8 sessionType, qint64 serverId = 0, qint64 sender = 2001)
    {
        auto message = std::make_shared<QEVMessage>();
        message->sessionType = sessionType;
        message->setMOriginateMessageID(serverId);
        message->mSenderId = sender;
        return message;
    }
    static void receive(const QList<QEVMessagePtr>& tips)
    {
        QEVNotificationCenter::defaultCenter()->postObject(
            QString::fromLatin1(QEVTipsReciveNotification), tips);
    }
    static QList<qint64> counts()
    {
        QEVTipsUnReadHandler* h = QEVTipsUnReadHandler::handler();
        return {h->unReadNoticeCount(), h->unReadHomeWorkCount(), h->unReadPerformanceCount(),
                h->unReadMasterNoticeCount()};
    }
};

TEST_F(QEVTipsUnReadHandlerTest, EachTipCountsByItsKindUnlessItsScreenIsInFront)
{
    QEVTipsUnReadHandler* handler = QEVTipsUnReadHandler::handler();
    QSignalSpy homework(handler, &QEVTipsUnReadHandler::unReadHomeWorkCountChanged);
    // A batch counts tip by tip (these have no server id to tell them apart); 30 and chat
    // sessions count nothing.
    receive({tip(SessionType::Homework), tip(SessionType::Homework), tip(SessionType::Homework),
             tip(SessionType::ClassNotice), tip(SessionType::RedFlower),
             tip(SessionType::GreenLeaf), tip(SessionType::Performance), tip(SessionType::Person)});
    EXPECT_EQ(counts(), (QList<qint64>{1, 3, 2, 0}));
    EXPECT_EQ(homework.count(), 3); // every single step is observed

    QString front;
    handler->setCurrentScreenProbe([&front](const char* name) {
        return front == QLatin1String(name);
    });
    const struct {
        const char* screen;
        qint8 type;
        QList<qint64> after;
    } cases[] = {
        {"QEVHomeWorkViewController", SessionType::Homework, {1, 3, 2, 0}},
        {"QEVTeacherNoticeViewController", SessionType::Homework, {1, 4, 2, 0}},
        {"QEVTeacherNoticeViewController", SessionType::ClassNotice, {1, 4, 2, 0}},
        {"QEVPerformanceViewController", SessionType::RedFlower, {1, 4, 2, 0}},
        {"QEVHomeWorkViewController", SessionType::GreenLeaf, {1, 4, 3, 0}},
    };
    for (const auto& c : cases) {
        front = QString::fromLatin1(c.screen);
        receive({tip(c.type)});
        EXPECT_EQ(counts(), c.after) << c.screen << " " << int(c.type);
    }
    // Only a setter brings a counter back.
    handler->setUnReadHomeWorkCount(0);
    EXPECT_EQ(handler->unReadHomeWorkCount(), 0);
}

// The service hands a tip out again when its acknowledgement was lost: the copy counts nothing,
// also when the first came while its screen was in front, and also after the counter was
// cleared. Another sender's tip of the same id is another tip; a sign-out forgets them all.
TEST_F(QEVTipsUnReadHandlerTest, ATipDeliveredAgainCountsOnce)
{
    QEVTipsUnReadHandler* handler = QEVTipsUnReadHandler::handler();
    QSignalSpy homework(handler, &QEVTipsUnReadHandler::unReadHomeWorkCountChanged);
    receive({tip(SessionType::Homework, 71), tip(SessionType::Homework, 71)});
    receive({tip(SessionType::Homework, 71)});
    EXPECT_EQ(counts(), (QList<qint64>{0, 1, 0, 0}));
    EXPECT_EQ(homework.count(), 1);

    bool inFront = true;
    handler->setCurrentScreenProbe([&inFront](const char*) { return inFront; });
    receive({tip(SessionType::ClassNotice, 72)});
    inFront = false;
    receive({tip(SessionType::ClassNotice, 72), tip(SessionType::ClassNotice, 71, 2002)});
    EXPECT_EQ(counts(), (QList<qint64>{1, 1, 0, 0}));

    handler->setUnReadHomeWorkCount(0);
    receive({tip(SessionType::Homework, 71)});
    EXPECT_EQ(handler->unReadHomeWorkCount(), 0);
    handler->logout();
    receive({tip(SessionType::Homework, 71)});
    EXPECT_EQ(counts(), (QList<qint64>{0, 1, 0, 0}));
}

TEST_F(QEVTipsUnReadHandlerTest, PushedAdministratorNoticesCountUnlessTheComposerIsInFront)
{
    QEVTipsUnReadHandler* handler = QEVTipsUnReadHandler::handler();
    auto push = std::make_shared<QEVPushMessageProtocol>();
    push->messages = QList<QEVMessagePtr>{std::make_shared<QEVMessage>(),
                                          std::make_shared<QEVMessage>()};
    const QString name = QString::fromLatin1(QEVNoticeMessagePushedNotify);
    QEVNotificationCenter::defaultCenter()->postObject(name, push);
    EXPECT_EQ(handler->unReadMasterNoticeCount(), 2);
    handler->setCurrentScreenProbe([](const char* screen) {
        return QLatin1String(screen) == QLatin1String("QEVMasterNoticeViewController");
    });
    QEVNotificationCenter::defaultCenter()->postObject(name, push);
    EXPECT_EQ(handler->unReadMasterNoticeCount(), 2);
    // A tip that came before the counter existed is not counted.
    QEVTipsUnReadHandler::resetForTesting();
    receive({tip(SessionType::Homework)});
    EXPECT_EQ(QEVTipsUnReadHandler::handler()->unReadHomeWorkCount(), 0);
}

} // namespace
