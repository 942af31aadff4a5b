#pragma once
// Compressed streams made with libavcodec for the decoder and reader tests:
// pictures of a known pattern and sound of a known tone, encoded in the test.
#include <cstdint>
#include <string>
#include <vector>

namespace CodecFixtures {

// The pattern frame k shows: a gradient moving with k (B, G, R at x, y).
void patternPixel(int frame, int x, int y, uint8_t bgr[3]);

struct Packet {
    std::string bytes;
    bool key = false;
};

struct VideoStream {
    std::vector<Packet> packets;
    std::string extradata;
    uint32_t fourcc = 0;
};

enum class Video { Mjpeg, Mpeg4 };

// Frames of the pattern; MPEG-4 with a key frame every gop frames and no B-frames.
VideoStream encodeVideo(Video codec, int width, int height, int frames, int gop = 12);

// Bottom-up 24-bit DIB rows (4-byte aligned) of the pattern, and 32-bit with alpha a.
std::string patternDib24(int frame, int width, int height);
std::string patternDib32(int frame, int width, int height, uint8_t alpha = 255);
// Top-down YUY2 rows of the pattern (BT.601 video range).
std::string patternYuy2(int frame, int width, int height);

// A tone: interleaved 16-bit samples, channel c at 300 + 200 c Hz.
std::vector<int16_t> tone(int rate, int channels, int samples);

enum class Audio { ImaAdpcm, MsAdpcm, Mp3 };

struct AudioStream {
    std::vector<Packet> packets;  // one per encoded frame (an ADPCM block)
    std::string extradata;        // the bytes after the wave format
    uint16_t formatTag = 0;
    uint16_t blockAlign = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t bitsPerSample = 0;
    int frameSamples = 0;
};

AudioStream encodeAudio(Audio codec, int rate, int channels, const std::vector<int16_t>& samples);

// The raw wave format record (18 bytes and the extra bytes) of a stream.
std::string waveFormat(const AudioStream& stream, int rate, int channels);
// A bitmap header of 40 bytes followed by extra bytes.
std::string bitmapHeader(int width, int height, uint16_t bits, uint32_t compression, const std::string& extra = {});

// What libavcodec itself makes of the packets, decoded in order: 16-bit
// interleaved samples, and pictures converted to BGRA top-down.
std::vector<int16_t> decodeAudioDirectly(const AudioStream& stream, int rate, int channels);
std::vector<std::string> decodeVideoDirectly(const VideoStream& stream, Video codec, int width, int height);
// libswscale's YUY2 (video range, top-down, width * 2 bytes a row) of a
// full-range 4:2:0 picture, with the video driver's settings.
std::string swscaleYuy2(const uint8_t* const planes[3], const int pitches[3], int width, int height);

}  // namespace CodecFixtures
