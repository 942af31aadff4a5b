#include "media/AudioBuffer.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Failure.h"
#include "core/FixedBlockPool.h"
#include "core/Log.h"
#include "media/SampleConvert.h"
#include "media/WinTypes.h"

namespace Media {

void* AudioBuffer::operator new(std::size_t size)
{
    return System::poolNew<AudioBuffer>(size);
}

void AudioBuffer::operator delete(void* p, std::size_t size) noexcept
{
    System::poolDelete<AudioBuffer>(p, size);
}

namespace {

uint32_t roundedBytes(int samples)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(samples) * 4 + 31) / 32 * 32);
}

#define TORIVA_AVX2 __attribute__((target("avx2")))

TORIVA_AVX2 void zeroAligned(float* p, size_t count)
{
    // The channel's memory is rounded to 32 bytes, so the last store may run into the padding.
    const __m256 zero = _mm256_setzero_ps();
    for (size_t i = 0; i < count; i += 8) _mm256_store_ps(p + i, zero);
}

void zeroSamples(float* p, size_t count)
{
    if (!p || count == 0) return;
    if (reinterpret_cast<uintptr_t>(p) % 32 == 0 && SampleConvert::hasVectorPath()) {
        zeroAligned(p, count);
    } else {
        std::memset(p, 0, count * sizeof(float));
    }
}

}  // namespace

AudioBuffer::AudioBuffer(const SourceAudioBuffer& source)
{
    const uint32_t n = source.data.size();
    const void* src = source.data.data();
    const int format = source.format, bits = source.bitsPerSample, ch = source.channels;
    auto frames = [&](uint32_t frameBytes) { return static_cast<int>(n / frameBytes); };

    if (format == WAVE_FORMAT_IEEE_FLOAT && bits == 32 && ch == 2) {
        allocate(frames(8), 2);
        SampleConvert::floatStereoToPlanar(src, getChannel(0), getChannel(1), samples);
    } else if (format == WAVE_FORMAT_IEEE_FLOAT && bits == 32 && ch == 1) {
        allocate(frames(4), 1);
        if (samples > 0) std::memcpy(getChannel(0), src, static_cast<size_t>(samples) * 4);
    } else if (format == WAVE_FORMAT_PCM && bits == 16 && ch == 2) {
        allocate(frames(4), 2);
        SampleConvert::int16StereoToPlanar(src, getChannel(0), getChannel(1), samples);
    } else if (format == WAVE_FORMAT_PCM && bits == 16 && ch == 1) {
        allocate(frames(2), 2);
        SampleConvert::int16MonoToPlanar(src, getChannel(0), getChannel(1), samples);
    } else if (format == WAVE_FORMAT_PCM && bits == 24 && ch == 2) {
        allocate(frames(6), 2);
        SampleConvert::int24StereoToPlanar(src, getChannel(0), getChannel(1), samples);
    } else if (format == WAVE_FORMAT_PCM && bits == 24 && ch == 1) {
        allocate(frames(3), 2);
        SampleConvert::int24MonoToPlanar(src, getChannel(0), getChannel(1), samples);
    } else {
        System::Log::warn("Media::AudioBlockBuffer::AudioBlockBuffer",
                          "can not convert audio data. format=%d bit=%d channel=%d", format, bits, ch);
        allocate(0, 2);
    }
}

void AudioBuffer::allocate(int newSamples, int newChannels)
{
    if (newSamples < 0) throw System::makeErrorCodeException("Media::AudioBlockBuffer::allocate", 87);
    if (static_cast<uint64_t>(newSamples) * 4 + 31 > std::numeric_limits<uint32_t>::max())
        throw System::makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);
    // A failed allocation must not leave a count of samples the memory does not hold.
    samples = 0;
    channels = newChannels;
    const uint32_t rounded = roundedBytes(newSamples);
    const uint32_t used = static_cast<uint32_t>(newSamples) * 4;
    channel0.allocMemory(rounded);
    channel0.setSize(used);
    if (newChannels == 2) {
        channel1.allocMemory(rounded);
        channel1.setSize(used);
    } else {
        channel1.free();
    }
    samples = newSamples;
}

float* AudioBuffer::getChannel(int channel) const
{
    if (channel == 1 && channels == 2) return channel1.as<float>();
    return channel0.as<float>();
}

void AudioBuffer::clear()
{
    clearFrom(0);
}

void AudioBuffer::clearFrom(int index)
{
    if (index >= samples) return;
    index = std::max(index, 0);
    zeroSamples(getChannel(0) + index, static_cast<size_t>(samples - index));
    if (channels == 2) zeroSamples(getChannel(1) + index, static_cast<size_t>(samples - index));
}

std::unique_ptr<AudioBuffer> AudioBuffer::clone() const
{
    auto copy = std::make_unique<AudioBuffer>();
    copy->allocate(samples, channels);
    const size_t bytes = static_cast<size_t>(samples) * 4;
    if (bytes == 0) return copy;
    std::memcpy(copy->getChannel(0), getChannel(0), bytes);
    if (channels == 2) std::memcpy(copy->getChannel(1), getChannel(1), bytes);
    return copy;
}

int AudioBuffer::copyFrom(int destIndex, const AudioBuffer& source, int begin, int end)
{
    if (begin >= end) return destIndex;
    if (destIndex < 0 || begin < 0) throw System::makeErrorCodeException("Media::AudioBlockBuffer::copyFrom", 87);
    // Never read past the source's samples either.
    const int count = std::min({samples - destIndex, end - begin, source.samples - begin});
    if (count <= 0) return destIndex;
    const size_t bytes = static_cast<size_t>(count) * 4;
    std::memmove(getChannel(0) + destIndex, source.getChannel(0) + begin, bytes);
    std::memmove(getChannel(1) + destIndex, source.getChannel(1) + begin, bytes);
    return destIndex + count;
}

void AudioBuffer::convertTo(RawAudioBuffer& target) const
{
    const int format = target.format, bits = target.bitsPerSample, ch = target.channels;
    enum { int16Stereo, floatStereo, floatMono, none } kind = none;
    if (ch == 2 && format == WAVE_FORMAT_PCM && bits == 16) kind = int16Stereo;
    if (ch == 2 && format == WAVE_FORMAT_IEEE_FLOAT && bits == 32) kind = floatStereo;
    if (ch == 1 && format == WAVE_FORMAT_IEEE_FLOAT && bits == 32) kind = floatMono;
    // A block align that disagrees with the format would write past the bytes it sized.
    if (kind == none || target.blockAlign != ch * bits / 8)
        throw System::makeFormattedNoteException("Media::AudioBuffer::convertTo", "audio format not supported.",
                                                 L"format = %d, bit = %d, ch = %d", format, bits, ch);
    const uint64_t bytes = static_cast<uint64_t>(samples) * target.blockAlign;
    if (bytes + 63 > std::numeric_limits<uint32_t>::max())
        throw System::makeErrorCodeException("System::AlignedBuffer::allocMemory", 14);
    target.samples = 0;
    target.data.allocMemory(static_cast<uint32_t>((bytes + 63) / 64 * 64));
    target.data.setSize(static_cast<uint32_t>(bytes));
    target.samples = samples;
    if (samples == 0) return;
    const float* left = getChannel(0);
    const float* right = getChannel(1);
    switch (kind) {
        case int16Stereo:
            SampleConvert::planarToInt16Stereo(left, right, target.data.data(), samples);
            break;
        case floatStereo:
            SampleConvert::planarToFloatStereo(left, right, target.data.data(), samples);
            break;
        case floatMono:
            SampleConvert::planarToFloatMono(left, right, target.data.data(), samples);
            break;
        case none:
            break;
    }
}

}  // namespace Media
