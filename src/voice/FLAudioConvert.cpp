/*
 * Converts voice audio between 8 kHz 16-bit PCM and AMR narrowband, both ways, with
 * opencore-amrnb. The unit is a 20 ms frame: 160 samples, or 320 bytes of mono PCM, for one AMR
 * frame. Encoding skips a CAF head if there is one and codes whole frames, either from one buffer
 * or, in FLAmrStreamEncoder, from pieces of any size. Decoding finds the AMR stream, bare or
 * inside a 3GP file, decodes it frame by frame and puts a 48-byte WAV head in front.
 */
#include "voice/FLAudioConvert.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <QtEndian>

#include <cstring>
#include <limits>
#include <memory>

namespace {

bool startsWithMagic(const QByteArray& data)
{
    return data.startsWith(QByteArrayView(FLAudioConvert::kAmrMagic, FLAudioConvert::kAmrMagicSize));
}

// One codec state per conversion, released however the conversion ends.
struct DecoderExit {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};
struct EncoderExit {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};

// One 12.2 kbit/s frame of 160 samples, appended to `amr`.
void encodeFrame(void* encoder, const qint16* samples, QByteArray& amr)
{
    uchar frame[FLAudioConvert::kMaxAmrFrameSize];
    const int written = Encoder_Interface_Encode(encoder, MR122, samples, frame, 0);
    if (written > 0)
        amr.append(reinterpret_cast<const char*>(frame), written);
}

void putLE32(uchar* at, quint32 value)
{
    qToLittleEndian(value, at);
}

void putLE16(uchar* at, quint16 value)
{
    qToLittleEndian(value, at);
}

// The RIFF size leaves out its own first 8 bytes of the 48-byte head, hence data + 40: one frame
// gives 320 data bytes and a RIFF size of 360.
void fillWaveHeader(uchar* at, qint64 frameCount)
{
    const quint32 dataBytes = quint32(frameCount * FLAudioConvert::kPcmFrameBytes);
    std::memcpy(at, "RIFF", 4);
    putLE32(at + 4, dataBytes + 40);
    std::memcpy(at + 8, "WAVEfmt ", 8);
    // A 20-byte "fmt " chunk: the 16 bytes of PCM's format and four zero bytes of extension.
    putLE32(at + 16, 20);
    putLE16(at + 20, 1);
    putLE16(at + 22, 1);
    putLE32(at + 24, FLAudioConvert::kSampleRate);
    putLE32(at + 28, FLAudioConvert::kSampleRate * 2);
    putLE16(at + 32, 2);
    putLE16(at + 34, 16);
    putLE32(at + 36, 0);
    std::memcpy(at + 40, "data", 4);
    putLE32(at + 44, dataBytes);
}

// The WAV image must stay addressable by a QByteArray.
constexpr qint64 kMaxDecodedFrames
    = (std::numeric_limits<int>::max() - FLAudioConvert::kWavHeaderSize - 1024)
    / FLAudioConvert::kPcmFrameBytes;

} // namespace

qint64 readSint64(const uchar* bytes)
{
    return qFromBigEndian<qint64>(bytes);
}

// The mode sits in bits 3 to 6 of the header byte; types above 7 give 0, which makes the reader
// give up. At 12200 bit/s a 20 ms frame has 244 bits, 30.5 bytes: rounded to 31, plus the header
// byte, 32.
int amrFrameSize(uchar header)
{
    const int type = (header >> 3) & 0x0F;
    if (type > 7)
        return 0;
    return int(double(FLAmrEncodeMode[type]) / 50 * 0.125 + 0.5) + 1;
}

// Returns the content of the box after ftyp with the AMR magic put in front, or the input
// unchanged when the layout does not fit; the caller tells the two apart by looking for the magic
// again.
QByteArray Extract3GPAmrData(const QByteArray& data)
{
    const qsizetype length = data.size();
    if (length <= 49 || data.mid(4, 4) != "ftyp")
        return data;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // The next box starts at the ftyp box's size rounded down to a multiple of four, never
    // before 16.
    const qint64 a = qint64(qFromBigEndian<quint32>(bytes)) - 16;
    // An ftyp size of 24 gives a = 8 and box = 24; a size of 30 gives a = 14 and box = 28.
    const qint64 box = a < 4 ? 16 : a < 8 ? 20 : (a / 4 - 1) * 4 + 20;
    if (box > length - 8)
        return data;
    const qint64 boxSize = qFromBigEndian<quint32>(bytes + box);
    if (boxSize < 8 || boxSize > length - box)
        return data;
    QByteArray amr;
    amr.reserve(boxSize - 2);
    amr.append(FLAudioConvert::kAmrMagic, FLAudioConvert::kAmrMagicSize);
    amr.append(data.constData() + box + 8, boxSize - 8);
    return amr;
}

// Learns the mode from the first frame: the `frameSize` and `header` filled here drive the later
// ReadAMRFrameData() calls. A frame cut off by the end of the data returns 0.
int ReadAMRFrameFirstData(const uchar* buffer, qsizetype pos, qsizetype length, uchar* frame,
                          int* frameSize, uchar* header)
{
    if (pos < 0 || pos >= length)
        return 0;
    *header = buffer[pos];
    if (pos + 1 >= length)
        return 0;
    const int size = amrFrameSize(*header);
    if (size == 0)
        return 0;
    *frameSize = size;
    if (pos + size > length)
        return 0;
    std::memcpy(frame, buffer + pos, size_t(size));
    return size;
}

// Looks for the next byte equal to the first frame's header, so stray bytes between frames are
// skipped. Returns the distance to move on, skipped bytes included: with start 38, a header at 40
// and 32-byte frames it is 34. 0 means no further frame could be read.
qsizetype ReadAMRFrameData(const uchar* buffer, qsizetype start, qsizetype length, uchar* frame,
                           int frameSize, uchar header)
{
    if (start < 0 || start >= length || frameSize <= 0
        || frameSize > FLAudioConvert::kMaxAmrFrameSize)
        return 0;
    const void* found = std::memchr(buffer + start, header, size_t(length - start));
    if (!found)
        return 0;
    const qsizetype at = static_cast<const uchar*>(found) - buffer;
    if (at + frameSize > length)
        return 0;
    std::memcpy(frame, buffer + at, size_t(frameSize));
    return at - start + frameSize;
}

void WriteWAVEHeader(QByteArray& buffer, qint64 frameCount)
{
    const qsizetype at = buffer.size();
    buffer.resize(at + FLAudioConvert::kWavHeaderSize);
    fillWaveHeader(reinterpret_cast<uchar*>(buffer.data() + at), frameCount);
}

// The input must hold a whole frame; the return value is the bytes used. Channels are averaged, so
// 1000 and -500 become 250, and unsigned 8-bit samples are centred and scaled: 200 becomes 72 *
// 256 = 18432.
int ReadPCMFrameData(qint16* samples, const uchar* input, int channels, int bitsPerSample)
{
    const int bytesPerSample = bitsPerSample / 8;
    if (channels == 1 && bitsPerSample == 16) {
        std::memcpy(samples, input, FLAudioConvert::kPcmFrameBytes);
        return FLAudioConvert::kPcmFrameBytes;
    }
    const uchar* at = input;
    for (int i = 0; i < FLAudioConvert::kSamplesPerFrame; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            if (bytesPerSample == 2) {
                qint16 value;
                std::memcpy(&value, at, 2);
                sum += value;
            } else {
                sum += (int(*at) - 128) << 8;
            }
            at += bytesPerSample;
        }
        samples[i] = qint16(sum / channels);
    }
    return int(at - input);
}

// An unsupported layout or a missing encoder yields the magic alone, a stream without frames. A
// tail shorter than a frame is dropped: 1000 bytes of mono 16-bit give three frames and lose 40
// bytes.
QByteArray EncodePCMToAMR(const uchar* pcm, qsizetype length, int channels, int bitsPerSample)
{
    QByteArray amr(FLAudioConvert::kAmrMagic, FLAudioConvert::kAmrMagicSize);
    if ((channels != 1 && channels != 2) || (bitsPerSample != 8 && bitsPerSample != 16))
        return amr;
    const qsizetype frameBytes = qsizetype(FLAudioConvert::kSamplesPerFrame) * channels
        * (bitsPerSample / 8);
    amr.reserve(FLAudioConvert::kAmrMagicSize
                + (length / frameBytes) * FLAudioConvert::kMaxAmrFrameSize);
    // The 0 switches off discontinuous transmission, so silence is coded as ordinary frames too.
    const std::unique_ptr<void, EncoderExit> encoder(Encoder_Interface_init(0));
    if (!encoder)
        return amr;
    qint16 samples[FLAudioConvert::kSamplesPerFrame];
    for (qsizetype pos = 0; length - pos >= frameBytes;) {
        pos += ReadPCMFrameData(samples, pcm + pos, channels, bitsPerSample);
        encodeFrame(encoder.get(), samples, amr);
    }
    return amr;
}

struct FLAmrStreamEncoder::Encoder {
    std::unique_ptr<void, EncoderExit> state{Encoder_Interface_init(0)};
};

FLAmrStreamEncoder::FLAmrStreamEncoder()
    : m_encoder(std::make_unique<Encoder>())
    , m_amr(FLAudioConvert::kAmrMagic, FLAudioConvert::kAmrMagicSize)
{
}

FLAmrStreamEncoder::~FLAmrStreamEncoder() = default;

// `m_partial` holds less than one frame between calls. With pieces of 500 and 300 bytes, the first
// codes 320 and keeps 180; the second adds 140 to complete a frame and keeps the last 160.
void FLAmrStreamEncoder::append(const char* pcm, qsizetype bytes)
{
    if (!m_encoder->state || bytes <= 0)
        return;
    qint16 samples[FLAudioConvert::kSamplesPerFrame];
    qsizetype pos = 0;
    if (!m_partial.isEmpty()) {
        const qsizetype taken = qMin(bytes, FLAudioConvert::kPcmFrameBytes - m_partial.size());
        m_partial.append(pcm, taken);
        pos = taken;
        if (m_partial.size() < FLAudioConvert::kPcmFrameBytes)
            return;
        std::memcpy(samples, m_partial.constData(), FLAudioConvert::kPcmFrameBytes);
        encodeFrame(m_encoder->state.get(), samples, m_amr);
        m_partial.clear();
    }
    for (; bytes - pos >= FLAudioConvert::kPcmFrameBytes; pos += FLAudioConvert::kPcmFrameBytes) {
        std::memcpy(samples, pcm + pos, FLAudioConvert::kPcmFrameBytes);
        encodeFrame(m_encoder->state.get(), samples, m_amr);
    }
    m_partial.append(pcm + pos, bytes - pos);
}

// Returns the offset just past the data chunk's 12-byte head, or 0 when the chunks are not desc,
// free and data in that order; 0 makes the caller read from the first byte. With a desc of 32
// bytes and a free of 100 the chunks start at 8, 52 and 164, and the result is 176.
qsizetype SkipCaffHead(const uchar* bytes, qsizetype length)
{
    if (!bytes || length < 8 || std::memcmp(bytes, "caff", 4) != 0)
        return 0;
    static const char* const kChunks[] = {"desc", "free", "data"};
    qsizetype offset = 8;
    for (const char* name : kChunks) {
        if (offset > length - 12 || std::memcmp(bytes + offset, name, 4) != 0)
            return 0;
        // Only the low 32 bits count, so an unknown size of -1 reads as 0xFFFFFFFF and passes the
        // zero check.
        const quint32 size = quint32(quint64(readSint64(bytes + offset + 4)) & 0xFFFFFFFFu);
        if (size == 0)
            return 0;
        // The audio may run to the end of the file whatever the data chunk says (a recording
        // cut short keeps its "unknown" size); the chunks before it must fit whole.
        if (name == kChunks[2])
            return offset + 12;
        if (size > quint64(length - offset - 12))
            return 0;
        offset += 12 + qsizetype(size);
    }
    return 0;
}

QByteArray FLAudioConvert::amrDataFromWaveData(const QByteArray& wave)
{
    if (wave.isEmpty())
        return {};
    const auto* bytes = reinterpret_cast<const uchar*>(wave.constData());
    const qsizetype offset = SkipCaffHead(bytes, wave.size());
    if (offset >= wave.size())
        return {};
    return EncodePCMToAMR(bytes + offset, wave.size() - offset, 1, 16);
}

// Empty means no AMR was found. The AMR itself comes back when its first frame cannot be read or
// no decoder can be made, so a result is a WAV image only if it starts with RIFF.
QByteArray FLAudioConvert::wavDataFromAmrData(const QByteArray& amr)
{
    if (amr.isEmpty())
        return {};
    QByteArray input = amr;
    if (!startsWithMagic(input)) {
        input = Extract3GPAmrData(input);
        if (!startsWithMagic(input))
            return {};
    }
    const auto* bytes = reinterpret_cast<const uchar*>(input.constData());
    const qsizetype length = input.size();
    uchar frame[kMaxAmrFrameSize];
    int size = 0;
    uchar header = 0;
    if (ReadAMRFrameFirstData(bytes, kAmrMagicSize, length, frame, &size, &header) == 0)
        return input;
    const std::unique_ptr<void, DecoderExit> decoder(Decoder_Interface_init());
    if (!decoder)
        return input;

    // Every frame takes at least `size` bytes, which bounds the image; the samples are decoded
    // straight into it behind room for the head, written once the count is known.
    const qint64 capacity = qMin<qint64>((length - kAmrMagicSize) / size, kMaxDecodedFrames);
    // Three 32-byte frames make 102 bytes of input, a capacity of 3 and an image of 48 + 960
    // bytes.
    QByteArray wav(kWavHeaderSize + capacity * kPcmFrameBytes, Qt::Uninitialized);
    auto* samples = reinterpret_cast<short*>(wav.data() + kWavHeaderSize);
    Decoder_Interface_Decode(decoder.get(), frame, samples, 0);
    qint64 frames = 1;
    qsizetype pos = kAmrMagicSize + size;
    while (frames < capacity) {
        const qsizetype step = ReadAMRFrameData(bytes, pos, length, frame, size, header);
        if (step == 0)
            break;
        Decoder_Interface_Decode(decoder.get(), frame,
                                 samples + frames * kSamplesPerFrame, 0);
        ++frames;
        pos += step;
    }
    // Stray bytes or a cut-off tail can leave fewer frames than the capacity; this removes the
    // uninitialized end.
    wav.truncate(kWavHeaderSize + frames * kPcmFrameBytes);
    fillWaveHeader(reinterpret_cast<uchar*>(wav.data()), frames);
    return wav;
}

// Accepts only the head layout that fillWaveHeader() writes, with "data" at byte 40; anything else
// gives an empty result. The declared size is capped by the bytes present.
QByteArray FLAudioConvert::pcmOfWavImage(const QByteArray& wav)
{
    if (wav.size() < kWavHeaderSize || !wav.startsWith("RIFF") || wav.mid(8, 8) != "WAVEfmt "
        || wav.mid(40, 4) != "data")
        return {};
    const quint32 declared = qFromLittleEndian<quint32>(wav.constData() + 44);
    return wav.mid(kWavHeaderSize, qMin<qint64>(declared, wav.size() - kWavHeaderSize));
}
