#pragma once
// Sound inside the program: planar 32-bit float blocks of one or two channels,
// and the interleaved sample buffers that readers produce and that output and
// analysis consume. Channel memory is allocated in whole 32-byte units so that
// loops may work 8 floats at a time up to the rounded size.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/AlignedBuffer.h"

namespace Media {

// Interleaved samples as a reader produced them.
struct SourceAudioBuffer {
    System::AlignedBuffer data;  // used size = the byte count
    int format = 0;              // 1 integer PCM, 3 IEEE float
    int samplingRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
};

// Interleaved samples for output and analysis. Its maker sets the format
// fields and the block align; the conversion sets the samples and the bytes.
struct RawAudioBuffer {
    System::AlignedBuffer data;
    int samples = 0;
    int blockAlign = 0;  // bytes per sample frame
    int format = 0;      // 1 or 3
    int bitsPerSample = 0;
    int channels = 0;
};

// Planar float audio. Channel 1 of a one-channel buffer is channel 0.
class AudioBuffer {
public:
    System::AlignedBuffer channel0;
    System::AlignedBuffer channel1;  // empty in a one-channel buffer
    int channels = 0;
    int samples = 0;

    AudioBuffer() = default;
    // Converts interleaved samples. Integer sources always give two channels,
    // float mono sources one; an unconvertible source gives an empty
    // two-channel block and a warning.
    explicit AudioBuffer(const SourceAudioBuffer& source);
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    AudioBuffer(AudioBuffer&&) noexcept = default;
    AudioBuffer& operator=(AudioBuffer&&) noexcept = default;

    // Blocks are made and dropped for every read: their records come from a
    // pool (their samples from the aligned buffers' own).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // Keeps the storage when it is large enough; contents are undefined afterwards.
    void allocate(int samples, int channels);
    float* getChannel(int channel) const;
    void clear();
    void clearFrom(int index);
    std::unique_ptr<AudioBuffer> clone() const;
    // Copies source samples [begin, end) to this buffer from destIndex on, as
    // many as fit; returns the index after the last sample written.
    int copyFrom(int destIndex, const AudioBuffer& source, int begin, int end);
    // Interleaves into the target's format (16-bit PCM stereo, float stereo or
    // float mono); throws for any other.
    void convertTo(RawAudioBuffer& target) const;

    // The level spectrum in min(count, 1024) values of 0 to 32767, the peak
    // over every 2048-sample window of both channels, smoothed and
    // resampled (media/Spectrum.cpp).
    std::vector<float> getSpectrum(int count) const;
    // The 1024 Fourier magnitudes (0 to 32767) of the last window of the
    // channels' sum.
    std::vector<float> getFourier() const;
};

// Blocks read from files and cached are the same buffers under their own name.
using AudioBlockBuffer = AudioBuffer;

}  // namespace Media
