/*
 * Checks how a master message is read from a packet: fixed fields, a counted run of thumbnail and
 * full image pairs, then a time given as text. The helper puts a number after the record, and
 * reading it back shows that read stopped at the right byte. Other cases cover counts below one,
 * malformed times, a truncated packet and a device set to another calendar.
 */
#include "entity/QEVMasterMessage.h"
#include "network/QEVData.h"
#include "network/QEVMessagePacket.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

// With pairs left at -1 as many pairs are written as count says. Passing pairs separately allows a
// count byte that doesn't match, such as 0xFF followed by no pairs.
QEVMessagePacket notice(int count, const QString& when, int pairs = -1)
{
    QEVMessagePacket p;
    p.appendLong(900);
    p.appendByte(1);
    p.appendLong(7);
    p.appendUTF8String(QString(""));
    p.appendUTF8String(QStringLiteral("a.png"));
    p.appendUTF8String(QStringLiteral("周五放假"));
    p.appendByte(count);
    for (int i = 0; i < (pairs < 0 ? count : pairs); ++i) {
        p.appendUTF8String(QStringLiteral("t%1").arg(i));
        p.appendUTF8String(QStringLiteral("f%1").arg(i));
    }
    p.appendUTF8String(when);
    p.appendLong(12345); // the next record starts here
    return QEVMessagePacket(p.data());
}

TEST(QEVMasterMessageTest, ReadsPairsThenTimeAndStopsAfterTheRecord)
{
    QEVMessagePacket p = notice(2, QStringLiteral("2016-03-01 08:05:00"));
    QEVMasterMessage m;
    m.read(p);
    EXPECT_EQ(m.messageId, 900);
    EXPECT_EQ(m.author, 7);
    // An empty name on the wire must arrive as an empty string and not as a null one; isEmpty
    // alone wouldn't tell them apart.
    EXPECT_FALSE(m.authorName.isNull());
    EXPECT_TRUE(m.authorName.isEmpty());
    EXPECT_EQ(m.content, QStringLiteral("周五放假"));
    EXPECT_EQ(m.thumbUrl, (QStringList{QStringLiteral("t0"), QStringLiteral("t1")}));
    EXPECT_EQ(m.imgUrl, (QStringList{QStringLiteral("f0"), QStringLiteral("f1")}));
    EXPECT_EQ(m.time, QDateTime(QDate(2016, 3, 1), QTime(8, 5)));
    EXPECT_EQ(p.readLong(), 12345);
}

TEST(QEVMasterMessageTest, CountsBelowOneReadNoPairsAndBadTimesGiveNoDate)
{
    struct Case {
        int count;
        QString when;
    };
    // The count is a signed byte: 0x80 reads as -128 and 0xFF as -1. Taken as unsigned they would
    // ask for 128 or 255 pairs and run into the time text.
    const Case cases[] = {{0, QString("")}, {0x80, QStringLiteral("2016/03/01")},
                          {0xFF, QStringLiteral("2016-03-01 08:05:00")}};
    for (const Case& c : cases) {
        QEVMessagePacket p = notice(c.count, c.when, 0);
        QEVMasterMessage m;
        m.read(p);
        EXPECT_LE(m.imgCount, 0);
        EXPECT_TRUE(m.imgUrl.isEmpty());
        EXPECT_TRUE(m.thumbUrl.isEmpty());
        // Just the 0xFF case carries a well-formed time. The empty text and the one with slashes
        // give an invalid date but are still consumed, so the next read lands on 12345.
        EXPECT_EQ(m.time.isValid(), c.count == 0xFF);
        EXPECT_EQ(p.readLong(), 12345);
    }
}

TEST(QEVMasterMessageTest, AShortPacketRaisesTheRangeError)
{
    QEVMessagePacket full = notice(2, QStringLiteral("2016-03-01 08:05:00"));
    // Losing the trailing number alone would leave the record whole and readable, so the cut
    // reaches back into the record itself.
    QEVMessagePacket cut(full.data().left(full.data().size() - 30));
    QEVMasterMessage m;
    EXPECT_THROW(m.read(cut), QEVPacketRangeError);
}

TEST(QEVMasterMessageTest, TheTimeIsGregorianWhateverTheDeviceCalendar)
{
    // A device set to a calendar that numbers years differently still reads the server's digits.
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // In the Buddhist calendar the year 2016 is 1473 in the Gregorian one, so a parser that
    // followed the default locale would be 543 years off.
    icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist"), status);
    QEVMessagePacket p = notice(0, QStringLiteral("2016-03-01 08:05:00"));
    QEVMasterMessage m;
    m.read(p);
    // The ICU default applies to the whole process, so it is put back before the check and later
    // tests don't inherit it.
    icu::Locale::setDefault(before, status);
    EXPECT_EQ(m.time, QDateTime(QDate(2016, 3, 1), QTime(8, 5)));
}

} // namespace
