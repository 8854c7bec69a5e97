#include "connection/QEVCloudPageRequests.h"

#include <gtest/gtest.h>

namespace {

using Page = QEVCloudPageRequests::Page;
using Echo = QEVCloudPageRequests::Echo;

Page page(quint64 id, qint8 type, qint64 index, qint64 dueAt = 1000)
{
    Page p;
    p.id = id;
    p.sessionType = type;
    p.sessionIndex = index;
    p.dueAt = dueAt;
    return p;
}

quint64 answeredId(QEVCloudPageRequests& requests, qint8 type, qint64 index)
{
    const QEVCloudPageRequests::Settled settled = requests.answered(type, index);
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
        EXPECT_FALSE(requests.mayAsk(0, 1)) << "a second page of the type could take its reply";
        EXPECT_TRUE(requests.mayAsk(1, 0)) << "a reply names its type";
        EXPECT_EQ(answeredId(requests, 0, 0), 1u);
        EXPECT_EQ(requests.echo(), Echo::Unknown);
        requests.asked(page(2, 0, 1));
        EXPECT_EQ(answeredId(requests, 0, c.replyIndexOfSecond), 2u);
        EXPECT_EQ(requests.echo(), c.learnt);
        requests.asked(page(3, 0, 3));
        EXPECT_EQ(requests.mayAsk(0, 4), c.learnt == Echo::Echoed);
        if (c.learnt != Echo::Echoed)
            continue;
        for (quint64 id = 4; id <= 5; ++id)
            requests.asked(page(id, 0, qint64(id)));
        EXPECT_FALSE(requests.mayAsk(0, 4)) << "the same session twice";
        // Answered in the reverse order.
        for (quint64 id = 5; id >= 3; --id)
            EXPECT_EQ(answeredId(requests, 0, qint64(id)), id);
        EXPECT_TRUE(requests.isEmpty());
    }
}

// A failure names no page: it settles the page only when one waits, and otherwise counts until
// the pages still waiting are no more than the replies that could not be claimed. A reply of a
// type nobody asked for settles nothing.
TEST(QEVCloudPageRequestsTest, FailuresSettlePagesOnlyWhenTheyCanBeTold)
{
    QEVCloudPageRequests requests;
    requests.asked(page(1, 0, 0));
    EXPECT_EQ(ids(requests.failed()), QList<quint64>{1});

    requests.asked(page(2, 0, 0));
    requests.asked(page(3, 20, -1));
    EXPECT_TRUE(requests.failed().isEmpty());
    EXPECT_FALSE(requests.answered(30, -1).answered) << "no page of that type";
    // The failure was page 2's, the one left.
    const QEVCloudPageRequests::Settled settled = requests.answered(20, -1);
    ASSERT_TRUE(settled.answered);
    EXPECT_EQ(settled.answered->id, 3u);
    EXPECT_EQ(ids(settled.unanswered), QList<quint64>{2});
    requests.asked(page(4, 0, 1));
    EXPECT_EQ(ids(requests.failed()), QList<quint64>{4});
    EXPECT_TRUE(requests.isEmpty());
}

// A page given up on keeps waiting for its late reply. While the index is not echoed its type
// takes no other page, so the late reply is known as its own; the other types go on.
TEST(QEVCloudPageRequestsTest, OverduePageKeepsItsTypeUntilItsLateReply)
{
    QEVCloudPageRequests requests;
    requests.asked(page(1, 0, 0, 1000));
    requests.asked(page(2, 1, 0, 5000));
    EXPECT_EQ(requests.nextDue(), 1000);
    EXPECT_TRUE(requests.takeOverdue(999).isEmpty());
    const QList<Page> overdue = requests.takeOverdue(1000);
    ASSERT_EQ(ids(overdue), QList<quint64>{1});
    EXPECT_TRUE(overdue.first().overdue);
    EXPECT_EQ(requests.nextDue(), 5000);
    EXPECT_TRUE(requests.isClosedByOverduePage(0));
    EXPECT_FALSE(requests.isClosedByOverduePage(1));

    const QEVCloudPageRequests::Settled late = requests.answered(0, 0);
    ASSERT_TRUE(late.answered);
    EXPECT_TRUE(late.answered->overdue);
    EXPECT_FALSE(requests.isClosedByOverduePage(0));
    EXPECT_EQ(ids(requests.takeAll()), QList<quint64>{2});
}

// A server that echoed and then stops: a reply that matches no page is taken by the page alone
// of its type, and with several of the type waiting none of them is filed.
TEST(QEVCloudPageRequestsTest, ServerThatStopsEchoingFilesNothingItCannotTell)
{
    QEVCloudPageRequests requests;
    requests.asked(page(1, 0, 1));
    ASSERT_EQ(answeredId(requests, 0, 1), 1u);
    ASSERT_EQ(requests.echo(), Echo::Echoed);
    requests.asked(page(2, 0, 2));
    requests.asked(page(3, 0, 3));
    requests.asked(page(4, 1, 0));
    const QEVCloudPageRequests::Settled first = requests.answered(0, 0);
    EXPECT_FALSE(first.answered);
    EXPECT_TRUE(first.unanswered.isEmpty());
    EXPECT_EQ(requests.echo(), Echo::NotEchoed);
    EXPECT_EQ(answeredId(requests, 1, 0), 4u) << "alone of its type";
    const QEVCloudPageRequests::Settled second = requests.answered(0, 0);
    EXPECT_FALSE(second.answered);
    EXPECT_EQ(ids(second.unanswered), (QList<quint64>{2, 3}));
    EXPECT_TRUE(requests.isEmpty());
}
