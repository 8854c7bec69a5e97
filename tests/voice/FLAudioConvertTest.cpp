/*
 * Checks the conversion of voices between AMR, 3GP, CAF, WAV and plain PCM. The helpers build
 * inputs byte by byte, with declared sizes that may differ from the real ones, and tables of cases
 * compare the size and layout of what comes back. Nearly all the expected sizes rest on one ratio:
 * 320 bytes of PCM (160 samples, 20 ms) make one 32-byte AMR frame, after a 6-byte magic in AMR or
 * a 48-byte head in WAV. The tests share constants but no changing state, so they can run in any
 * order.
 */
#include "voice/FLAudioConvert.h"
#include "voice/FLCafWriter.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const QByteArray kMagic("#!AMR\n");

// A 12.2 kbit/s frame: its header byte, then 31 bytes of `fill`.
QByteArray frame(char fill = '\x11')
{
    // 0x3C is type 7 shifted left by three (0x38) with the quality bit 0x04 set; type 7 takes 32
    // bytes with its header.
    return '\x3C' + QByteArray(31, fill);
}

// A header of type 8, which has no size, and bytes after it.
const QByteArray kTypeEight = '\x44' + QByteArray(20, '\0');

QByteArray frames(int count)
{
    // Each frame gets its own fill (0x10, 0x11 and so on), so the frames differ from one another.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frame(char(0x10 + i));
    return out;
}

quint32 le32(const QByteArray& bytes, int at)
{
    // Reads four bytes without a bounds check; the caller must know that `at + 4` lies inside the
    // array.
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// A 3GP file: an ftyp box declaring `ftypSize` bytes, the frames' box at `boxAt` declaring
// `boxSize` bytes, and `contents` in it.
QByteArray threeGP(quint32 ftypSize, int boxAt, quint32 boxSize, const QByteArray& contents)
{
    // The size and "ftyp3gp4" take 12 bytes, so `boxAt` has to be at least 12 for the second box
    // to start there. Both sizes are written as given, which lets a case declare one that does not
    // match the contents.
    QByteArray out = be32(ftypSize) + "ftyp3gp4";
    out += QByteArray(boxAt - out.size(), '\0');
    return out + be32(boxSize) + "mdat" + contents;
}

// A 440 Hz tone at 8 kHz mono 16-bit.
QByteArray tone(int samples)
{
    QByteArray pcm(samples * 2, '\0');
    auto* data = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < samples; ++i)
        data[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
    return pcm;
}

QByteArray cafChunk(const char* type, const QByteArray& contents)
{
    // A chunk is a four-letter type, a 64-bit big-endian size that leaves out these 12 bytes, and
    // the contents.
    QByteArray out(type, 4);
    QByteArray size(8, '\0');
    qToBigEndian(quint64(contents.size()), size.data());
    return out + size + contents;
}

} // namespace

TEST(FLAudioConvertTest, FrameSizesByType)
{
    // The sizes count the header byte; 0 marks the types for which no frame can be read.
    const int expected[16] = {13, 14, 16, 18, 20, 21, 27, 32, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int type = 0; type < 16; ++type) {
        EXPECT_EQ(amrFrameSize(uchar(type << 3)), expected[type]) << type;
        // The quality bit and the padding bits do not change the size.
        EXPECT_EQ(amrFrameSize(uchar((type << 3) | 0x84)), expected[type]) << type;
    }
}

TEST(FLAudioConvertTest, DecodingVectors)
{
    struct Case {
        const char* name;
        QByteArray input;
        qsizetype wavSize; // -1: the input comes back unchanged; -2: null
        QByteArray unchanged = {};
    };
    const QByteArray one = frame();
    // 16 bytes of ftyp, 8 of box head and 32 of frame: 56 in all. The box declares 40 (8 + 32), so
    // declaring 41 already reaches past the end.
    const QByteArray threeGPOneFrame = threeGP(16, 16, 40, one);
    // Each decoded frame adds 320 bytes to the 48-byte head: one gives 368, two 688, three 1,008.
    // The ftyp cases also fix where the second box is looked for: a declared 8 still means offset
    // 16, and a declared 30 means 28. The 50-byte 3GP holds no frame that can be decoded, so its
    // contents come back behind an AMR magic.
    const Case cases[] = {
        {"empty", QByteArray(), -2},
        {"magic only", kMagic, -1},
        {"one frame", kMagic + one, 368},
        {"one frame cut short", kMagic + one.left(31), -1},
        {"three frames", kMagic + frames(3), 1008},
        {"three frames and a stray byte", kMagic + frames(3) + "\x01", 1008},
        {"a stray byte between frames", kMagic + one + "\x01" + one, 688},
        {"a frame of another type is skipped", kMagic + one + kTypeEight + one, 688},
        {"first frame of type 8", kMagic + kTypeEight, -1},
        {"first frame of type 15", kMagic + QByteArray(1, '\x7C') + QByteArray(40, '\0'), -1},
        {"neither AMR nor 3GP", QByteArray(100, 'x'), -2},
        {"3GP of 49 bytes", threeGP(16, 16, 33, QByteArray(25, '\0')), -2},
        {"3GP of 50 bytes", threeGP(16, 16, 34, QByteArray(26, '\xFF')), -1,
         kMagic + QByteArray(26, '\xFF')},
        {"3GP ftyp size 8", threeGP(8, 16, 40, one), 368},
        {"3GP ftyp size 16", threeGPOneFrame, 368},
        {"3GP ftyp size 20", threeGP(20, 20, 40, one), 368},
        {"3GP ftyp size 24", threeGP(24, 24, 40, one), 368},
        {"3GP ftyp size 30", threeGP(30, 28, 40, one), 368},
        {"3GP box size under 8", threeGP(16, 16, 7, one), -2},
        {"3GP box past the end", threeGP(16, 16, 41, one), -2},
        {"3GP ftyp past the end", threeGP(0xFFFFFFF0u, 16, 40, one), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray wav = FLAudioConvert::wavDataFromAmrData(c.input);
        if (c.wavSize == -2) {
            EXPECT_TRUE(wav.isNull());
            continue;
        }
        if (c.wavSize == -1) {
            // A null `unchanged` stands for the input itself.
            EXPECT_EQ(wav, c.unchanged.isNull() ? c.input : c.unchanged);
            continue;
        }
        // Must stop the test on a mismatch, since the reads below use fixed offsets up to 48.
        ASSERT_EQ(wav.size(), c.wavSize);
        const quint32 data = quint32(c.wavSize - 48);
        EXPECT_EQ(wav.left(4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes: 48 + data - 8. One frame gives 360.
        EXPECT_EQ(le32(wav, 4), data + 40);
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 20u);
        // Little-endian fields: PCM, one channel, 8,000 samples a second, 16,000 bytes a second, 2
        // bytes a sample, 16 bits. The last four of the 20 format bytes are the zero checked next.
        EXPECT_EQ(wav.mid(20, 16),
                  QByteArray::fromHex("01000100401f0000803e000002001000"));
        EXPECT_EQ(le32(wav, 36), 0u);
        EXPECT_EQ(wav.mid(40, 4), "data");
        EXPECT_EQ(le32(wav, 44), data);
        EXPECT_EQ(FLAudioConvert::pcmOfWavImage(wav).size(), qsizetype(data));
    }
}

TEST(FLAudioConvertTest, EncodingVectors)
{
    struct Case {
        const char* name;
        QByteArray input;
        qsizetype amrSize; // -1: null
    };
    // The explicit length is needed because the head contains zero bytes. The image is 1,720 bytes
    // long; taken whole as PCM it makes 5 frames, 166 bytes of AMR.
    QByteArray cafWithChannels = QByteArray("caff\x00\x01\x00\x00", 8)
        + cafChunk("desc", QByteArray(32, '\x01')) + cafChunk("chan", QByteArray(12, '\x02'))
        + cafChunk("free", QByteArray(16, '\0')) + cafChunk("data", QByteArray(4, '\0') + tone(800));
    QByteArray cafEmptyFree = FLCafWriter::head(0);
    // Offset 56 is the free chunk's size: 8 bytes of file head, 44 of desc chunk and the 4 letters
    // of the type come before it.
    qToBigEndian(quint64(0), cafEmptyFree.data() + 56);
    // A rest short of 320 bytes is dropped, so 319 bytes leave the bare magic, while empty input
    // gives null.
    const Case cases[] = {
        {"empty", QByteArray(), -1},
        {"PCM of 319 bytes", QByteArray(319, '\x05'), 6},
        {"PCM of 320 bytes", QByteArray(320, '\x05'), 38},
        {"PCM of 640 bytes", QByteArray(640, '\x05'), 70},
        {"60 s of PCM", tone(480000), 96006},
        // The edit count reads as two samples: 16,004 bytes are 50 whole frames.
        {"a second in the recorder's CAF", FLCafWriter::head(16000) + tone(8000), 6 + 50 * 32},
        {"a CAF head without samples", FLCafWriter::head(0), 6},
        {"a CAF with a chan chunk is PCM", cafWithChannels, 6 + (cafWithChannels.size() / 320) * 32},
        {"a CAF whose free chunk is empty is PCM", cafEmptyFree, 6 + (4096 / 320) * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray amr = FLAudioConvert::amrDataFromWaveData(c.input);
        if (c.amrSize == -1) {
            EXPECT_TRUE(amr.isNull());
            continue;
        }
        ASSERT_EQ(amr.size(), c.amrSize);
        EXPECT_TRUE(amr.startsWith(kMagic));
        // Stepping by 32 from the end of the magic lands on each frame's header byte.
        for (qsizetype at = 6; at < amr.size(); at += 32)
            ASSERT_EQ(uchar(amr.at(at)), 0x3C) << at;
    }
}

TEST(FLAudioConvertTest, CafHeadIsReadOnlyInsideTheBuffer)
{
    const QByteArray head = FLCafWriter::head(-1);
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    // The edit count before the samples is read as audio.
    EXPECT_EQ(SkipCaffHead(bytes, head.size()), FLCafWriter::kAudioOffset - 4);
    EXPECT_EQ(SkipCaffHead(nullptr, 100), 0);
    // The data chunk's head must fit; the chunks before it must fit whole.
    EXPECT_EQ(SkipCaffHead(bytes, head.size() - 4), head.size() - 4);
    // One byte less cuts into the data chunk's 12-byte head. The result 0 means that nothing is
    // skipped.
    EXPECT_EQ(SkipCaffHead(bytes, head.size() - 5), 0);
    // The free chunk ends at 4,080, so this buffer lacks its last byte; 60 bytes end inside that
    // chunk's head, and 7 inside the file head.
    EXPECT_EQ(SkipCaffHead(bytes, 4079), 0);
    EXPECT_EQ(SkipCaffHead(bytes, 60), 0);
    EXPECT_EQ(SkipCaffHead(bytes, 7), 0);
    // A free chunk declaring 4 GiB.
    QByteArray huge = head;
    // Added to the chunk's start at 64 in 32 bits, this size would wrap round to 48 and seem to
    // fit.
    qToBigEndian(quint64(0xFFFFFFF0u), huge.data() + 56);
    EXPECT_EQ(SkipCaffHead(reinterpret_cast<const uchar*>(huge.constData()), huge.size()), 0);
}

TEST(FLAudioConvertTest, ToneSurvivesTheRoundTrip)
{
    // 16,000 samples are exactly 100 frames; a partial frame would be lost and the sizes would
    // differ.
    const QByteArray pcm = tone(16000);
    const QByteArray wav = FLAudioConvert::wavDataFromAmrData(FLAudioConvert::amrDataFromWaveData(pcm));
    const QByteArray decoded = FLAudioConvert::pcmOfWavImage(wav);
    ASSERT_EQ(decoded.size(), pcm.size());
    // The codec delays and colours the sound; its loudness stays close.
    auto rms = [](const QByteArray& bytes) {
        const auto* s = reinterpret_cast<const qint16*>(bytes.constData());
        double sum = 0;
        // Leaves out the first half second, where the codec is still settling, and averages the
        // remaining 12,000 samples.
        for (qsizetype i = 4000; i < bytes.size() / 2; ++i)
            sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(bytes.size() / 2 - 4000));
    };
    EXPECT_NEAR(rms(decoded) / rms(pcm), 1.0, 0.25);
}

// A recording encoded while it is made, in pieces that split samples and frames anywhere, is the
// file the conversion of the whole would give; the rest short of a frame waits for more.
TEST(FLAudioConvertTest, EncodingAsTheSamplesArriveGivesTheWholeFile)
{
    // 16,200 bytes: 50 whole frames and 200 bytes that neither way of encoding puts out.
    const QByteArray pcm = tone(8000 + 100);
    FLAmrStreamEncoder encoder;
    EXPECT_EQ(encoder.amr(), kMagic);
    qsizetype at = 0;
    // The first piece ends in the middle of a sample; after the third, 327 bytes are in, one frame
    // and 7 bytes over.
    for (const qsizetype piece : {1, 7, 319, 321, 640, 5000}) {
        encoder.append(pcm.constData() + at, piece);
        at += piece;
    }
    encoder.append(pcm.constData() + at, pcm.size() - at);
    EXPECT_EQ(encoder.amr(), FLAudioConvert::amrDataFromWaveData(pcm));
    EXPECT_EQ(encoder.amr().size(), kMagic.size() + 50 * 32);
}
