#pragma once

#include "voice/FLPcmFormat.h"

#include <QAudioDevice>
#include <QAudioFormat>

//! The voice library's PCM layouts and Qt Multimedia's.
namespace QEVQtAudioFormat {

//! 8 kHz mono 16-bit, the voice's own.
QAudioFormat voiceFormat();
//! The voice format when the device takes it, else the device's preferred one.
QAudioFormat formatFor(const QAudioDevice& device);
FLPcmFormat toPcmFormat(const QAudioFormat& format);

} // namespace QEVQtAudioFormat
