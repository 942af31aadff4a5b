#pragma once
// The inputs of the reference compositions, written deterministically from a
// seed: the same seed and sizes give the same bytes on every machine (own
// integer noise, no library random distributions). The full size is what the
// export benchmark measures; the small size runs the same paths in the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace BenchInputs {

struct Sizes {
    int width = 1920;  // photo and movie
    int height = 1080;
    int spriteWidth = 480;
    int spriteHeight = 360;
    int frames = 300;  // at 30 fps; the sound lasts as long
    int sampleRate = 48000;
    uint64_t seed = 1;

    static Sizes full() { return {}; }
    // A sixth of each side, one second.
    static Sizes small() { return {320, 180, 80, 60, 30, 48000, 1}; }
    int64_t sampleFrames() const { return static_cast<int64_t>(frames) * sampleRate / 30; }
};

// Pixels, top-down rows without padding.
std::vector<uint8_t> photoRgb(const Sizes& s);
std::vector<uint8_t> spriteRgba(const Sizes& s, int index);  // index 1..4
// The alpha of a sprite at (x, y): soft rounded rectangle, 255 well inside.
uint8_t spriteAlpha(const Sizes& s, int x, int y);
// Interleaved stereo s16.
std::vector<int16_t> musicSamples(const Sizes& s);
// A 440 Hz sine at -18 dBFS in both channels.
std::vector<int16_t> toneSamples(const Sizes& s);
// Frame k of the movie, RGB.
std::vector<uint8_t> movieFrameRgb(const Sizes& s, int frame);

// Writers; each returns an empty string or the reason it failed.
std::string writePng(const std::string& path, const uint8_t* pixels, int width, int height, bool alpha);
std::string writeWave(const std::string& path, const std::vector<int16_t>& samples, int rate);
// Motion-JPEG (full-range 4:2:0, high quality) in AVI at 30 fps.
std::string writeMovie(const std::string& path, const Sizes& s);

// Decodes the listed frames of a movie written by writeMovie (libavcodec's
// own decoder: the reference the editor's decoding is held against), RGB.
// The editor reads a decoder's YUV by the matrix the stream reports (BT.601
// for Motion-JPEG), else by its picture height, BT.709 from 720 lines up (the
// "YUV" item's automatic choice): the reference does the same, bt709 saying
// what the height chose.
std::string readMovieFrames(const std::string& path, const std::vector<int>& frames,
                            std::vector<std::vector<uint8_t>>& rgb, bool bt709 = false);

// photo.png, sprite1..4.png, music.wav, tone.wav and movie.avi in folder.
std::string writeAll(const std::string& folder, const Sizes& s);

}  // namespace BenchInputs
