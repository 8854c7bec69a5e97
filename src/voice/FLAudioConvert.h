#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

//! Bit rates of the AMR-NB frame types 0 to 7 (bit/s); types 8 to 15 carry no speech here.
inline constexpr qint32 FLAmrEncodeMode[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

//! Voice messages rest as AMR-NB storage files ("#!AMR\n" and 12.2 kbit/s frames); this turns
//! recordings (CAF or raw 8 kHz mono 16-bit PCM) into them and them into WAV images to play.
class FLAudioConvert {
public:
    FLAudioConvert() = delete;

    //! A new AMR storage file from the bytes of a recorded CAF file, or of raw PCM when they are
    //! not a CAF file of the recorder's layout; null when the input is empty or has no audio
    //! after its head. A piece shorter than one 20-ms frame at the end is dropped.
    static QByteArray amrDataFromWaveData(const QByteArray& wave);
    //! The WAV image of an AMR storage file (or of one wrapped in 3GP); the input itself
    //! (unwrapped) when it has no readable first frame; null when it is empty or not AMR.
    static QByteArray wavDataFromAmrData(const QByteArray& amr);
    //! The samples of a WAV image made by wavDataFromAmrData (after its 48-byte head); empty
    //! for anything else.
    static QByteArray pcmOfWavImage(const QByteArray& wav);

    static constexpr char kAmrMagic[] = "#!AMR\n";
    static constexpr int kAmrMagicSize = 6;
    static constexpr int kWavHeaderSize = 48;
    static constexpr int kSampleRate = 8000;
    static constexpr int kSamplesPerFrame = 160;
    static constexpr int kPcmFrameBytes = 320;
    //! The longest AMR frame (type 7), header byte included.
    static constexpr int kMaxAmrFrameSize = 32;
};

//! Encodes 8 kHz mono 16-bit PCM into an AMR storage file as it arrives, a frame for every
//! whole 20 ms, as amrDataFromWaveData does with all of it at once: a recording is encoded while
//! it is made, and its file is ready when it ends.
class FLAmrStreamEncoder {
public:
    FLAmrStreamEncoder();
    ~FLAmrStreamEncoder();
    FLAmrStreamEncoder(const FLAmrStreamEncoder&) = delete;
    FLAmrStreamEncoder& operator=(const FLAmrStreamEncoder&) = delete;

    //! The next piece of the stream; pieces may split a sample or a frame anywhere.
    void append(const char* pcm, qsizetype bytes);
    //! "#!AMR\n" and the frames of the whole 20 ms given so far (a shorter rest waits).
    const QByteArray& amr() const { return m_amr; }

private:
    struct Encoder;
    std::unique_ptr<Encoder> m_encoder;
    QByteArray m_partial;
    QByteArray m_amr;
};

// The readers and writers under the conversion. Every reader stays inside the length it is
// given, whatever the bytes say.

//! The big-endian signed 64-bit value of 8 bytes.
qint64 readSint64(const uchar* bytes);
//! Bytes of a frame with this header byte, the header included; 0 for types 8 to 15.
int amrFrameSize(uchar header);
//! A new AMR storage file unwrapped from a 3GP container (ftyp box, then the box holding the
//! frames), or `data` itself when it is not one or its second box does not fit inside it.
QByteArray Extract3GPAmrData(const QByteArray& data);
//! Copies the frame at `pos` into `frame` (32 bytes) and reports its size and header byte;
//! returns the size, or 0 when there is no whole frame of types 0 to 7 there.
int ReadAMRFrameFirstData(const uchar* buffer, qsizetype pos, qsizetype length, uchar* frame,
                          int* frameSize, uchar* header);
//! Finds the next byte equal to `header` from `start` (others are skipped) and copies the frame
//! it opens; returns the bytes from `start` to the frame's end, or 0 when no whole frame is left.
qsizetype ReadAMRFrameData(const uchar* buffer, qsizetype start, qsizetype length, uchar* frame,
                           int frameSize, uchar header);
//! Appends the 48-byte WAV head (a 20-byte "fmt " chunk) for `frameCount` frames of 8 kHz mono
//! 16-bit PCM.
void WriteWAVEHeader(QByteArray& buffer, qint64 frameCount);
//! One 160-sample frame from interleaved 8- or 16-bit PCM of one or two channels (two are
//! averaged); returns the input bytes consumed.
int ReadPCMFrameData(qint16* samples, const uchar* input, int channels, int bitsPerSample);
//! "#!AMR\n" and one 12.2 kbit/s frame for every whole PCM frame of the input.
QByteArray EncodePCMToAMR(const uchar* pcm, qsizetype length, int channels, int bitsPerSample);
//! Offset of the audio of a CAF file whose first chunks are "desc", "free" and "data", or 0
//! when the bytes are not one or a chunk does not fit inside `length`.
qsizetype SkipCaffHead(const uchar* bytes, qsizetype length);
