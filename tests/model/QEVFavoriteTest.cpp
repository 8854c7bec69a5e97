/*
 * Checks that a favorite is read from a packet field by field, that its time is cut to whole
 * seconds, and that a record ending too early raises an error.
 */
#include "model/entity/QEVFavorite.h"
#include "network/QEVData.h"
#include "network/QEVMessagePacket.h"

#include <gtest/gtest.h>

namespace {

// The fields are appended in the order unPack reads them; changing the order here would shift each
// value after it.
QByteArray record(qint64 millis)
{
    QEVMessagePacket p;
    p.appendLong(31);
    p.appendLong(8);
    p.appendUTF8String(QStringLiteral("王老师"));
    p.appendByte(3);
    p.appendUTF8String(QStringLiteral("{\"text\":\"录音\",\"url\":\"v.amr\",\"length\":\"12\"}"));
    p.appendLong(millis);
    p.appendUTF8String(QStringLiteral("big#small"));
    return p.data();
}

TEST(QEVFavoriteTest, UnpacksARecordWithTimeCutToWholeSeconds)
{
    const struct {
        // The cut goes toward zero, not down: -1500 milliseconds gives -1, where rounding down
        // would give -2.
        qint64 millis;
        qint64 seconds;
    } cases[] = {{1999, 1}, {-1500, -1}, {1'450'000'000'999LL, 1'450'000'000LL}};
    for (const auto& c : cases) {
        QEVMessagePacket p(record(c.millis));
        QEVFavorite f;
        f.unPack(p);
        EXPECT_EQ(f.favoriteID, 31);
        EXPECT_EQ(f.authorId, 8);
        EXPECT_EQ(f.authorName, QStringLiteral("王老师"));
        EXPECT_EQ(f.type, 3);
        EXPECT_TRUE(f.content.contains(QStringLiteral("v.amr")));
        EXPECT_EQ(f.time.toSecsSinceEpoch(), c.seconds);
        EXPECT_EQ(f.avatarURL, QStringLiteral("big#small"));
        // The read position must end exactly at the packet's end, so that a following record would
        // start in the right place.
        EXPECT_EQ(p.currentPostion(), p.data().size());
    }
}

TEST(QEVFavoriteTest, ARecordCutShortRaisesTheRangeError)
{
    const QByteArray full = record(0);
    // 4 ends inside the first id, and the last cut takes just the final byte of the avatar text.
    for (int cut : {4, 17, int(full.size()) - 1}) {
        QEVMessagePacket p(full.left(cut));
        QEVFavorite f;
        EXPECT_THROW(f.unPack(p), QEVPacketRangeError) << cut;
    }
}

} // namespace
