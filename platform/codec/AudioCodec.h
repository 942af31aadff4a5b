#pragma once
// The stand-in for the Audio Compression Manager: drivers declare the wave
// format tags they convert, each with a priority, and open conversion streams
// from a compressed format to 16-bit PCM. The built-in drivers are one per
// wave tag and libavcodec decoder, prioritised in libavcodec's order; the
// extensible tag 0xFFFE has a driver of its own that reads the sub-format.
// Further drivers can be registered (tests use this).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/codec/CodecFormat.h"

namespace Platform::Codec {

enum : int32_t {
    mmSysErrNoError = 0,
    mmSysErrError = 1,
    mmSysErrNoMem = 7,
    mmSysErrInvalParam = 11,
    acmErrNotPossible = 512,
};

constexpr uint32_t driverSupportCodec = 0x00000001;
constexpr uint32_t streamConvertBlockAlign = 0x00000004;

// The source and destination of one conversion.
struct StreamHeader {
    const uint8_t* source = nullptr;
    uint32_t sourceLength = 0;
    uint32_t sourceLengthUsed = 0;  // set by the conversion
    uint8_t* destination = nullptr;
    uint32_t destinationLength = 0;
    uint32_t destinationLengthUsed = 0;  // set by the conversion
};

class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Decodes what it can of the source into the destination; with
    // streamConvertBlockAlign only whole source blocks are taken.
    virtual int32_t convert(StreamHeader& header, uint32_t flags) = 0;
};

class AudioDriver {
public:
    virtual ~AudioDriver() = default;
    virtual uint32_t support() const = 0;
    virtual std::vector<uint32_t> formatTags() const = 0;
    virtual uint32_t priority() const = 0;
    // acmStreamOpen from the raw wave format to the PCM output; empty with the result set on refusal.
    virtual std::unique_ptr<AudioStream> openStream(const void* input, size_t inputSize, const SoundFormat& output,
                                                    int32_t& result) = 0;
};

// Listed after the built-in drivers, in registration order.
void registerAudioDriver(std::shared_ptr<AudioDriver> driver);

// acmDriverEnum: every driver.
std::vector<std::shared_ptr<AudioDriver>> enumerateAudioDrivers();

}  // namespace Platform::Codec
