// The voice file readers against generated input, built with AddressSanitizer and UBSan: every
// input sits in a buffer of exactly its size, so a read past its end stops the run. The inputs
// are shaped like AMR, 3GP and CAF files with sizes and counts near their limits, plus plain
// noise; the seed is fixed so a failure repeats.
#include "voice/FLAudioConvert.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kInputs = 100000;

// All randomness comes from the one m_random, the test's own draws included, so the seed fixes the
// whole run. Adding, removing or reordering a draw changes the inputs after it.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) { }

    // Gives 0 to n - 1. n must be above zero because the modulo divides by it, so callers that may
    // hold an empty size add to it first.
    int below(int n) { return int(m_random() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }

    void bytes(std::vector<uchar>& out, int count)
    {
        for (int i = 0; i < count; ++i)
            out.push_back(uchar(m_random()));
    }
    // Sizes that walk a reader to its edges: small, near the end of the input, or huge.
    quint64 size(size_t room)
    {
        // For room 40, case 1 gives 40, case 2 gives 39 to 41, case 4 the top four 32-bit values
        // and the default 0 to 103. For room 0, case 2 can wrap to 2^64 - 1.
        switch (below(6)) {
        case 0:
            return quint64(below(16));
        case 1:
            return room;
        case 2:
            return room + quint64(below(3)) - 1;
        case 3:
            return quint64(m_random()) << 32 | m_random();
        case 4:
            return 0xFFFFFFFFu - quint64(below(4));
        default:
            return quint64(below(int(room) + 64));
        }
    }
    void be(std::vector<uchar>& out, quint64 value, int width)
    {
        // Most significant byte first. Only the low `width` bytes are written, so a 64-bit value
        // from size() loses its upper half at width 4.
        for (int i = width - 1; i >= 0; --i)
            out.push_back(uchar(value >> (8 * i)));
    }

    std::vector<uchar> amr()
    {
        std::vector<uchar> out(FLAudioConvert::kAmrMagic, FLAudioConvert::kAmrMagic + 6);
        const uchar header = chance(80) ? uchar(below(8) << 3 | 0x04) : uchar(m_random());
        const int frames = below(5);
        for (int f = 0; f < frames; ++f) {
            // Taken from the common header even when the byte written next is a random one, so a
            // frame's header and its length can disagree.
            const int size = amrFrameSize(header);
            out.push_back(chance(85) ? header : uchar(m_random()));
            bytes(out, chance(80) ? qMax(0, size - 1) : below(40));
        }
        if (chance(30))
            out.resize(size_t(below(int(out.size()) + 1)));
        return out;
    }

    std::vector<uchar> threeGP()
    {
        std::vector<uchar> out;
        const int total = 40 + below(120);
        const quint64 ftyp = chance(50) ? quint64(below(48)) : size(size_t(total));
        be(out, ftyp, 4);
        out.insert(out.end(), {'f', 't', 'y', 'p'});
        bytes(out, total - 8);
        // Where the box after ftyp is placed: at 16 for sizes under 20, else at the size rounded
        // down to a multiple of 4, so 30 gives 28. The cap at 2^20 keeps box + 4 from overflowing.
        const size_t box = ftyp < 20 ? 16 : size_t(qMin<quint64>(ftyp & ~quint64(3), 1u << 20));
        if (box + 4 <= out.size()) {
            const quint64 boxSize = size(out.size() - box);
            for (int i = 0; i < 4; ++i)
                out[box + size_t(i)] = uchar(boxSize >> (8 * (3 - i)));
        }
        return out;
    }

    std::vector<uchar> caf()
    {
        std::vector<uchar> out = {'c', 'a', 'f', 'f', 0, 1, 0, 0};
        static const char* const kNames[] = {"desc", "free", "data", "chan"};
        const int chunks = 1 + below(4);
        for (int c = 0; c < chunks; ++c) {
            const char* name = chance(85) ? kNames[qMin(c, 2)] : kNames[below(4)];
            out.insert(out.end(), name, name + 4);
            const int contents = below(48);
            // The stated size is drawn apart from the bytes that follow, so it may fall short of
            // them, run past the end or, as all ones, read as -1 in a signed field.
            be(out, size(size_t(contents)), 8);
            bytes(out, contents);
        }
        bytes(out, below(700));
        if (chance(30))
            out.resize(size_t(below(int(out.size()) + 1)));
        return out;
    }

    std::vector<uchar> next()
    {
        switch (below(4)) {
        case 0:
            return amr();
        case 1:
            return threeGP();
        case 2:
            return caf();
        default: {
            std::vector<uchar> out;
            bytes(out, below(200));
            return out;
        }
        }
    }

private:
    std::mt19937 m_random;
};

} // namespace

// The sanitizers catch stray reads, while the assertions catch results that point outside the
// input. A null result from either conversion is accepted as a refusal.
TEST(VoiceReadersFuzz, NoInputReadsOutsideItself)
{
    Generator generate(18);
    uchar frame[FLAudioConvert::kMaxAmrFrameSize];
    for (int i = 0; i < kInputs; ++i) {
        const std::vector<uchar> input = generate.next();
        const qsizetype length = qsizetype(input.size());
        // Exactly as large as the input: one byte further is outside the allocation.
        const std::unique_ptr<uchar[]> exact(new uchar[size_t(qMax<qsizetype>(length, 1))]);
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (length > 0)
            std::memcpy(exact.get(), input.data(), size_t(length));
        const uchar* bytes = length > 0 ? exact.get() : nullptr;
        // Wraps the exact buffer without copying. A copied QByteArray would carry a terminating
        // byte after the data and hide a read one past the end. `exact` must outlive `raw`.
        const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(exact.get()),
                                                       length);

        const qsizetype audio = SkipCaffHead(bytes, length);
        ASSERT_GE(audio, 0);
        ASSERT_LE(audio, length) << i;

        const QByteArray unwrapped = Extract3GPAmrData(raw);
        ASSERT_TRUE(unwrapped == raw || unwrapped.startsWith("#!AMR\n")) << i;

        if (length > 0) {
            int size = 0;
            uchar header = 0;
            // From -1 to length, so one before the first byte and one past the last are both
            // tried.
            const qsizetype at = generate.below(int(length) + 2) - 1;
            const int first = ReadAMRFrameFirstData(bytes, at, length, frame, &size, &header);
            ASSERT_TRUE(first == 0 || (first == size && at + first <= length)) << i;
            const int wanted = generate.below(40);
            const qsizetype found = ReadAMRFrameData(bytes, at, length, frame, wanted,
                                                     uchar(generate.below(256)));
            ASSERT_LE(found, length - qMax<qsizetype>(at, 0)) << i;
        }

        const QByteArray wav = FLAudioConvert::wavDataFromAmrData(raw);
        if (!wav.isNull() && wav.startsWith("RIFF")) {
            // After the 48-byte head come whole blocks of 320 bytes, and the last four bytes of
            // the head hold their total: 688 bytes mean two blocks and a stored 640.
            ASSERT_EQ((wav.size() - 48) % 320, 0) << i;
            ASSERT_EQ(qFromLittleEndian<quint32>(wav.constData() + 44), quint32(wav.size() - 48));
        }
        // Encoding past the head is the codec's work, not a reader's: CAF-shaped input and a
        // sample of the rest suffice.
        if (!raw.startsWith("caff") && i % 8 != 0)
            continue;
        const QByteArray amr = FLAudioConvert::amrDataFromWaveData(raw);
        if (!amr.isNull()) {
            // Six bytes, then whole blocks of 32, so two blocks make 70 bytes.
            ASSERT_EQ((amr.size() - 6) % 32, 0) << i;
        }
    }
}
