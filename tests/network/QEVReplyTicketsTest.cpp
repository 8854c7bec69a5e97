#include "network/QEVReplyTickets.h"

#include <QSet>

#include <gtest/gtest.h>

// Replies meet their requests in request order per command: a personal page's browse asked
// between two board browses never takes a board's reply, and what the connection still waited
// for when it ended comes back oldest first. Tickets never repeat, also across connections.
TEST(QEVReplyTicketsTest, RepliesMeetTheirRequestsInOrderPerCommand) {
    QEVReplyTickets tickets;
    const quint64 feed = tickets.add(0x4104);
    const quint64 page = tickets.add(0x4116);
    const quint64 secondFeed = tickets.add(0x4104);
    const quint64 topic = tickets.add(0x4106, 101);
    EXPECT_EQ(QSet<quint64>({feed, page, secondFeed, topic}).size(), 4);

    EXPECT_EQ(tickets.take(0x4104).ticket, feed);
    const QEVReplyTickets::Claim published = tickets.take(0x4106);
    EXPECT_EQ(published.ticket, topic);
    EXPECT_EQ(published.forumId, 101);
    EXPECT_EQ(tickets.take(0x4104).ticket, secondFeed);
    // A reply nobody here asked for.
    EXPECT_EQ(tickets.take(0x4104).ticket, 0u);

    const quint64 like = tickets.add(0x4110);
    const QList<QEVReplyTickets::Claim> ended = tickets.takeAll();
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0].ticket, page);
    EXPECT_EQ(ended[1].ticket, like);
    EXPECT_TRUE(tickets.isEmpty());

    QEVReplyTickets next;
    EXPECT_GT(next.add(0x4104), like);
}

// A reply that names its record answers the request about that record, also when the server left
// an earlier request of the command unanswered; a record nobody asked about finds none.
TEST(QEVReplyTicketsTest, ARecordNamedByTheReplyPicksItsRequest) {
    QEVReplyTickets tickets;
    const quint64 unanswered = tickets.add(0x1242, 0, 601);
    const quint64 asked = tickets.add(0x1242, 0, 602);
    EXPECT_TRUE(tickets.isWaiting(0x1242));
    EXPECT_EQ(tickets.take(0x1242, 603).ticket, 0u);
    EXPECT_EQ(tickets.take(0x1242, 602).ticket, asked);
    EXPECT_EQ(tickets.take(0x1242).ticket, unanswered);
    EXPECT_FALSE(tickets.isWaiting(0x1242));
}

// A request given up on waits no more: the reply after it is the next request's, not the lost
// one's, so a refresh after a lost one meets its own answer.
TEST(QEVReplyTicketsTest, ARetiredRequestLeavesTheNextReplyToTheNextRequest) {
    QEVReplyTickets tickets;
    const quint64 lost = tickets.add(0x4104);
    const quint64 again = tickets.add(0x4104);
    tickets.retire(lost);
    tickets.retire(lost); // once is enough; a second time changes nothing
    EXPECT_EQ(tickets.take(0x4104).ticket, again);
    EXPECT_FALSE(tickets.isWaiting(0x4104));
}

// A request is written once the last of its bytes has left the socket, not when it was handed to
// it behind others; one held back is never written. A retired request that was asked keeps its
// place: its late reply is taken by it, not by the request after it.
TEST(QEVReplyTicketsTest, ARequestIsWrittenOnceItsBytesLeftAndARetiredOneKeepsItsPlace) {
    QEVReplyTickets tickets;
    const auto any = [](qint16) { return true; };
    const quint64 upload = tickets.add(0x2102);
    const quint64 feed = tickets.add(0x4104);
    const quint64 held = tickets.add(0x4116);
    tickets.markQueued(upload, 60000, 100000);
    tickets.markQueued(feed, 60100, 100000);
    EXPECT_EQ(tickets.oldestWritten(any), 100000) << "due, at the latest";

    tickets.bytesLeft(59999, 1000);
    EXPECT_EQ(tickets.oldestWritten(any), 100000);
    EXPECT_TRUE(tickets.hasUnwrittenThrough(60000));
    EXPECT_FALSE(tickets.hasUnwrittenThrough(59999));
    tickets.bytesLeft(60000, 2000);
    EXPECT_EQ(tickets.oldestWritten(any), 2000);
    EXPECT_EQ(tickets.find(feed)->writtenAt, -1);
    tickets.bytesLeft(60100, 3000);
    EXPECT_EQ(tickets.find(feed)->writtenAt, 3000);
    EXPECT_FALSE(tickets.hasUnwrittenThrough(60100));
    EXPECT_EQ(tickets.find(held)->writtenAt, -1);
    EXPECT_EQ(tickets.writtenBy(2500, any).size(), 1);

    tickets.keepRetired(feed, false);
    EXPECT_TRUE(tickets.hasRetired(0x4104));
    EXPECT_FALSE(tickets.wantsRestart());
    EXPECT_EQ(tickets.writtenBy(3000, any).size(), 2);
    tickets.keepRetired(feed, true);
    EXPECT_TRUE(tickets.wantsRestart());
    EXPECT_EQ(tickets.writtenBy(3000, any).size(), 1);
    const quint64 again = tickets.add(0x4104);
    const QEVReplyTickets::Claim late = tickets.take(0x4104);
    EXPECT_EQ(late.ticket, feed);
    EXPECT_TRUE(late.retired);
    EXPECT_FALSE(tickets.hasRetired(0x4104));
    EXPECT_FALSE(tickets.wantsRestart());
    EXPECT_EQ(tickets.take(0x4104).ticket, again);
}

// On a path that drops every packet the other end takes nothing: a request's reply is awaited
// from when its bytes should have been taken at the latest, so it still comes due; bytes taken
// earlier start it earlier.
TEST(QEVReplyTicketsTest, ARequestWhoseBytesAreNeverTakenIsAwaitedFromWhenTheyWereDue) {
    QEVReplyTickets tickets;
    const auto any = [](qint16) { return true; };
    const quint64 stuck = tickets.add(0x4104);
    const quint64 taken = tickets.add(0x4116);
    tickets.markQueued(stuck, 100, 5000);
    tickets.markQueued(taken, 200, 9000);
    EXPECT_EQ(tickets.oldestWritten(any), 5000);
    EXPECT_EQ(tickets.oldestWrittenCommand(any), 0x4104);
    EXPECT_TRUE(tickets.writtenBy(4999, any).isEmpty());
    EXPECT_EQ(tickets.writtenBy(5000, any).size(), 1);

    tickets.take(0x4104);
    EXPECT_EQ(tickets.oldestWritten(any), 9000);
    tickets.bytesLeft(200, 1200);
    EXPECT_EQ(tickets.oldestWritten(any), 1200);
}
