#pragma once

#include "voice/FLPcmFormat.h"

#include <QByteArray>

//! Turns a stream of PCM from one layout into another: channels are mixed down (and copied up),
//! the rate is changed by averaging when it falls and by interpolating when it rises. Pieces may
//! split a frame anywhere. The devices use it when theirs differs from the voice's 8 kHz mono.
class FLPcmConverter {
public:
    FLPcmConverter(const FLPcmFormat& from, const FLPcmFormat& to);

    //! The next piece of the stream, converted.
    QByteArray convert(const char* data, qsizetype bytes);
    QByteArray convert(const QByteArray& data) { return convert(data.constData(), data.size()); }

private:
    double readFrame(const char* frame) const;
    void put(double value, QByteArray& out) const;

    FLPcmFormat m_from;
    FLPcmFormat m_to;
    //! Input samples per output sample.
    double m_step;
    QByteArray m_partial;
    double m_sum = 0;
    double m_filled = 0;
    double m_previous = 0;
    double m_phase = 0;
    bool m_havePrevious = false;
};
