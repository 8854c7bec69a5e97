// Random and cut-short bytes through the frame reader, the packet readers and the reply
// dispatcher: nothing may crash, read outside a buffer, or store anything from a broken packet.
// Run under the address and undefined-behaviour sanitizers to catch what a normal build hides.
#include "connection/QEVMessageHandler.h"
#include "devserver/commands/DevWire.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/CoreDataFixture.h"
#include "network/QEVData.h"
#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"
#include "store/QEVSQLiteHandler.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

using falen::devserver::DevMessageRecord;
namespace DevWire = falen::devserver::DevWire;

namespace {

// Fixed seeds: a failure here replays exactly.
constexpr quint32 kSeed = 20261214;

QByteArray randomBytes(QRandomGenerator& random, int maxLength) {
    QByteArray bytes(random.bounded(maxLength + 1), Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

} // namespace

TEST(QEVDecodeRobustnessTest, FrameReaderCutsOnlySaneFramesFromRandomStreams) {
    QRandomGenerator random(kSeed);
    for (int stream = 0; stream < 300; ++stream) {
        QEVFrameReader reader(4096);
        for (int chunk = 0; chunk < 8 && !reader.isBroken(); ++chunk) {
            QByteArray bytes = randomBytes(random, 64);
            // Sometimes a plausible length in front, so frames do get cut and decrypted.
            if (random.bounded(2) == 0) {
                QByteArray length(4, '\0');
                qToBigEndian<qint32>(qint32(random.bounded(9, 80)), length.data());
                bytes.prepend(length);
            }
            reader.append(bytes);
            while (const auto frame = reader.nextFrame()) {
                ASSERT_GE(frame->size(), 4 + QEVMessagePacket::kMinFrameLength);
                ASSERT_EQ(qFromBigEndian<qint32>(frame->constData()), frame->size() - 4);
                QEVMessagePacket::decryptFromData(*frame);
            }
            ASSERT_GE(reader.pendingBytes(), 0);
        }
    }
}

TEST(QEVDecodeRobustnessTest, CutFramesWaitAndDecryptFramesRefuseWhatIsNotOneFrame) {
    QEVMessagePacket packet = QEVMessagePacket::packetFromCommand(0x2108);
    packet.appendUTF8String(QStringLiteral("一个完整的帧"));
    const QByteArray frame = packet.encrypt();
    for (int cut = 0; cut < frame.size(); ++cut) {
        QEVFrameReader reader;
        reader.append(frame.left(cut));
        EXPECT_FALSE(reader.nextFrame()) << cut;
        EXPECT_FALSE(QEVMessagePacket::decryptFromData(frame.left(cut))) << cut;
        reader.append(frame.mid(cut));
        const auto whole = reader.nextFrame();
        ASSERT_TRUE(whole) << cut;
        EXPECT_EQ(*whole, frame);
    }
    EXPECT_FALSE(QEVMessagePacket::decryptFromData(frame + QByteArray(4, 'x')));
}

// Every reader over random bytes either returns a value inside the packet or raises the range
// error with the cursor left where it was.
TEST(QEVDecodeRobustnessTest, PacketReadersNeverPassTheEnd) {
    QRandomGenerator random(kSeed + 1);
    for (int round = 0; round < 2000; ++round) {
        QEVMessagePacket packet(randomBytes(random, 40));
        for (int read = 0; read < 12; ++read) {
            const int before = packet.currentPostion();
            try {
                switch (random.bounded(7)) {
                case 0:
                    packet.readByte();
                    break;
                case 1:
                    packet.readShort();
                    break;
                case 2:
                    packet.readInt();
                    break;
                case 3:
                    packet.readLong();
                    break;
                case 4:
                    packet.readDouble();
                    break;
                case 5:
                    packet.readUTF8String();
                    break;
                default:
                    packet.readData(random.bounded(-2, 16));
                    break;
                }
            } catch (const QEVPacketRangeError&) {
                ASSERT_EQ(packet.currentPostion(), before);
            }
            ASSERT_LE(packet.currentPostion(), packet.data().size());
        }
    }
}

namespace {

class QEVDecodeDispatchTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override {
        CoreDataFixture::SetUp();
        // Nothing from a random packet may reach the real platform (sounds, URL opening...).
        QEVPlatform::setSystemSounds(std::make_shared<QEVRecordingSystemSounds>());
        QEVPlatform::setAppBadge(std::make_shared<QEVRecordingAppBadge>());
        QEVPlatform::setURLOpener(std::make_shared<QEVRecordingURLOpener>());
    }
    void TearDown() override {
        QEVMessageHandler::resetForTesting();
        QEVPlatform::resetForTesting();
        CoreDataFixture::TearDown();
    }
    //! As a reply to a request of the connection, so that every handler reads it.
    static void process(const QByteArray& bytes) {
        QEVMessagePacket packet(bytes);
        if (bytes.size() >= 2)
            QEVMessageHandler::handler()->awaitReplyForTesting(QEVData::readShort(bytes, 0));
        QEVMessageHandler::handler()->processPacket(packet);
    }
};

} // namespace

// Every reply and push code of the server's command ranges gets random bodies, with a success
// result and with others.
TEST_F(QEVDecodeDispatchTest, RandomRepliesToEveryCommandAreSurvived) {
    // Thousands of dropped packets: keep the test log readable.
    const falen::test::QuietFalenLog quiet;
    QRandomGenerator random(kSeed + 2);
    const int ranges[] = {0x01, 0x11, 0x12, 0x21, 0x41, 0x61, 0x71};
    for (const int high : ranges) {
        for (int low = 0; low < 0x100; ++low) {
            const qint16 command = qint16((high << 8) | low);
            for (int round = 0; round < 4; ++round) {
                QByteArray packet;
                QEVData::appendShort(packet, command);
                QEVData::appendShort(packet, round < 2 ? 0 : random.bounded(-1, 3));
                packet.append(falen::test::randomWireBody(random));
                process(packet);
                // And a random cut of it.
                process(packet.left(random.bounded(packet.size() + 1)));
            }
        }
    }
    SUCCEED();
}

// A pulled or pushed batch cut anywhere is dropped whole: no message of it is stored.
TEST_F(QEVDecodeDispatchTest, CutMessageBatchesStoreNothing) {
    storeContact(3002, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QList<DevMessageRecord> records;
    for (qint64 id = 1; id <= 3; ++id) {
        DevMessageRecord record;
        record.messageId = id;
        record.senderId = 3002;
        record.timeMs = 1700000000000LL + id;
        record.content = QByteArray("你好，老师");
        records.append(record);
    }
    QEVMessagePacket pulled;
    pulled.appendShort(0x2108);
    pulled.appendShort(0);
    pulled.appendInt(0);
    DevWire::appendMessageRecords(pulled, records);
    QEVMessagePacket pushed;
    pushed.appendShort(0x2103);
    pushed.appendShort(0);
    pushed.appendLong(m_userId);
    DevWire::appendMessageRecords(pushed, records);

    auto storedCount = [] {
        int count = 0;
        for (qint64 id = 1; id <= 3; ++id)
            count += QEVSQLiteHandler::handler().queryMessageWithOriginateId(id, 3002).size();
        return count;
    };
    for (const QEVMessagePacket& whole : {pulled, pushed}) {
        for (int cut = 0; cut < whole.data().size(); ++cut) {
            process(whole.data().left(cut));
            ASSERT_EQ(storedCount(), 0) << "cut at " << cut;
        }
    }
    // The whole batch is stored, so the check above can see a stored message.
    process(pulled.data());
    EXPECT_EQ(storedCount(), 3);
}
