#include "connection/QEVCloudPageRequests.h"

#include <gtest/gtest.h>

namespace {

using Page = QEVCloudPageRequests::Page;
using Echo = QEVCloudPageRequests::Echo;
using Way = QEVCloudPageRequests::Way;

constexpr qint64 kHoldMs = 30000;

Page page(quint64 id, qint8 type, qint64 index, qint64 dueAt = 1000)
{
    Page p;
    p.id = id;
    p.sessionType = type;
    p.sessionIndex = index;
    p.dueAt = dueAt;
    return p;
}

QEVCloudPageRequests::Reply reply(qint8 type, qint64 index, QList<qint64> ids = {},
                                  QDateTime newest = {})
{
    QEVCloudPageRequests::Reply r;
    r.sessionType = type;
    r.sessionIndex = index;
    r.serverIds = std::move(ids);
    r.newest = std::move(newest);
    return r;
}

quint64 answeredId(QEVCloudPageRequests& requests, const QEVCloudPageRequests::Reply& r,
                   qint64 nowMs = 0)
{
    const QEVCloudPageRequests::Settled settled = requests.answered(r, nowMs);
    return settled.answered ? settled.answered->id : 0;
}

QList<quint64> ids(const QList<Page>& pages)
{
    QList<quint64> out;
    for (const Page& p : pages)
        out << p.id;
    return out;
}

} // namespace

// Index 0 shows nothing; a page with another index answered with it shows that the server
// echoes, and from then on pages of one type answered in any order each find their own.
TEST(QEVCloudPageRequestsTest, PagesOfOneTypeGoTogetherOnlyOnceTheIndexIsEchoed)
{
    const struct {
        const char* name;
        qint64 replyIndexOfSecond;
        Echo learnt;
    } cases[] = {{"echoes", 1, Echo::Echoed}, {"answers 0", 0, Echo::NotEchoed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEVCloudPageRequests requests;
        requests.asked(page(1, 0, 0));
        EXPECT_EQ(requests.way(0, 1, 0), Way::BehindWaiting)
            << "a second page of the type could take its reply";
        EXPECT_EQ(requests.way(1, 0, 0), Way::Clear) << "a reply names its type";
        EXPECT_EQ(answeredId(requests, reply(0, 0)), 1u);
        EXPECT_EQ(requests.echo(), Echo::Unknown);
        requests.asked(page(2, 0, 1));
        EXPECT_EQ(answeredId(requests, reply(0, c.replyIndexOfSecond)), 2u);
        EXPECT_EQ(requests.echo(), c.learnt);
        requests.asked(page(3, 0, 3));
        EXPECT_EQ(requests.way(0, 4, 0) == Way::Clear, c.learnt == Echo::Echoed);
        if (c.learnt != Echo::Echoed)
            continue;
        for (quint64 id = 4; id <= 5; ++id)
            requests.asked(page(id, 0, qint64(id)));
        EXPECT_EQ(requests.way(0, 4, 0), Way::BehindWaiting) << "the same session twice";
        // Answered in the reverse order.
        for (quint64 id = 5; id >= 3; --id)
            EXPECT_EQ(answeredId(requests, reply(0, qint64(id))), id);
        EXPECT_TRUE(requests.isEmpty());
    }
}

// A failure names no page: it ends the page only when one is waited for, and otherwise counts
// until the pages waited for are no more than the failures nobody could claim. A page that
// ended so still takes its genuine reply, should it come after the failure.
TEST(QEVCloudPageRequestsTest, FailuresEndPagesOnlyWhenTheyCanBeToldAndLeaveThemTheirReply)
{
    QEVCloudPageRequests requests;
    requests.asked(page(1, 0, 0));
    const QList<Page> refused = requests.failed(5);
    ASSERT_EQ(ids(refused), QList<quint64>{1});
    EXPECT_TRUE(refused.first().hasEnded());
    EXPECT_EQ(answeredId(requests, reply(0, 0, {11})), 1u) << "the genuine page after the refusal";

    requests.asked(page(2, 0, 0));
    requests.asked(page(3, 20, -1));
    EXPECT_TRUE(requests.failed(5).isEmpty());
    EXPECT_FALSE(requests.answered(reply(30, -1), 5).answered) << "no page of that type";
    // The failure was page 2's, the one left.
    const QEVCloudPageRequests::Settled settled = requests.answered(reply(20, -1), 5);
    ASSERT_TRUE(settled.answered);
    EXPECT_EQ(settled.answered->id, 3u);
    EXPECT_EQ(ids(settled.unanswered), QList<quint64>{2});
    EXPECT_TRUE(requests.failed(6).isEmpty()) << "only pages that ended are left";
    EXPECT_EQ(requests.nextDue(), std::nullopt);
}

// A page given up on stays for its late reply. While the echo is not known, that reply could not
// be told from another session's of its type: the other sessions wait for a while, then it goes;
// its own session is asked again at once, the new request taking its place.
TEST(QEVCloudPageRequestsTest, APageGivenUpOnTakesItsLateReplyAndHoldsItsTypeOnlyAWhile)
{
    QEVCloudPageRequests requests;
    requests.setEndedHoldMs(kHoldMs);
    requests.asked(page(1, 0, 0, 1000));
    requests.asked(page(2, 1, 0, 5000));
    EXPECT_EQ(requests.nextDue(), 1000);
    EXPECT_TRUE(requests.takeOverdue(999).isEmpty());
    const QList<Page> overdue = requests.takeOverdue(1000);
    ASSERT_EQ(ids(overdue), QList<quint64>{1});
    EXPECT_TRUE(overdue.first().hasEnded());
    EXPECT_EQ(requests.nextDue(), 5000);
    EXPECT_EQ(requests.way(0, 1, 1000), Way::BehindEnded);
    EXPECT_EQ(requests.way(0, 0, 1000), Way::Clear) << "its own session";
    EXPECT_EQ(requests.way(1, 1, 1000), Way::BehindWaiting) << "one page of a type at a time";
    EXPECT_EQ(requests.endedHoldUntil(), 1000 + kHoldMs);
    EXPECT_EQ(requests.way(0, 1, 1000 + kHoldMs), Way::Clear);

    const QEVCloudPageRequests::Settled late = requests.answered(reply(0, 0), 2000);
    ASSERT_TRUE(late.answered);
    EXPECT_EQ(late.answered->id, 1u);
    EXPECT_EQ(requests.way(0, 1, 2000), Way::Clear);

    // Given up on again, then its session asked again: one request of the session is left.
    requests.asked(page(3, 0, 0, 3000));
    ASSERT_EQ(ids(requests.takeOverdue(3000)), QList<quint64>{3});
    requests.asked(page(4, 0, 0, 9000));
    EXPECT_EQ(answeredId(requests, reply(0, 0), 4000), 4u);
    EXPECT_FALSE(requests.answered(reply(0, 0), 4000).answered) << "nothing of it is left";
    // Past the hold it goes: its late reply no longer holds anything back.
    requests.asked(page(5, 0, 1, 4500));
    ASSERT_EQ(ids(requests.takeOverdue(4500)), QList<quint64>{5});
    requests.expire(4500 + kHoldMs);
    EXPECT_EQ(ids(requests.takeAll()), QList<quint64>{2});
}

// A reply that answers no page asked is dropped and shows nothing about the server: one naming
// a session never asked, one answered already (named, or with the same messages as a page
// answered for another session), one newer than the date its session's page was asked from.
TEST(QEVCloudPageRequestsTest, RepliesThatAnswerNoPageAskedAreDroppedAndTeachNothing)
{
    const QDateTime anchor = QDateTime::fromMSecsSinceEpoch(1700000000000);
    const struct {
        const char* name;
        bool echoed;
        QEVCloudPageRequests::Reply stray;
    } cases[] = {
        {"a session never asked, echo unknown", false, reply(0, 7, {70})},
        {"a session never asked, echoed", true, reply(0, 7, {70})},
        {"of a type never asked", false, reply(2, 0, {70})},
        {"answered already, echoed", true, reply(0, 1, {10})},
        {"answered already, without its index", false, reply(0, 0, {10})},
        {"newer than the page asked", true, reply(0, 2, {20}, anchor.addSecs(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QEVCloudPageRequests requests;
        requests.asked(page(1, 0, c.echoed ? 1 : 0));
        ASSERT_EQ(answeredId(requests, reply(0, c.echoed ? 1 : 0, {10})), 1u);
        const Echo before = requests.echo();
        ASSERT_EQ(before, c.echoed ? Echo::Echoed : Echo::Unknown);
        Page older = page(2, 0, 2);
        older.date = anchor;
        requests.asked(older);
        EXPECT_FALSE(requests.answered(c.stray, 0).answered);
        EXPECT_EQ(requests.echo(), before);
        EXPECT_EQ(answeredId(requests, reply(0, 2, {20}, anchor)), 2u) << "the genuine page";
    }
}
