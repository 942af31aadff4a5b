#pragma once
// One opened file's sound decoder: compressed bytes queued from the file,
// converted to 16-bit PCM of the input's rate and channels (more than two
// mixed down to stereo) by the first driver of the format's tag that opens a
// stream. Used only under its reader's audio lock. A stream that faulted is
// never called again.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/DataBuffer.h"
#include "media/WinTypes.h"
#include "platform/codec/AudioCodec.h"

namespace System {
class File;
}

namespace Media {

class AudioDecompressor {
public:
    System::DataBuffer inputFormat;  // the wave format with its extra bytes
    WAVEFORMATEX outputFormat{};

    AudioDecompressor();
    ~AudioDecompressor();
    AudioDecompressor(const AudioDecompressor&) = delete;
    AudioDecompressor& operator=(const AudioDecompressor&) = delete;

    // False when no driver of the input's tag opens a stream to 16-bit PCM.
    bool open();
    bool isOpen() const { return prepared_; }
    // Appends n bytes read from the file's position; throws "not enough
    // source buffer." (appending nothing) when they do not fit.
    void insertSourceData(System::File& file, uint32_t n);
    void insertSourceData(const void* bytes, uint32_t n);
    void clearSource() { queued_ = 0; }
    uint32_t queuedBytes() const { return queued_; }
    uint32_t sourceCapacity() const { return sourceQueue_.size(); }
    // Converts the queued bytes; what the codec did not take moves to the front.
    void decode();
    // Copies up to n decoded bytes not yet taken; returns the count.
    uint32_t takeOutput(void* destination, uint32_t n);
    uint32_t leftover() const { return leftover_; }
    void close();

    // Wave tag to driver priority to driver, built on the first open of the process.
    using DriverTable = std::unordered_map<int, std::map<uint32_t, std::shared_ptr<Platform::Codec::AudioDriver>>>;
    static const DriverTable& driverTable();

private:
    std::unique_ptr<Platform::Codec::AudioStream> stream_;
    Platform::Codec::StreamHeader header_;
    bool prepared_ = false;
    System::DataBuffer sourceQueue_;  // its size is the queue's capacity
    uint32_t queued_ = 0;
    System::DataBuffer output_;
    uint32_t leftover_ = 0;
};

}  // namespace Media
