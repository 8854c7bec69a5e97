#include "voice/FLCafWriter.h"

#include "voice/FLAudioConvert.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace {

// Offset of the data chunk's size field.
constexpr qint64 kDataSizeOffset = FLCafWriter::kAudioOffset - 16 + 4;

void putBE32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putBE64(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToBigEndian(value, bytes);
    out.append(bytes, 8);
}

void chunkHead(QByteArray& out, const char* type, qint64 size)
{
    out.append(type, 4);
    putBE64(out, quint64(size));
}

} // namespace

QByteArray FLCafWriter::head(qint64 pcmBytes)
{
    QByteArray out;
    out.reserve(kAudioOffset);
    out.append("caff", 4);
    out.append("\x00\x01\x00\x00", 4); // version 1, no flags
    chunkHead(out, "desc", 32);
    putBE64(out, std::bit_cast<quint64>(double(FLAudioConvert::kSampleRate)));
    out.append("lpcm", 4);
    putBE32(out, 2); // little-endian signed integers
    putBE32(out, 2); // bytes per packet
    putBE32(out, 1); // frames per packet
    putBE32(out, 1); // channels
    putBE32(out, 16); // bits per channel
    // The encoder refuses a free chunk of size 0; padding to a fixed offset leaves room for a
    // channel layout or other chunks without moving the audio.
    const qint64 freeSize = kAudioOffset - out.size() - 12 - 16;
    chunkHead(out, "free", freeSize);
    out.append(QByteArray(freeSize, '\0'));
    // The data chunk: its size counts the 4-byte edit count before the samples.
    chunkHead(out, "data", pcmBytes < 0 ? -1 : pcmBytes + 4);
    putBE32(out, 0);
    return out;
}

bool FLCafWriter::open(const QString& path)
{
    if (m_file.isOpen())
        m_file.close();
    m_pcmBytes = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = head(-1);
    if (m_file.write(bytes) != bytes.size()) {
        m_file.close();
        return false;
    }
    return true;
}

bool FLCafWriter::append(const char* pcm, qsizetype bytes)
{
    if (!m_file.isOpen())
        return false;
    if (bytes <= 0)
        return true;
    const qint64 written = m_file.write(pcm, bytes);
    if (written > 0)
        m_pcmBytes += written;
    return written == bytes;
}

bool FLCafWriter::finish()
{
    if (!m_file.isOpen())
        return false;
    char size[8];
    qToBigEndian(quint64(m_pcmBytes + 4), size);
    const bool ok = m_file.seek(kDataSizeOffset) && m_file.write(size, 8) == 8 && m_file.flush();
    m_file.close();
    return ok;
}
