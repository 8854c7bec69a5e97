/*
 * Feeds a QEVFrameReader hand-made byte chunks and checks what it reports about the frame still
 * arriving. A frame is a four-byte big-endian length followed by that many body bytes. Append adds
 * bytes, nextFrame cuts whole frames off the front, and partialFrame names the unfinished one by
 * its serial and the bytes received so far.
 */
#include "network/QEVFrameReader.h"

#include "network/QEVMessagePacket.h"

#include <QList>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray lengthField(qint32 length)
{
    QByteArray field(4, '\0');
    qToBigEndian<qint32>(length, field.data());
    return field;
}

QByteArray frameOf(qint32 bodyBytes)
{
    // The length counts the body only, so frameOf(20) is 24 bytes long.
    return lengthField(bodyBytes) + QByteArray(bodyBytes, 'x');
}

} // namespace

// The frame being received is the first one not yet whole, wherever whole frames waiting to be
// cut stand before it; whole frames alone are not being received.
TEST(QEVFrameReaderTest, ThePartialFrameIsTheFirstOneNotYetWhole)
{
    const QByteArray a = frameOf(20);
    const QByteArray b = frameOf(30);
    const QByteArray insane = lengthField(-5) + "junk";
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        int framesCut;
        std::optional<quint64> serial;
        qint64 received;
    };
    // Serials count from zero over the whole stream, including frames already cut. With a + b and
    // seven bytes of another b, two frames stand before the partial one, so its serial is 2;
    // received is 7 because the four length bytes count too.
    const Case cases[] = {
        {"nothing yet", {}, 0, {}, 0},
        {"part of a length", {a.left(2)}, 0, 0, 2},
        {"a whole frame, not cut", {a}, 0, {}, 0},
        {"whole frames waiting, not cut", {a + b, a}, 0, {}, 0},
        {"behind whole frames waiting", {a + b, b.left(7)}, 0, 2, 7},
        {"behind a frame cut", {a + b.left(7)}, 1, 1, 7},
        {"in pieces behind frames cut", {a, b.left(3), b.mid(3, 10)}, 1, 1, 13},
        {"all cut", {a + b}, 2, {}, 0},
        {"a length outside the sane range, before cutting", {a + insane}, 0, 1, 8},
        {"a length outside the sane range, cut to it", {a + insane}, 2, {}, 0},
    };
    for (const Case& c : cases) {
        QEVFrameReader reader(1024);
        for (const QByteArray& chunk : c.chunks)
            reader.append(chunk);
        for (int i = 0; i < c.framesCut; ++i)
            reader.nextFrame();
        const std::optional<QEVFrameReader::PartialFrame> partial = reader.partialFrame();
        ASSERT_EQ(partial.has_value(), c.serial.has_value()) << c.name;
        if (partial) {
            EXPECT_EQ(partial->serial, *c.serial) << c.name;
            EXPECT_EQ(partial->received, c.received) << c.name;
        }
    }
}

// Cutting frames and compacting the buffer keep the partial frame where it is.
TEST(QEVFrameReaderTest, ThePartialFrameSurvivesCuttingAndMoreBytes)
{
    QEVFrameReader reader(1024);
    const QByteArray small = frameOf(QEVMessagePacket::kMinFrameLength);
    const QByteArray large = frameOf(900);
    reader.append(small + small + large.left(100));
    ASSERT_TRUE(reader.nextFrame());
    reader.append(large.mid(100, 50));
    ASSERT_TRUE(reader.nextFrame());
    EXPECT_FALSE(reader.nextFrame());
    ASSERT_TRUE(reader.partialFrame());
    EXPECT_EQ(reader.partialFrame()->serial, 2u);
    EXPECT_EQ(reader.partialFrame()->received, 150);
    // The remainder completes the large frame, and one byte of the next follows in the same chunk.
    // That byte is already a partial frame, though its length is not known yet.
    reader.append(large.mid(150) + small.left(1));
    EXPECT_EQ(reader.nextFrame(), large);
    EXPECT_EQ(reader.partialFrame()->serial, 3u);
    EXPECT_EQ(reader.partialFrame()->received, 1);
    // Reset drops the buffered bytes and also restarts the numbering, hence serial 0 below instead
    // of 3.
    reader.reset();
    EXPECT_FALSE(reader.partialFrame());
    reader.append(small.left(3));
    EXPECT_EQ(reader.partialFrame()->serial, 0u);
}
