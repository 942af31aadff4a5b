#pragma once
// AVI and WAVE files written by the tests: legacy index (relative or absolute
// offsets), no index, or OpenDML with segments of a given size, optionally
// with a hole of several GiB (sparse) before a segment.
#include <cstdint>
#include <string>
#include <vector>

namespace AviFixtures {

std::string le16(uint16_t v);
std::string le32(uint32_t v);
std::string le64(uint64_t v);
std::string chunk(const std::string& id, const std::string& payload);
std::string list(const std::string& type, const std::string& body);

struct Frame {
    std::string bytes;
    bool key = true;
};

struct VideoStream {
    uint32_t handler = 0;
    std::string format;  // bitmap header and extra bytes
    uint32_t rate = 30;
    uint32_t scale = 1;
    int64_t length = -1;  // dwLength; -1: the frame count
    std::vector<Frame> frames;
};

struct AudioStream {
    std::string format;  // wave format record
    uint32_t rate = 0;
    uint32_t scale = 0;
    uint32_t sampleSize = 0;
    int64_t length = -1;  // dwLength; -1: bytes / block align
    uint16_t blockAlign = 0;
    std::vector<std::string> chunks;
};

enum class Index { Idx1Relative, Idx1Absolute, None, OpenDml, OdmlWithoutIndx };

struct Avi {
    std::vector<VideoStream> video;  // in header order, before the audio stream
    std::vector<AudioStream> audio;
    Index index = Index::Idx1Relative;
    // OpenDML: payload bytes per RIFF segment, and a hole before segment 1.
    uint64_t segmentBytes = 1u << 20;
    uint64_t holeBeforeSecondSegment = 0;
};

// Writes the file (sparse where there is a hole).
void writeAvi(const std::string& path, const Avi& avi);

// A RIFF WAVE file of a format record and data bytes; dataSize overrides the size field.
std::string wave(const std::string& format, const std::string& data, int64_t dataSize = -1);
std::string pcmFormat(uint16_t tag, int channels, int rate, int bits, int blockAlign = -1);

}  // namespace AviFixtures
