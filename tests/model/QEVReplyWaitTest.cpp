#include "model/QEVReplyWait.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVManualTimeline.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "protocol/common/QEVClaimedReply.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using falen::test::FakeChatConnection;

const QString kNotConnected = QString::fromUtf8(QEVReplyWait::kNotConnectedText);
const QString kTimeout = QString::fromUtf8(QEVReplyWait::kTimeoutText);

//! The connection announces how a request ended, under `name`.
void announce(const char* name, quint64 ticket, qint16 result, const QString& text = {})
{
    QEVClaimedReply reply;
    reply.ticket = ticket;
    reply.result = result;
    reply.text = text;
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(name), reply);
}

//! The connection gives the request up: it ended, or (its restarts backing off) the reply is
//! overdue.
void connectionEnded(quint64 ticket, qint16 result = QEVClaimedReply::kResultConnectionLost)
{
    announce(QEVNotifyRequestFailed, ticket, result);
}

// Every way a wait ends: the answer, nothing sent, the connection's end, the timeout.
TEST(QEVReplyWaitTest, EndsOnceWithTheReasonInTheAppsWords)
{
    FakeChatConnection connection;
    QEVManualTimeline timeline;
    const QString timeoutKey = QStringLiteral("server/requestTimeoutMs");
    const auto restore = qScopeGuard([timeoutKey, was = FalenConfig::instance().string(timeoutKey)] {
        FalenConfig::instance().set(timeoutKey, was);
    });
    FalenConfig::instance().set(timeoutKey, QStringLiteral("1000"));
    QEVReplyWait wait;
    QSignalSpy failed(&wait, &QEVReplyWait::failed);

    // Nothing sent: at once, before start returns; with a connection it was refused and said.
    connection.connected = false;
    wait.start(0);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), kNotConnected);
    connection.connected = true;
    wait.start(0);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), QString());
    EXPECT_FALSE(wait.isWaiting());

    // The answer came: nothing more, also after the timeout.
    wait.start(11);
    wait.finish();
    timeline.advance(1000);
    connectionEnded(11);
    EXPECT_TRUE(failed.isEmpty());

    // The connection ended: only the end of its own request counts; it is not retired.
    wait.start(12);
    connectionEnded(99);
    EXPECT_TRUE(failed.isEmpty());
    connectionEnded(12);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), kNotConnected);
    timeline.advance(1000);
    EXPECT_TRUE(failed.isEmpty());
    wait.start(16);
    connectionEnded(16, QEVClaimedReply::kResultTimedOut);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), kTimeout);
    EXPECT_TRUE(connection.retired.isEmpty());

    // No answer in time: the request is given up, so a late reply is not the next request's.
    wait.start(13);
    timeline.advance(999);
    EXPECT_TRUE(failed.isEmpty());
    timeline.advance(1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), kTimeout);
    EXPECT_EQ(connection.retired, QList<quint64>{13});

    // A new request replaces the wait for an older one, whose end no longer counts.
    wait.start(14);
    wait.start(15);
    connectionEnded(14);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(wait.ticket(), 15u);

    // Refused in the server's words, which the connection showed: it ends without a word.
    announce(QEVNotifyRequestRefused, 15, 1, QStringLiteral("群组数量已达上限"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.takeFirst().at(0).toString(), QString());
    EXPECT_FALSE(wait.isWaiting());
    EXPECT_EQ(connection.retired, QList<quint64>{13});
}

} // namespace
