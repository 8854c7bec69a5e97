/*
 * Pins down the wire format of a packet by building packets, encrypting them into frames and
 * comparing bytes, then decrypting frames and reading the fields back. A frame is a four-byte
 * big-endian length, one byte with the padding count and the ciphertext; reads go through a cursor
 * that starts at the front of the body, so they must follow the order of the appends. The packet
 * version and the configured key are state shared by the whole process, which is why the fixture
 * resets both before a test runs. The cipher is also checked alone, against fixed vectors.
 */
#include "foundation/FalenConfig.h"
#include "network/QEVMessagePacket.h"
#include "network/QEVXXTEA.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Adjacent literals join before decoding, so tests can split the text by field: "0a" "010203"
// becomes the four bytes 0a 01 02 03.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

class QEVMessagePacketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FalenConfig::resetForTesting();
        QEVMessagePacket::resetPacketVersionForTesting();
    }
    void TearDown() override
    {
        // The reset has to come first: once a version is set, a later set is ignored, so without
        // it a version chosen by the test would stay. Tests that run afterwards in the same
        // process then find 1.3.
        QEVMessagePacket::resetPacketVersionForTesting();
        QEVMessagePacket::setPacketVersion(1.3);
    }
};

} // namespace

// Vectors from an implementation written apart from this code (Python, from the published
// reference); the first is the cipher's well-known all-zero vector.
TEST(QEVXXTEATest, KnownAnswers)
{
    // The texts are lower-case hex because they are compared with toHex(), which writes lower
    // case.
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "ab043705808c5d57"},
        {"46616c656e4465764672616d654b6579", "0001020304050607", "da76641d5f10c6c3"},
        {"30313233343536373839616263646566",
         "54686520717569636b2062726f776e20666f78206a756d7073206f7665722121",
         "73562df3d73d329b72c0528bb9b486ddefa99b4d065c5e8be64459d17af09d82"},
        {"46616c656e4465764672616d654b6579", "01053ff4cccccccccccd0000", "105778bb7e8391d076b5447a"},
    };
    for (const Case& c : cases) {
        // The cipher works in place and keeps the length, so the decryption below starts from the
        // ciphertext just checked.
        QByteArray data = hex(c.plain);
        ASSERT_TRUE(QEVXXTEA::encrypt(data, hex(c.key)));
        EXPECT_EQ(data.toHex(), QByteArray(c.cipher)) << c.plain;
        ASSERT_TRUE(QEVXXTEA::decrypt(data, hex(c.key)));
        EXPECT_EQ(data.toHex(), QByteArray(c.plain));
    }
    // Each input breaks one rule: four bytes are a whole word but fewer than the two words the
    // cipher needs, and nine bytes are long enough but not a multiple of four.
    QByteArray tooShort = hex("00010203");
    QByteArray unaligned = hex("000102030405060708");
    EXPECT_FALSE(QEVXXTEA::encrypt(tooShort, hex(cases[0].key)));
    EXPECT_FALSE(QEVXXTEA::decrypt(unaligned, hex(cases[0].key)));
    // A refused buffer must come back as it was.
    EXPECT_EQ(unaligned, hex("000102030405060708"));
}

TEST_F(QEVMessagePacketTest, HeartbeatFrameIsSeventeenBytes)
{
    // The version goes into the packet when it is created, as an eight-byte double after the
    // two-byte command, so it has to be set before packetFromCommand.
    QEVMessagePacket::setPacketVersion(1.3);
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x0105);
    EXPECT_EQ(packet.data().toHex(), QByteArray("01053ff4cccccccccccd"));
    // The ten body bytes take two of padding to reach twelve. The length field is then 12 + 1 = 13
    // (0d), and the frame is 4 + 1 + 12 = 17 bytes.
    const QByteArray frame = packet.encrypt();
    ASSERT_EQ(frame.size(), 17);
    EXPECT_EQ(frame.left(5).toHex(), QByteArray("0000000d02"));
    // The development key is "FalenDevFrameKey"; the ciphertext matches the independent vector.
    EXPECT_EQ(frame.mid(5).toHex(), QByteArray("105778bb7e8391d076b5447a"));
}

TEST_F(QEVMessagePacketTest, PaddingCounts)
{
    // Padding brings the body to a multiple of four and to at least eight bytes: 9 becomes 12 with
    // 3, 13 becomes 16 with 3, while an empty body needs all 8.
    const std::pair<int, int> cases[] = {{0, 8}, {7, 1}, {9, 3}, {12, 0}, {8, 0}, {13, 3}};
    for (const auto& [size, padding] : cases) {
        QEVMessagePacket packet(QByteArray(size, 'x'));
        const QByteArray frame = packet.encrypt();
        EXPECT_EQ(int(frame.at(4)), padding) << size;
        EXPECT_EQ(frame.size(), 5 + size + padding) << size;
        // The length counts the padding byte and the ciphertext but not its own four bytes: a body
        // of 9 gives 9 + 3 + 1 = 13 in a frame of 17.
        EXPECT_EQ(QEVData::readInt(frame, 0), size + padding + 1) << size;
    }
}

TEST_F(QEVMessagePacketTest, FrameRoundTripReadsFieldsInOrder)
{
    QEVMessagePacket::setPacketVersion(1.3);
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x2101);
    // Reading a byte is signed, so this comes back as -1 below.
    packet.appendByte(0xFF);
    packet.appendShort(-2);
    packet.appendInt(-123456);
    packet.appendLong(Q_INT64_C(0x0102030405060708));
    packet.appendDouble(-0.5);
    packet.appendUTF8String(QStringLiteral("你好 Falen"));
    packet.appendData(QByteArray("\x01\x02\x03", 3));
    const std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(packet.encrypt());
    ASSERT_TRUE(back);
    // Reading moves the cursor, so it needs a copy that is not const.
    QEVMessagePacket read = *back;
    EXPECT_EQ(read.readShort(), 0x2101);
    EXPECT_DOUBLE_EQ(read.readDouble(), 1.3);
    EXPECT_EQ(read.readByte(), -1);
    EXPECT_EQ(read.readShort(), -2);
    EXPECT_EQ(read.readInt(), -123456);
    EXPECT_EQ(read.readLong(), Q_INT64_C(0x0102030405060708));
    EXPECT_DOUBLE_EQ(read.readDouble(), -0.5);
    EXPECT_EQ(read.readUTF8String(), QStringLiteral("你好 Falen"));
    EXPECT_EQ(read.readData(3), QByteArray("\x01\x02\x03", 3));
}

// Frames are encrypted and decrypted where they lie: a frame or packet someone else still holds
// must come out of it unchanged.
TEST_F(QEVMessagePacketTest, CipherWorksInPlaceWithoutTouchingSharedBytes)
{
    // The explicit length is needed because the text holds zero bytes; as a plain C string it
    // would end after two.
    QEVMessagePacket packet(QByteArray("\x21\x12\x00\x00\x05hello", 10));
    const QByteArray before = packet.data();
    const QByteArray frame = packet.encrypt();
    EXPECT_EQ(packet.data(), before);
    // The same packet and key give the same frame again, which would fail if the first call had
    // encrypted the packet's own bytes.
    EXPECT_EQ(packet.encrypt(), frame);
    // This copy shares its buffer with frame, so damage done through one would show in both and
    // they would still compare equal. The second round below catches that, because it would then
    // decrypt bytes that are already plain.
    const QByteArray held = frame;
    for (int round = 0; round < 2; ++round) {
        const std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(held);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->data().left(before.size()), before);
        EXPECT_EQ(held, frame);
    }
    // A frame handed over whole is decrypted in its own buffer.
    QByteArray moved = frame;
    // Without a buffer of its own, moved would still share with frame and held, and decrypting in
    // place would have to copy first.
    moved.detach();
    const char* const bytes = moved.constData();
    const std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(std::move(moved));
    ASSERT_TRUE(back);
    // The body begins right after the frame head in the same memory, which shows that nothing was
    // copied.
    EXPECT_EQ(back->data().constData(), bytes + QEVMessagePacket::kFrameHeadBytes);
}

TEST_F(QEVMessagePacketTest, MalformedFramesAreRefused)
{
    // Twelve bytes need no padding, so the good frame is 17 bytes long with a length field of 13.
    QEVMessagePacket packet(QByteArray(12, 'a'));
    const QByteArray frame = packet.encrypt();
    // In the last case the length agrees with the size, 1 + 9 = 10, so only the rule on multiples
    // of four can refuse it.
    const QByteArray cases[] = {
        QByteArray(),
        frame.left(12),                       // shorter than the smallest frame
        frame.left(frame.size() - 1),         // length field promises more
        frame + QByteArray(1, '\0'),          // trailing byte beyond the frame
        hex("0000000a00") + QByteArray(9, 0), // ciphertext not a multiple of 4
    };
    for (const QByteArray& bad : cases)
        EXPECT_FALSE(QEVMessagePacket::decryptFromData(bad)) << bad.toHex().constData();
}

TEST_F(QEVMessagePacketTest, WireTypesAreBigEndianAndSignExtended)
{
    QEVMessagePacket packet;
    // Values too wide for their field keep their low bits: 0x1FF is written as ff, and 0x1FFFE
    // below as fffe.
    packet.appendByte(0x1FF);
    packet.appendShort(0x1FFFE);
    packet.appendInt(-1);
    packet.appendLong(1);
    packet.appendDouble(1.3);
    EXPECT_EQ(packet.data().toHex(),
              QByteArray("fffffeffffffff00000000000000013ff4cccccccccccd"));

    // Splits as ff, fffe, 80000000, 0000, 0000, 0002; the set top bit makes the first three
    // negative.
    QEVMessagePacket read(hex("fffffe80000000000000000002"));
    EXPECT_EQ(read.readByte(), -1);
    EXPECT_EQ(read.readShort(), -2);
    EXPECT_EQ(read.readInt(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(read.readShort(), 0);
    EXPECT_EQ(read.readShort(), 0);
    EXPECT_EQ(read.readShort(), 2);
}

TEST_F(QEVMessagePacketTest, Strings)
{
    QEVMessagePacket written;
    // Null and empty texts are both written as a zero count. The count is two bytes and counts
    // UTF-8 bytes, not characters, so the one character below has a count of 3.
    written.appendUTF8String(QString());
    written.appendUTF8String(QStringLiteral(""));
    written.appendUTF8String(QStringLiteral("中"));
    EXPECT_EQ(written.data().toHex(), QByteArray("00000000" "0003e4b8ad"));

    QEVMessagePacket read(written.data());
    const QString empty = read.readUTF8String();
    EXPECT_TRUE(empty.isEmpty());
    // A zero count must read as empty but not null, since null is how invalid text is reported.
    EXPECT_FALSE(empty.isNull());
    read.readUTF8String();
    EXPECT_EQ(read.readUTF8String(), QStringLiteral("中"));
    EXPECT_EQ(read.currentPostion(), 9);

    // Invalid UTF-8 (a lone continuation byte, a cut sequence) reads as null and is skipped.
    QEVMessagePacket invalid(hex("000180" "0002e4b8" "0001" "41"));
    EXPECT_TRUE(invalid.readUTF8String().isNull());
    // Two count bytes and one text byte are passed over even though the text is invalid, so the
    // next string is read from its own start.
    EXPECT_EQ(invalid.currentPostion(), 3);
    EXPECT_TRUE(invalid.readUTF8String().isNull());
    EXPECT_EQ(invalid.readUTF8String(), QStringLiteral("A"));

    // The count is unsigned: FF FF means 65,535 bytes.
    QEVMessagePacket longest(hex("ffff") + QByteArray(0xFFFF, 'a') + hex("07"));
    EXPECT_EQ(longest.readUTF8String().size(), 0xFFFF);
    EXPECT_EQ(longest.currentPostion(), 65537);
    EXPECT_EQ(longest.readByte(), 7);
}

TEST_F(QEVMessagePacketTest, OverlongTextIsCutAtACharacterBoundary)
{
    // 21,846 three-byte characters are 65,538 bytes: the cut keeps 21,845 of them.
    QEVMessagePacket packet;
    // The two-byte count can hold at most 65,535, which is exactly 21,845 times three.
    packet.appendUTF8String(QString(21846, QChar(0x4E2D)));
    QEVMessagePacket read(packet.data());
    EXPECT_EQ(read.readUTF8String(), QString(21845, QChar(0x4E2D)));
    // The count written must match the shortened text; otherwise the cursor would not stop exactly
    // at the end.
    EXPECT_EQ(read.currentPostion(), packet.data().size());
}

TEST_F(QEVMessagePacketTest, ShortReadRaisesAndLeavesTheCursor)
{
    QEVMessagePacket packet(hex("0a" "010203"));
    // Three bytes are left after this, one too few for an int, so the reads below must all raise.
    EXPECT_EQ(packet.readByte(), 10);
    EXPECT_THROW(packet.readInt(), QEVPacketRangeError);
    EXPECT_THROW(packet.readLong(), QEVPacketRangeError);
    EXPECT_THROW(packet.readDouble(), QEVPacketRangeError);
    EXPECT_THROW(packet.readData(4), QEVPacketRangeError);
    EXPECT_THROW(packet.readData(-1), QEVPacketRangeError);
    // The failed reads consumed nothing, so reading goes on at the second byte.
    EXPECT_EQ(packet.currentPostion(), 1);
    EXPECT_EQ(packet.readByte(), 1);

    // A string whose count runs past the end raises before moving anything.
    QEVMessagePacket text(hex("0005414243"));
    EXPECT_THROW(text.readUTF8String(), QEVPacketRangeError);
    EXPECT_EQ(text.currentPostion(), 0);
    // The count itself was not consumed either and can still be read as a short.
    EXPECT_EQ(text.readShort(), 5);

    QEVMessagePacket empty;
    EXPECT_THROW(empty.readByte(), QEVPacketRangeError);
    EXPECT_THROW(empty.readShort(), QEVPacketRangeError);
}

TEST_F(QEVMessagePacketTest, PacketVersionIsSetOnce)
{
    // With no version set, the packet holds the command alone.
    QEVMessagePacket unversioned = QEVMessagePacket::packetFromCommand(0x1103);
    EXPECT_EQ(unversioned.data().toHex(), QByteArray("1103"));
    QEVMessagePacket::setPacketVersion(1.3);
    // Ignored without an error, since the first version stays.
    QEVMessagePacket::setPacketVersion(2.0);
    EXPECT_DOUBLE_EQ(QEVMessagePacket::packetVersion(), 1.3);
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x1103);
    EXPECT_EQ(packet.data().toHex(), QByteArray("11033ff4cccccccccccd"));
}

TEST_F(QEVMessagePacketTest, KeyComesFromConfiguration)
{
    QEVMessagePacket packet(hex("0102030405060708"));
    // Encrypted before the key changes, from a second packet with the same bytes, so only the key
    // can make the two frames differ.
    const QByteArray defaultFrame = QEVMessagePacket(packet.data()).encrypt();
    FalenConfig::instance().set(QStringLiteral("crypto/frameKey"), QStringLiteral("0123456789abcdef"));
    // This packet was built before the change, so the key is looked up when encrypting and not
    // when the packet is created. SetUp resets the configuration, which keeps this key out of the
    // fixture's next test.
    const QByteArray otherFrame = packet.encrypt();
    EXPECT_NE(defaultFrame, otherFrame);
    const std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(otherFrame);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data(), hex("0102030405060708"));
}
