#pragma once
// What a written AVI holds, seen two ways: by libavformat, as a player
// would read it, and by a walk of its RIFF chunks, for the layout.
#include <cstdint>
#include <string>
#include <vector>

namespace OutputTest {

struct StreamProbe {
    std::string codec;  // libavcodec's name
    int width = 0, height = 0;
    int bitsPerCodedSample = 0;
    int sampleRate = 0, channels = 0;
    int64_t packets = 0;  // every packet read
    int64_t samples = 0;  // audio: sample frames read
    std::vector<int> packetSizes;
};

struct AviProbe {
    bool opened = false;
    std::string error;
    StreamProbe video, audio;
};

// Reads every packet of the file with libavformat.
AviProbe probeWithLibav(const std::string& path);

struct Chunk {
    std::string id;     // FOURCC, or "LIST"/"RIFF" + ':' + type
    uint64_t position;  // of the chunk header
    uint32_t size;
    int depth;
};

// Every chunk and list of the file in file order.
std::vector<Chunk> walkRiff(const std::string& bytes);
std::string readBytes(const std::string& path);
uint32_t read32(const std::string& bytes, uint64_t at);
uint16_t read16(const std::string& bytes, uint64_t at);
uint64_t read64(const std::string& bytes, uint64_t at);

}  // namespace OutputTest
