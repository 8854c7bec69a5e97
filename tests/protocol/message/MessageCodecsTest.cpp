/*
 * Checks the message codecs byte by byte in both directions. Request tests fill a codec's fields,
 * pack it and compare the body with expected hex. Reply tests write a body with Body and pass it
 * to forEachCut, which runs a check on shortened copies; n is how many leading fields arrived
 * whole, and a begin/end group counts as one. A field past the cut must keep its default, so the
 * conditions on n follow the order in which the body was written, and inserting a field there
 * means renumbering the later ones. One test fixes the time of QEVClock, which is shared state.
 */
#include "protocol/CodecTestSupport.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVEnvironment.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/message/QEVDeleteMessageProtocol.h"
#include "protocol/message/QEVMassMessageStatusProtocol.h"
#include "protocol/message/QEVMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeMessageReceivedProtocol.h"
#include "protocol/message/QEVNoticeMessageSentProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVPullMessageProtocol.h"
#include "protocol/message/QEVPushAppMessageProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "protocol/message/QEVReplyMessageProtocol.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "protocol/message/QEVSyncMessageSessionProtocol.h"

#include <limits>

using namespace falen::test;

namespace {

// A message record as the server writes it.
void messageRecord(Body& b, qint64 id, qint32 kind, const QByteArray& content, int replyByte,
                   qint64 timeMs = 1'500, qint8 sessionType = 0)
{
    // Sender 7 and session 99 are the same in each record, and the push test expects them back as
    // mSenderId and sessionID. The kind has to stand before the optional length, since it tells
    // the reader whether one follows.
    b.i64(id).i64(7).byte(sessionType).i64(99).i32(kind);
    // Bit 4 of the kind announces a length. Kinds 4 and 6 (4 + 2) carry the 12, while kinds 1 and
    // 32 go straight on to the time. A reader that judged this wrongly would be four bytes off for
    // the rest of the record.
    if (kind & 4)
        b.i32(12);
    // The size is in bytes, not characters, and the content is written raw so that a test can pass
    // broken UTF-8. The closing 1 is the silent flag; reading it back as true shows that the
    // reader did not lose its place.
    b.i64(timeMs).i32(int(content.size())).raw(content).byte(replyByte).byte(1);
}

} // namespace

// Integers in the expected hex are big-endian. Fields that a lambda leaves alone appear at their
// defaults, so changing a default breaks these rows just as changing the layout does.
TEST(MessageCodecs, RequestBodies)
{
    expectPacks({
        {"text to two people",
         packed<QEVSendMessageProtocol>([](auto& c) {
             c.clientMessageID = 1;
             c.receiverIDs = {10, 11};
             c.contentType = 1;
             c.content = "hi";
             c.msgtype = 2;
         }),
         "0000000000000001 00 0002 000000000000000A 000000000000000B 00000001 00000002 6869 "
         "00000002 00"},
        {"voice carries suffix and length",
         packed<QEVSendMessageProtocol>([](auto& c) {
             c.clientMessageID = 2;
             c.receiverType = 1;
             c.receiverIDs = {5};
             c.contentType = 4;
             c.suffix = "amr";
             // Content type 4 puts the suffix and then this length between the type and the
             // content: 0003 616D72, then 00000005. Type 1 in the row above has neither.
             c.length = 5;
             c.content = "AB";
             c.msgtype = 2;
         }),
         "0000000000000002 01 0001 0000000000000005 00000004 0003 616D72 00000005 00000002 4142 "
         "00000002 00"},
        {"picture carries the suffix only",
         packed<QEVSendMessageProtocol>([](auto& c) {
             c.contentType = 2;
             c.suffix = "webp";
             // The 9 does not appear in the expected bytes: type 2 writes the suffix but no
             // length. The suffix is followed directly by the content size, which is 0 because no
             // content was set.
             c.length = 9;
             c.msgtype = 1;
             c.sessionType = 20;
         }),
         "0000000000000000 00 0000 00000002 0004 77656270 00000000 00000001 14"},
        {"acknowledge", packed<QEVMessageReceivedProtocol>([](auto& c) { c.terminateID = 3; }),
         "0000000000000003"},
        {"pull ten", packed<QEVPullMessageProtocol>([](auto&) {}), "0A"},
        {"newest history page",
         packed<QEVSyncCloudMessageProtocol>([](auto& c) {
             c.sessionType = 40;
             // -1 goes out as FFFFFFFF, and the unset date as eight zero bytes. The closing 0A,
             // ten, comes from the codec itself, as it does in the pull request.
             c.sessionIndex = -1;
         }),
         "28 FFFFFFFF 0000000000000000 00 0A"},
        {"older history page",
         packed<QEVSyncCloudMessageProtocol>([](auto& c) {
             c.sessionType = 1;
             c.sessionIndex = 2;
             // The milliseconds are sent in full: 1,500,900 is 0x16E6E4, where a time cut to whole
             // seconds would give 0x16E360.
             c.date = QDateTime::fromMSecsSinceEpoch(1'500'900);
         }),
         "01 00000002 000000000016E6E4 00 0A"},
        {"quick reply",
         packed<QEVReplyMessageProtocol>([](auto& c) {
             c.messageID = 5;
             // Two lengths precede the text: one byte counting characters, 02, and two bytes
             // counting UTF-8 bytes, 0006, as each of these characters takes three. For ASCII both
             // numbers agree, and an empty text writes a single 00 with no second length.
             c.content = QStringLiteral("好的");
         }),
         "0000000000000005 02 0006 E5A5BDE79A84"},
        {"quick reply of seven", packed<QEVReplyMessageProtocol>([](auto& c) {
             c.content = "thanks!";
         }),
         "0000000000000000 07 0007 7468616E6B7321"},
        {"empty quick reply", packed<QEVReplyMessageProtocol>([](auto& c) { c.messageID = 5; }),
         "0000000000000005 00"},
        {"mass status", packed<QEVMassMessageStatusProtocol>([](auto& c) { c.messageID = 6; }),
         "0000000000000006"},
        {"delete one own message",
         packed<QEVDeleteMessageProtocol>([](auto& c) { c.originateMessageIDs = {9}; }),
         "00000001 0000000000000009 00000000 00000000"},
        {"delete one session",
         packed<QEVDeleteMessageProtocol>([](auto& c) { c.sessions = {{20, 3}}; }),
         "00000000 00000000 00000001 14 0000000000000003"},
        {"administrator notice without pictures",
         packed<QEVSendNoticeMessageProtocol>([](auto& c) {
             // The receivers travel as one text, here two bytes long, and not as a counted list.
             // Text, suffixes and images are unset, yet each still writes its zero length or
             // count.
             c.receiverIDs = "{}";
             c.schoolId = 3;
         }),
         "0002 7B7D 0000000000000003 0000 00000000 00000000"},
        {"administrator notice with a picture",
         packed<QEVSendNoticeMessageProtocol>([](auto& c) {
             c.text = "t";
             // Suffixes and images are two separate lists with a count each, not one list of
             // pairs. A suffix has a two-byte length (0004), an image a four-byte one (00000002).
             c.imageSuffixs = {"webp"};
             c.images = {"AB"};
         }),
         "0000 0000000000000000 0001 74 00000001 0004 77656270 00000001 00000002 4142"},
        {"received notices, newest",
         packed<QEVNoticeMessageListProtocol>([](auto&) {}), "01 0000000000000000 0A"},
        {"sent notices, older",
         packed<QEVNoticeSendedMessageProtocol>([](auto& c) {
             // Mode and id replace the defaults seen in the row above, mode 1 and id 0.
             c.mode = 2;
             c.msgId = 0x10;
         }),
         "02 0000000000000010 0A"},
    });
}

// Two length fields set the limits tested here: a two-byte receiver count and a one-byte character
// count. Each is tried at its last good value and one past it, where buildRequest must return no
// packet instead of one with a wrapped count.
TEST(MessageCodecs, RequestsTheWireCannotCarryAreRefusedBeforeSending)
{
    QEVSendMessageProtocol most;
    for (int i = 0; i < 32767; ++i)
        most.receiverIDs.append(i);
    EXPECT_TRUE(falen::codec::buildRequest(0x2101, &most).has_value());
    // Offset 9 lies past the 8-byte client id and the one-byte receiver type, so these two bytes
    // are the receiver count. 32767 is the largest value of a signed 16-bit field.
    EXPECT_EQ(hex(packBody(most).mid(9, 2)), QStringLiteral("7FFF"));

    QEVSendMessageProtocol tooMany = most;
    // This makes 32,768 receivers, which would be written as 8000 and read as negative by a signed
    // short.
    tooMany.receiverIDs.append(32767);
    QString error;
    EXPECT_FALSE(falen::codec::buildRequest(0x2101, &tooMany, &error).has_value());
    EXPECT_TRUE(error.contains("32767")) << error.toStdString();

    QEVReplyMessageProtocol longest;
    // 255 characters fill the one-byte character count (FF). With one more the count no longer
    // fits, although the two-byte length beside it would still have room.
    longest.content = QString(255, QLatin1Char('a'));
    EXPECT_TRUE(falen::codec::buildRequest(0x2116, &longest).has_value());
    longest.content.append(QLatin1Char('a'));
    EXPECT_FALSE(falen::codec::buildRequest(0x2116, &longest).has_value());
}

TEST(MessageCodecs, SendReplyKeepsIdsAndPairsBeforeACut)
{
    Body body;
    // The byte between the originate id and the session id is not checked but still counts in n,
    // so the session id is expected from n = 4.
    body.i64(1).i64(500).byte(0).i64(99);
    // A count of 2, then pairs of key and terminate id. The group counts as one field, so the map
    // is expected only when both pairs are in, not half filled.
    body.begin().i16(2).i64(10).i64(1010).i64(11).i64(1011).end();
    body.i64(1'500'000'000'999);
    body.begin().i32(4).raw("http").end();

    forEachCut<QEVSendMessageProtocol>(body, [](const QEVSendMessageProtocol& c, int n) {
        EXPECT_EQ(c.clientMessageID, n > 0 ? 1 : 0);
        EXPECT_EQ(c.originateMessageID, n > 1 ? 500 : 0);
        EXPECT_EQ(c.sessionID, n > 3 ? 99 : 0);
        EXPECT_EQ(c.terminateMessageIDs.has_value(), n > 4);
        if (c.terminateMessageIDs) {
            EXPECT_EQ(c.terminateMessageIDs->value(11), 1011);
        }
        EXPECT_EQ(c.recvTime,
                  n > 5 ? QDateTime::fromMSecsSinceEpoch(1'500'000'000'999) : QDateTime());
        EXPECT_EQ(c.content, n > 6 ? QByteArray("http") : QByteArray());
    });

    // No pairs: the time and content still follow.
    QEVSendMessageProtocol noPairs;
    // The same layout written by hand: ids 1 and 500 (1F4), session 99 (63), a pair count of 0,
    // the time 1,500 (5DC) and an empty content.
    QEVMessagePacket packet(
        unhex("0000000000000001 00000000000001F4 00 0000000000000063 0000 00000000000005DC "
              "00000000"));
    noPairs.clientUnpackImpl(packet);
    // A pair count of zero leaves the map without a value, so callers must test it before use. The
    // time checked next shows that the reader still moved on past the count.
    EXPECT_FALSE(noPairs.terminateMessageIDs.has_value());
    EXPECT_EQ(noPairs.recvTime, QDateTime::fromMSecsSinceEpoch(1'500));
}

// Chat messages and tips (class notices, homework, performance) alike keep their milliseconds; a
// time before 1970 is its whole seconds toward zero (a millisecond before is 1970 still).
TEST(MessageCodecs, PushedRecordsReadEveryKindAndKeepTheMilliseconds)
{
    Body body;
    body.i64(42);
    body.begin().byte(6);
    messageRecord(body, 1, 4, "voice.amr", 0);
    messageRecord(body, 2, 1, QByteArray(), -1);
    messageRecord(body, 3, 6, "p", 5);
    // FF and FE never occur in UTF-8, so this content must come back null, unlike that of record
    // 2, which is empty but not null. The record itself stays in the list, and the two after it
    // are read normally.
    messageRecord(body, 4, 32, "\xff\xfe", 1, -1);
    messageRecord(body, 5, 1, "notice", 0, 1'500, SessionType::ClassNotice);
    messageRecord(body, 6, 1, "class", 0, 1'500, SessionType::Class);
    body.end();

    forEachCut<QEVPushMessageProtocol>(body, [](const QEVPushMessageProtocol& c, int n) {
        EXPECT_EQ(c.receiver, n > 0 ? 42 : 0);
        // The count and the six records form one group, so the list is expected only when the last
        // record is complete. The receiver in front of it is kept without them.
        EXPECT_EQ(c.messages.has_value(), n > 1);
        if (!c.messages)
            return;
        // The checks below index up to at(5), so a list of the wrong size has to end this run of
        // the check first.
        ASSERT_EQ(c.messages->size(), 6);
        const auto& voice = *c.messages->at(0);
        EXPECT_EQ(voice.mOriginateMessageID(), 1);
        EXPECT_EQ(voice.mSenderId, 7);
        EXPECT_EQ(voice.sessionID, 99);
        EXPECT_EQ(voice.length, 12);
        EXPECT_EQ(voice.mContent, "voice.amr");
        EXPECT_EQ(voice.mRecvTime, QDateTime::fromMSecsSinceEpoch(1'500));
        // The reply byte is translated, not copied: 0 reads as 2 here, -1 as 0 in record 2, and 5
        // as 1 in record 3.
        EXPECT_EQ(voice.reply, 2);
        EXPECT_TRUE(voice.silent);
        const auto& text = *c.messages->at(1);
        EXPECT_EQ(text.length, 0);
        EXPECT_FALSE(text.mContent.isNull());
        EXPECT_TRUE(text.mContent.isEmpty());
        EXPECT_EQ(text.reply, 0);
        EXPECT_EQ(c.messages->at(2)->length, 12);
        EXPECT_EQ(c.messages->at(2)->reply, 1);
        EXPECT_TRUE(c.messages->at(3)->mContent.isNull());
        EXPECT_EQ(c.messages->at(3)->mRecvTime, QDateTime::fromMSecsSinceEpoch(0));
        EXPECT_TRUE(c.messages->at(3)->mReceivers.isEmpty());
        EXPECT_EQ(c.messages->at(4)->mRecvTime, QDateTime::fromMSecsSinceEpoch(1'500));
        EXPECT_EQ(c.messages->at(5)->mRecvTime, QDateTime::fromMSecsSinceEpoch(1'500));
    });
}

// A time further past this machine's clock than any clock set wrong could be is none the service
// took a message at: the message is dated when it arrived, pushed or answering a send. Up to the
// limit it keeps its milliseconds.
TEST(MessageCodecs, TimesFarPastTheClockAreTakenAsTheArrival)
{
    // The odd 123 milliseconds matter: a time taken as the arrival must equal this moment exactly,
    // so a value cut to seconds would fail.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'772'442'000'123);
    // Unpacking compares the written time with this clock, so it must be fixed before the first
    // packet is read. With a running clock the limit would move between computing it and checking
    // it.
    QEVClock::setNowForTesting(now);
    const qint64 limit = now.toMSecsSinceEpoch() + falen::codec::kMessageTimeAheadLimitMs;
    const qint64 largest =
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    struct Case {
        qint64 written;
        QDateTime read;
    };
    // The limit itself is still taken as written, and one millisecond more becomes now. The last
    // value is the 64-bit maximum, to which nothing can be added without overflow, so a check that
    // adds to the written time would go wrong on it.
    for (const Case& c : {Case{limit, QDateTime::fromMSecsSinceEpoch(limit)}, Case{limit + 1, now},
                          Case{largest, now}, Case{std::numeric_limits<qint64>::max(), now}}) {
        SCOPED_TRACE(c.written);
        Body push;
        push.i64(42);
        push.begin().byte(1);
        messageRecord(push, 1, 1, "x", 0, c.written);
        push.end();
        QEVPushMessageProtocol pushed;
        QEVMessagePacket pushPacket(push.bytes());
        pushed.clientUnpackImpl(pushPacket);
        ASSERT_TRUE(pushed.messages && pushed.messages->size() == 1);
        EXPECT_EQ(pushed.messages->at(0)->mRecvTime, c.read);

        Body reply;
        reply.i64(1).i64(500).byte(0).i64(99);
        // No pairs and, further down, no content: the time is the only part of this reply that
        // differs from case to case.
        reply.begin().i16(0).end();
        reply.i64(c.written);
        reply.begin().i32(0).end();
        QEVSendMessageProtocol sent;
        QEVMessagePacket replyPacket(reply.bytes());
        sent.clientUnpackImpl(replyPacket);
        EXPECT_EQ(sent.recvTime, c.read);
    }
    // The override outlasts this test unless it is removed, and tests that run later in the same
    // process would see the fixed time.
    QEVClock::setNowForTesting(std::nullopt);
}

TEST(MessageCodecs, RecordContentIsTheExactTextOrAbsent)
{
    // The second case shows that nothing is rescued from broken text: the good "a" before the cut
    // character is given up as well, and the whole text is null. In the third, the byte order mark
    // EF BB BF stays in the text as U+FEFF, giving three characters instead of two.
    const struct {
        QByteArray content;
        bool absent;
        QString text;
    } cases[] = {
        {"\xe4\xb8\xad", false, QStringLiteral("中")},
        {"a\xe4\xb8", true, {}}, // a character cut off at the end
        {"\xef\xbb\xbfhi", false, QStringLiteral("\ufeffhi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.content).toStdString());
        Body body;
        // A push begins with the receiver id and a one-byte record count.
        body.i64(1).byte(1);
        messageRecord(body, 1, 1, c.content, 0);
        QEVPushMessageProtocol push;
        QEVMessagePacket packet(body.bytes());
        push.clientUnpackImpl(packet);
        ASSERT_TRUE(push.messages.has_value());
        ASSERT_EQ(push.messages->size(), 1);
        const QString& text = push.messages->at(0)->mContent;
        EXPECT_EQ(text.isNull(), c.absent);
        if (!c.absent) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_TRUE(push.messages->at(0)->silent); // the record was read to its end
    }
}

TEST(MessageCodecs, PagesWithACountByteAbove127HoldNothing)
{
    // The count is a signed byte, so 80 is -128 and FF is -1, and both are treated like 00. The
    // number in front of it is still read, and the list stays without a value instead of being
    // empty.
    for (const char* count : {"80", "FF", "00"}) {
        SCOPED_TRACE(count);
        QEVPullMessageProtocol pull;
        QEVMessagePacket packet(unhex(QStringLiteral("00000003 %1").arg(count)));
        pull.clientUnpackImpl(packet);
        EXPECT_EQ(pull.remain, 3);
        EXPECT_FALSE(pull.messages.has_value());
    }
}

TEST(MessageCodecs, PullAndHistoryPagesKeepTheirHeadsBeforeACut)
{
    Body pull;
    // The count byte belongs to the group and is dropped with the records, while the four-byte
    // number ahead of it survives on its own.
    pull.i32(25).begin().byte(1);
    messageRecord(pull, 1, 1, "a", 0);
    pull.end();
    forEachCut<QEVPullMessageProtocol>(pull, [](const QEVPullMessageProtocol& c, int n) {
        EXPECT_EQ(c.remain, n > 0 ? 25 : 0);
        EXPECT_EQ(c.messages.has_value(), n > 1);
    });

    Body history;
    // Session type and index come back in the same fields that the request fills, so a reply
    // overwrites what was sent. Both values here differ from the default 0, which shows when each
    // one is read.
    history.byte(20).i32(-1).begin().byte(1);
    messageRecord(history, 1, 1, "a", 0);
    history.end();
    forEachCut<QEVSyncCloudMessageProtocol>(
        history, [](const QEVSyncCloudMessageProtocol& c, int n) {
            EXPECT_EQ(c.sessionType, n > 0 ? 20 : 0);
            EXPECT_EQ(c.sessionIndex, n > 1 ? -1 : 0);
            EXPECT_EQ(c.messages.has_value(), n > 2);
        });
}

TEST(MessageCodecs, DeliveryPushesCarryTerminateIdAndTime)
{
    Body body;
    // Both pushes share this layout, an id and a time in milliseconds, so one body serves both
    // codecs. 2,000 ms is seconds(2).
    body.i64(77).i64(2'000);
    forEachCut<QEVNoticeMessageSentProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.terminateID, n > 0 ? 77 : 0);
        EXPECT_EQ(c.sendTime, n > 1 ? seconds(2) : QDateTime());
    });
    forEachCut<QEVNoticeMessageReceivedProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.terminateID, n > 0 ? 77 : 0);
        EXPECT_EQ(c.receiveTime, n > 1 ? seconds(2) : QDateTime());
    });
}

TEST(MessageCodecs, SessionListsTellNoSessionsFromAnEmptyList)
{
    Body body;
    // Persons, classes and groups follow in this order, each with a four-byte count. An entry is
    // itself a counted list of ids: here one holding 5 and one with none, which gives {{5}, {}}.
    body.begin().i32(2).i32(1).i64(5).i32(0).end();
    body.begin().i32(0).end();
    // A count of -1 gives a list that is present and empty, while the 0 above leaves the class
    // list without a value.
    body.begin().i32(-1).end();
    forEachCut<QEVSyncMessageSessionProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.personSessions.has_value(), n > 0);
        // A class list that arrived with count 0 looks the same as one that was cut off: neither
        // has a value.
        EXPECT_FALSE(c.classSessions.has_value());
        EXPECT_EQ(c.groupSessions.has_value(), n > 2);
        if (c.personSessions) {
            EXPECT_EQ(*c.personSessions, (QList<QList<qint64>>{{5}, {}}));
        }
        if (c.groupSessions) {
            EXPECT_TRUE(c.groupSessions->isEmpty());
        }
    });
}

TEST(MessageCodecs, QuickReplyAndMassStatusReplies)
{
    Body reply;
    reply.i64(8);
    forEachCut<QEVReplyMessageProtocol>(
        reply, [](const auto& c, int n) { EXPECT_EQ(c.messageID, n ? 8 : 0); });

    Body status;
    status.i64(6).begin().i32(3);
    // An entry repeats the message id, then has the receiver, a received flag, the reply byte and
    // a flag saying whether text follows. Only this entry has text, so a reader that expected a
    // string in each would run into the next entry's id.
    status.i64(6).i64(100).byte(1).byte(0).byte(1).str(QStringLiteral("收到"));
    status.i64(6).i64(101).byte(0).byte(-1).byte(0);
    status.i64(6).i64(102).byte(1).byte(3).byte(0);
    status.end();
    forEachCut<QEVMassMessageStatusProtocol>(status, [](const auto& c, int n) {
        EXPECT_EQ(c.messageID, n > 0 ? 6 : 0);
        EXPECT_EQ(c.status.has_value(), n > 1);
        if (!c.status)
            return;
        EXPECT_EQ(c.status->at(0).receiver, 100);
        EXPECT_TRUE(c.status->at(0).isReceived);
        // The reply byte is translated as in message records: 0 becomes 2, -1 becomes 0 and 3
        // becomes 1.
        EXPECT_EQ(c.status->at(0).isReply, 2);
        EXPECT_EQ(c.status->at(0).content, QStringLiteral("收到"));
        EXPECT_EQ(c.status->at(1).isReply, 0);
        // An entry without text still gets an empty, non-null content.
        EXPECT_FALSE(c.status->at(1).content.isNull());
        EXPECT_EQ(c.status->at(2).isReply, 1);
    });
}

TEST(MessageCodecs, DeleteResultsAreStoredListByList)
{
    Body body;
    // Three counted lists: originate ids, terminate ids and sessions. An entry is a key and a
    // result byte, and a session's key takes two fields, type 20 and id 3.
    body.begin().i32(1).i64(9).byte(0).end();
    body.begin().i32(0).end();
    body.begin().i32(1).byte(20).i64(3).byte(1).end();
    forEachCut<QEVDeleteMessageProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.originateResults.has_value(), n > 0);
        EXPECT_FALSE(c.terminateResults.has_value());
        EXPECT_EQ(c.sessionResults.has_value(), n > 2);
        if (c.sessionResults) {
            // A lookup that misses would return the default 0, so the 1 proves that the result was
            // stored under this pair of type and id.
            EXPECT_EQ(c.sessionResults->value(QEVSessionPair{20, 3}), 1);
        }
    });
}

TEST(MessageCodecs, AdministratorNoticePagesReadWholeRecords)
{
    Body body;
    body.byte(2).begin().byte(2);
    body.i64(1).byte(1).i64(50).str("校长").str("a.png").str("通知").byte(2);
    // Pictures alternate as thumbnail and image, and the codec sorts them into two lists in which
    // equal positions belong together. The time is a text here, not a number as in chat records.
    body.str("t1").str("i1").str("t2").str("i2").str("2024-03-05 08:09:10");
    // A picture count of -1 gives no pictures, and a time text that does not parse gives an
    // invalid QDateTime. Neither drops the record.
    body.i64(2).byte(1).i64(50).str("校长").str("").str("").byte(-1).str("bad");
    body.end();
    // Both notice list codecs go through this one check, so the second must stay usable as a
    // QEVNoticeMessageListProtocol. Before the reply is read, mode is at its default of 1, not 0.
    const auto check = [](const QEVNoticeMessageListProtocol& c, int n) {
        EXPECT_EQ(c.mode, n > 0 ? 2 : 1);
        EXPECT_EQ(c.messages.has_value(), n > 1);
        if (!c.messages)
            return;
        const auto& first = *c.messages->at(0);
        EXPECT_EQ(first.authorName, QStringLiteral("校长"));
        EXPECT_EQ(first.thumbUrl, QStringList({"t1", "t2"}));
        EXPECT_EQ(first.imgUrl, QStringList({"i1", "i2"}));
        EXPECT_EQ(first.time, QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
        EXPECT_TRUE(c.messages->at(1)->thumbUrl.isEmpty());
        EXPECT_FALSE(c.messages->at(1)->time.isValid());
    };
    forEachCut<QEVNoticeMessageListProtocol>(body, check);
    forEachCut<QEVNoticeSendedMessageProtocol>(body, check);
}

TEST(MessageCodecs, NoticeSendReplyCarriesTheNoticeId)
{
    Body body;
    // This id is the whole reply; cut short, it leaves sendMsgId at 0 and not at a partial number.
    body.i64(31);
    forEachCut<QEVSendNoticeMessageProtocol>(
        body, [](const auto& c, int n) { EXPECT_EQ(c.sendMsgId, n ? 31 : 0); });
}

TEST(MessageCodecs, AppPushKeepsReceiverWithoutItsContent)
{
    Body body;
    // The size and its two bytes count as one field, so content cut inside them stays empty
    // instead of being stored in part.
    body.i64(3).begin().i32(2).raw("{}").end();
    forEachCut<QEVPushAppMessageProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.receiver, n > 0 ? 3 : 0);
        EXPECT_EQ(c.content, n > 1 ? QByteArray("{}") : QByteArray());
    });
}
