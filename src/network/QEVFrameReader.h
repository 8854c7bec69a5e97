#pragma once

#include <QByteArray>

#include <optional>

class QIODevice;

//! Cuts a received byte stream into whole frames (int32 length L, then L bytes). A length below
//! the smallest frame or above the cap marks the stream as broken: no frame is cut after it.
class QEVFrameReader {
public:
    explicit QEVFrameReader(qint64 maxFrameBytes = 16 << 20);

    void setMaxFrameBytes(qint64 maxFrameBytes);
    void append(const QByteArray& chunk);
    //! Appends everything `device` has to read, straight into the buffer; how many bytes. Once a
    //! frame's length is known its whole size is made room for, so a large frame is never copied
    //! as its buffer grows, and memory is only touched as its bytes come.
    qint64 readFrom(QIODevice& device);
    //! The next whole frame (length field included), or nothing until more bytes arrive.
    std::optional<QByteArray> nextFrame();
    //! A length outside the sane range was read; the stream cannot be trusted any further.
    bool isBroken() const { return m_broken; }
    qint64 brokenLength() const { return m_brokenLength; }
    //! Bytes buffered that are not yet a whole frame.
    qsizetype pendingBytes() const { return m_buffer.size() - m_offset; }

    //! The frame being received: the stream's first frame not yet whole.
    struct PartialFrame {
        //! Whole frames the stream held before it: tells this frame from the next one.
        quint64 serial = 0;
        //! Bytes of it come so far, its length field included.
        qint64 received = 0;
    };
    //! The frame some but not all of whose bytes have come, behind any whole frames still
    //! waiting to be cut; nothing when the buffer ends with a whole frame, or when broken.
    std::optional<PartialFrame> partialFrame() const;
    //! Forgets every buffered byte and the broken state (a new connection).
    void reset();

private:
    //! Drops what was consumed, so the buffer holds one partial frame at most.
    void compact();
    //! Room for the frame under way and `incoming` bytes more.
    void reserveFor(qsizetype incoming);
    //! Moves the start of the partial frame past the whole frames that arrived.
    void findPartialFrame();

    QByteArray m_buffer;
    qsizetype m_offset = 0;
    //! Where the partial frame starts in m_buffer (its end when the buffer ends whole).
    qsizetype m_partialAt = 0;
    quint64 m_wholeFrames = 0;
    qint64 m_maxFrameBytes;
    qint64 m_brokenLength = 0;
    bool m_broken = false;
};
