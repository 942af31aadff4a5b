#pragma once
// The RIFF side of the AVI writer: uncompressed video and audio chunks
// interleaved frame by frame, 'idx1' in the first RIFF segment and, once the
// file outgrows one segment, 'AVIX' segments with the OpenDML super and
// standard indexes. The file is written under a temporary name beside the
// target and renamed over it when finished, so a failed export keeps the
// previous file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/File.h"
#include "media/WinTypes.h"

namespace Plugin {

class AviWriter {
public:
    struct Format {
        BITMAPINFOHEADER video{};  // the "strf" of the video stream
        int32_t rate = 30;
        int32_t scale = 1;
        int32_t audioRate = 48000;
        uint16_t waveFormatTag = 1;
        uint16_t bitsPerSample = 16;
        uint16_t channels = 2;
        // How many index entries a segment is expected to hold.
        uint32_t reserveEntries = 0;
    };

    // Where a segment is closed; tests lower it to reach the OpenDML layout
    // with small files.
    static uint64_t segmentLimit;
    static constexpr uint64_t defaultSegmentLimit = 0x7E000000;
    static constexpr int32_t maxSegments = 100;

    // Creates the temporary file and writes the headers.
    AviWriter(const std::wstring& path, const Format& format);
    // Removes the temporary file unless finish renamed it.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    void writeVideo(const void* data, uint32_t size);
    void writeAudio(const void* data, uint32_t size, uint32_t samples);
    // After each frame: opens the next segment when the open one is full.
    // The hundredth full segment finishes the file and throws
    // "exceeded super index entry max.".
    void endFrame();
    // Finishes the open segment and puts the file in place of the target.
    void finish();

    int32_t videoFrames() const { return videoFrames_; }
    int64_t audioSamples() const { return audioSamples_; }
    int32_t segmentCount() const { return segmentCount_; }

private:
    struct Entry {
        uint64_t position;
        uint32_t size;
        uint16_t stream;
    };
    struct SuperIndex {
        uint8_t image[1624]{};
        uint64_t position = 0;  // of the data
        uint32_t entries = 0;
    };

    void write(const void* data, uint32_t size);
    void writeFourcc(const char* fourcc);
    void write32(uint32_t value);
    uint64_t beginList(const char* list, const char* type);
    uint64_t beginChunk(const char* fourcc);
    void endAt(uint64_t start);
    void writeChunk(const char* fourcc, const void* data, uint32_t size);
    void writeZeroChunk(const char* fourcc, uint32_t size, uint64_t* dataPosition);
    void rewrite(uint64_t position, const void* data, uint32_t size);
    void changeFourcc(uint64_t dataPosition, const char* fourcc);
    void writePadding();
    void writeStandardIndex(const char* fourcc, const char* chunkId, uint16_t stream, SuperIndex& super,
                            uint32_t duration);
    void finishSegment();
    void commit();

    std::wstring target_;
    std::wstring temporary_;
    System::File file_;
    bool committed_ = false;
    // The target is a device written in place (no temporary file to rename).
    bool inPlace_ = false;
    Format format_;
    uint32_t blockAlign_ = 4;
    uint64_t position_ = 0;
    uint64_t riffStart_ = 0;
    uint64_t moviStart_ = 0;
    uint8_t mainHeader_[56]{};
    uint64_t mainHeaderPosition_ = 0;
    uint8_t videoHeader_[64]{};
    uint64_t videoHeaderPosition_ = 0;
    uint8_t audioHeader_[64]{};
    uint64_t audioHeaderPosition_ = 0;
    uint8_t odml_[260]{};
    uint64_t odmlPosition_ = 0;
    SuperIndex videoIndex_;
    SuperIndex audioIndex_;
    uint64_t segmentStart_ = 0;
    int32_t segmentCount_ = 0;
    int32_t framesBefore_ = 0;
    int64_t samplesBefore_ = 0;
    bool extended_ = false;
    int32_t videoFrames_ = 0;
    int64_t audioSamples_ = 0;
    uint32_t maxVideoChunk_ = 0;
    uint32_t maxAudioChunk_ = 0;
    std::vector<Entry> entries_;
    std::vector<uint8_t> indexBuffer_;
};

}  // namespace Plugin
