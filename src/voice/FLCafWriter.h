#pragma once

#include <QFile>
#include <QString>

//! Writes 8 kHz mono 16-bit PCM into a CAF file laid out as the encoder expects: "desc", a
//! non-empty "free" chunk, then "data". The data size stays "unknown" until finish(), so a
//! recording cut short is still readable to its last written sample.
class FLCafWriter {
public:
    //! Where the samples begin: the free chunk pads the head to this size.
    static constexpr qint64 kAudioOffset = 4096;

    FLCafWriter() = default;
    FLCafWriter(const FLCafWriter&) = delete;
    FLCafWriter& operator=(const FLCafWriter&) = delete;

    //! Creates (or replaces) the file and writes its head.
    bool open(const QString& path);
    bool append(const char* pcm, qsizetype bytes);
    //! Writes the data chunk's size and closes the file.
    bool finish();
    bool isOpen() const { return m_file.isOpen(); }
    qint64 pcmBytes() const { return m_pcmBytes; }

    //! The head of a file of `pcmBytes` samples (-1: size unknown).
    static QByteArray head(qint64 pcmBytes);

private:
    QFile m_file;
    qint64 m_pcmBytes = 0;
};
