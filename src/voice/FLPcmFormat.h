/*
 * Describes how PCM samples are laid out and derives their sizes in bytes; the defaults are 8 kHz
 * mono 16-bit.
 */
#pragma once

//! A layout of interleaved PCM samples.
struct FLPcmFormat {
    enum class Sample { UInt8, Int16, Int32, Float };
    int sampleRate = 8000;
    int channels = 1;
    Sample sample = Sample::Int16;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool isValid() const { return sampleRate > 0 && channels > 0; }
    friend bool operator==(const FLPcmFormat&, const FLPcmFormat&) = default;
};
