/*
 * Checks reading a favourite from its packet, the JSON text kept in its content, and the one-line
 * summary derived from type and content. A helper builds a complete record, which is read whole
 * and also cut short. FavoriteContent is tested apart from the packet, with make writing the JSON
 * and read parsing it back. The summary cases join the two sides by setting type and content
 * directly on a QEVFavorite.
 */
#include "entity/QEVFavorite.h"
#include "network/QEVData.h"
#include "network/QEVMessagePacket.h"

#include <gtest/gtest.h>

namespace {

// The appends follow the order in which unPack reads: favourite id, author id, author name, type,
// content, time in milliseconds, avatar. Changing one side alone shifts the fields after it.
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
    // Division drops the fraction toward zero: 1999 gives 1, and -1500 gives -1 where rounding
    // down would give -2. The last value needs 64 bits.
    const struct {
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
        EXPECT_EQ(p.currentPostion(), p.data().size());
    }
}

TEST(QEVFavoriteTest, ARecordCutShortRaisesTheRangeError)
{
    const QByteArray full = record(0);
    // The cuts fall near the start, further in, and one byte before the end, so even the final
    // string has to be checked against the bytes that remain.
    for (int cut : {4, 17, int(full.size()) - 1}) {
        QEVMessagePacket p(full.left(cut));
        QEVFavorite f;
        EXPECT_THROW(f.unPack(p), QEVPacketRangeError) << cut;
    }
}

TEST(QEVFavoriteTest, ContentIsJsonThatRoundTripsAnyText)
{
    // Quotes, a backslash, a line break and a tab all need escaping in JSON, so this text survives
    // only if make escapes what read unescapes.
    const QString tricky = QStringLiteral("他说\"好\"\\ 第二行\n\t完");
    const FavoriteContent text = FavoriteContent::read(FavoriteContent::make(FavoriteType::Text, tricky));
    EXPECT_TRUE(text.valid);
    EXPECT_EQ(text.text, tricky);

    const QString voice = FavoriteContent::make(FavoriteType::Voice, {}, QStringLiteral("v.amr"), 12);
    // The length is stored as a JSON string, "12", and comes back as a number; a missing length
    // reads as 0.
    EXPECT_TRUE(voice.contains(QStringLiteral("\"length\":\"12\"")));
    EXPECT_EQ(FavoriteContent::read(voice).length, 12);
    EXPECT_EQ(FavoriteContent::read(QStringLiteral("{\"text\":\"录音\"}")).length, 0);
    // A JSON number where text is expected is turned into its digits, so 5 reads as "5", and the
    // unusable length beside it doesn't spoil the text.
    EXPECT_EQ(FavoriteContent::read(QStringLiteral("{\"text\":5,\"length\":\"x\"}")).text,
              QStringLiteral("5"));
    // A video favourite writes no fields, so the text passed in is dropped.
    EXPECT_EQ(FavoriteContent::make(FavoriteType::Video, QStringLiteral("x")), QStringLiteral("{}"));

    const FavoriteContent broken = FavoriteContent::read(QStringLiteral("not json"));
    EXPECT_FALSE(broken.valid);
    EXPECT_TRUE(broken.text.isEmpty());
}

TEST(QEVFavoriteTest, ImageAddressesAndRowSummaries)
{
    using Pair = std::pair<QString, QString>;
    EXPECT_EQ(FavoriteContent::imageAddresses(QStringLiteral("s#b")), Pair(QStringLiteral("s"), QStringLiteral("b")));
    // The first and last parts count and a middle one is ignored. Without a # the single address
    // serves as both, as the next case shows.
    EXPECT_EQ(FavoriteContent::imageAddresses(QStringLiteral("a#b#c")), Pair(QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_EQ(FavoriteContent::imageAddresses(QStringLiteral("one")), Pair(QStringLiteral("one"), QStringLiteral("one")));

    // The image, voice and video labels depend on type alone, so the voice and video rows pass
    // without usable content. Link puts its title after the label, and text without content gives
    // an empty summary.
    const struct {
        FavoriteType type;
        QString content;
        QString summary;
    } cases[] = {
        {FavoriteType::Text, QStringLiteral("{}"), QStringLiteral("")},
        {FavoriteType::Image, FavoriteContent::make(FavoriteType::Image, {}, QStringLiteral("u")), QStringLiteral("[图片]")},
        {FavoriteType::Voice, QStringLiteral("{}"), QStringLiteral("[录音]")},
        {FavoriteType::Link, FavoriteContent::make(FavoriteType::Link, QStringLiteral("标题"), QStringLiteral("u")), QStringLiteral("[链接]标题")},
        {FavoriteType::Video, QString(), QStringLiteral("[视频]")},
    };
    for (const auto& c : cases) {
        QEVFavorite f;
        f.type = qint8(c.type);
        f.content = c.content;
        EXPECT_EQ(f.listSummary(), c.summary) << int(c.type);
    }
}

} // namespace
