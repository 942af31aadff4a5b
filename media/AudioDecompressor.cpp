#include "media/AudioDecompressor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Failure.h"
#include "core/File.h"
#include "media/CodecGuard.h"

namespace Media {

namespace {

constexpr uint32_t maximumChannels = 8;
constexpr uint32_t maximumRate = 768000;

AudioDecompressor::DriverTable buildDriverTable()
{
    using namespace Platform::Codec;
    AudioDecompressor::DriverTable table;
    for (const auto& driver : enumerateAudioDrivers()) {
        if (!(driver->support() & driverSupportCodec)) continue;
        for (uint32_t tag : driver->formatTags()) {
            if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) continue;
            // A later driver with the same tag and priority replaces the earlier one.
            table[static_cast<int>(tag)][driver->priority()] = driver;
        }
    }
    return table;
}

}  // namespace

AudioDecompressor::AudioDecompressor() = default;

AudioDecompressor::~AudioDecompressor()
{
    close();
}

const AudioDecompressor::DriverTable& AudioDecompressor::driverTable()
{
    // Opens are serialised by the input service, but the once costs nothing.
    static std::once_flag once;
    static DriverTable table;
    std::call_once(once, [] { table = buildDriverTable(); });
    return table;
}

bool AudioDecompressor::open()
{
    close();
    Platform::Codec::SoundFormat in;
    if (!Platform::Codec::readSoundFormat(inputFormat.data(), inputFormat.size(), in)) return false;
    const DriverTable& table = driverTable();
    if (in.channels == 0 || in.channels > maximumChannels || in.samplesPerSecond == 0 ||
        in.samplesPerSecond > maximumRate)
        return false;
    outputFormat = WAVEFORMATEX{};
    outputFormat.wFormatTag = WAVE_FORMAT_PCM;
    // More than two channels come out mixed down to stereo.
    outputFormat.nChannels = std::min<uint16_t>(in.channels, 2);
    outputFormat.nSamplesPerSec = in.samplesPerSecond;
    outputFormat.wBitsPerSample = 16;
    outputFormat.nBlockAlign = static_cast<uint16_t>(outputFormat.nChannels * 2);
    outputFormat.nAvgBytesPerSec = outputFormat.nBlockAlign * in.samplesPerSecond;
    const auto found = table.find(in.formatTag);
    if (found == table.end()) return false;
    // Two seconds of decoded sound.
    sourceQueue_.allocMemory(2 * outputFormat.nAvgBytesPerSec);
    output_.allocMemory(2 * outputFormat.nAvgBytesPerSec);
    Platform::Codec::SoundFormat out;
    out.formatTag = outputFormat.wFormatTag;
    out.channels = outputFormat.nChannels;
    out.samplesPerSecond = outputFormat.nSamplesPerSec;
    out.averageBytesPerSecond = outputFormat.nAvgBytesPerSec;
    out.blockAlign = outputFormat.nBlockAlign;
    out.bitsPerSample = outputFormat.wBitsPerSample;
    for (const auto& entry : found->second) {
        const auto& driver = entry.second;
        int32_t result = 0;
        std::unique_ptr<Platform::Codec::AudioStream> stream;
        guardedCodecCall("acmStreamOpen", "Media::AudioDecompressor::open",
                         [&] { stream = driver->openStream(inputFormat.data(), inputFormat.size(), out, result); });
        if (!stream) continue;
        stream_ = std::move(stream);
        header_ = Platform::Codec::StreamHeader{};
        header_.source = static_cast<const uint8_t*>(sourceQueue_.data());
        header_.destination = static_cast<uint8_t*>(output_.data());
        header_.destinationLength = output_.size();
        prepared_ = true;
        queued_ = 0;
        leftover_ = 0;
        return true;
    }
    return false;
}

void AudioDecompressor::insertSourceData(System::File& file, uint32_t n)
{
    if (static_cast<uint64_t>(queued_) + n > sourceQueue_.size())
        throw System::makeMessageException("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
    file.readBlock(static_cast<uint8_t*>(sourceQueue_.data()) + queued_, n);
    queued_ += n;
}

void AudioDecompressor::insertSourceData(const void* bytes, uint32_t n)
{
    if (static_cast<uint64_t>(queued_) + n > sourceQueue_.size())
        throw System::makeMessageException("Media::AudioDecompressor::insertSourceData", "not enough source buffer.");
    if (n > 0) std::memcpy(static_cast<uint8_t*>(sourceQueue_.data()) + queued_, bytes, n);
    queued_ += n;
}

void AudioDecompressor::decode()
{
    if (!prepared_) return;
    const char* place = "Media::AudioDecompressor::decode";
    header_.sourceLength = queued_;
    header_.sourceLengthUsed = 0;
    header_.destinationLengthUsed = 0;
    leftover_ = 0;
    int32_t result = 0;
    try {
        guardedCodecCall("acmStreamConvert", place,
                         [&] { result = stream_->convert(header_, Platform::Codec::streamConvertBlockAlign); });
    } catch (...) {
        // Its memory may be in any state: never call or free it again.
        [[maybe_unused]] auto* leaked = stream_.release();
        prepared_ = false;
        queued_ = 0;
        throw;
    }
    if (result != 0)
        throw System::makeFormattedNoteException(place, "acmStreamConvert failed.", L"MMRESULT = %d", result);
    const uint32_t used = std::min(header_.sourceLengthUsed, queued_);
    const uint32_t converted = std::min(header_.destinationLengthUsed, header_.destinationLength);
    header_.destinationLengthUsed = converted;
    leftover_ = converted;
    auto* queue = static_cast<uint8_t*>(sourceQueue_.data());
    if (used > 0 && used < queued_) std::memmove(queue, queue + used, queued_ - used);
    queued_ -= used;
}

uint32_t AudioDecompressor::takeOutput(void* destination, uint32_t n)
{
    const uint32_t count = std::min(leftover_, n);
    if (count == 0) return 0;
    const uint8_t* from = static_cast<const uint8_t*>(output_.data()) + (header_.destinationLengthUsed - leftover_);
    std::memcpy(destination, from, count);
    leftover_ -= count;
    return count;
}

void AudioDecompressor::close()
{
    if (stream_) {
        try {
            guardedCodecCall("acmStreamClose", "Media::AudioDecompressor::close", [&] { stream_.reset(); });
        } catch (...) {
            [[maybe_unused]] auto* leaked = stream_.release();
        }
    }
    prepared_ = false;
    queued_ = 0;
    leftover_ = 0;
}

}  // namespace Media
