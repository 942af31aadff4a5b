#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/Error.h"
#include "platform/sound/SoundDevice.h"

namespace Platform::Sound {

namespace {

// WAVE files larger than this are not a notification sound.
constexpr long maximumFileBytes = 64L * 1024 * 1024;

// The device, voice and samples of the notification sound. Made on first
// use and kept for the life of the process: the sound may still be playing
// as the program ends.
struct WavePlayer {
    std::mutex mutex;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Voice> voice;
    DecodedWave wave;
};

WavePlayer& wavePlayer()
{
    static WavePlayer* player = new WavePlayer();
    return *player;
}

uint32_t readU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void writeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// SDL allocates what a chunk header claims before it reads: a header that
// claims more than the file holds is cut to what is there, as a truncated
// file would play.
bool clampChunkSizes(std::vector<uint8_t>& file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    const size_t end = file.size();
    if (readU32(file.data() + 4) > end - 8) writeU32(file.data() + 4, static_cast<uint32_t>(end - 8));
    size_t offset = 12;
    while (offset + 8 <= end) {
        uint32_t length = readU32(file.data() + offset + 4);
        if (length > end - offset - 8) {
            length = static_cast<uint32_t>(end - offset - 8);
            writeU32(file.data() + offset + 4, length);
        }
        offset += 8 + size_t{length} + (length & 1);
    }
    return true;
}

}  // namespace

bool decodeWave(const void* bytes, size_t size, DecodedWave& out)
{
    out = {};
    if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX)) return false;
    std::vector<uint8_t> file(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    if (!clampChunkSizes(file)) return false;
    SDL_AudioSpec format{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!stream) return false;
    if (!SDL_LoadWAV_RW(stream, 1, &format, &data, &length)) return false;
    struct Freed {
        Uint8* p;
        ~Freed() { SDL_FreeWAV(p); }
    } freed{data};
    if (format.freq <= 0 || format.channels == 0) return false;
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, 2, format.freq) < 0) return false;
    const uint32_t frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    if (frameBytes == 0) return false;
    length -= length % frameBytes;
    if (length == 0) return false;
    const size_t capacity = size_t{length} * static_cast<size_t>(std::max(cvt.len_mult, 1));
    std::vector<Uint8> work(capacity + 64);
    std::memcpy(work.data(), data, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
    const size_t converted = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    out.frames = static_cast<uint32_t>(converted / 8);
    if (out.frames == 0) return false;
    out.rate = static_cast<uint32_t>(format.freq);
    out.samples = std::make_unique<float[]>(size_t{out.frames} * 2);
    std::memcpy(out.samples.get(), work.data(), size_t{out.frames} * 8);
    return true;
}

bool playWaveFile(const std::string& path, uint32_t& error)
{
    error = 0;
    std::vector<char> bytes;
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            error = Os::win32FromErrno(errno);
            return false;
        }
        long size = -1;
        if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        if (size < 0 || size > maximumFileBytes || std::fseek(file, 0, SEEK_SET) != 0) {
            std::fclose(file);
            error = size > maximumFileBytes ? Os::ErrorNotSupported : Os::ErrorReadFault;
            return false;
        }
        bytes.resize(static_cast<size_t>(size));
        const size_t read = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        std::fclose(file);
        if (read != bytes.size()) {
            error = Os::ErrorReadFault;
            return false;
        }
    }
    DecodedWave wave;
    if (!decodeWave(bytes.data(), bytes.size(), wave)) {
        error = Os::ErrorNotSupported;
        return false;
    }
    WavePlayer& player = wavePlayer();
    std::lock_guard guard(player.mutex);
    if (!player.engine) {
        player.engine = Engine::create(error);
        if (!player.engine) return false;
        player.voice = player.engine->createVoice(wave.rate);
    }
    // The flush returns once the device holds none of the old samples.
    player.voice->flush();
    player.wave = std::move(wave);
    player.voice->setRate(player.wave.rate);
    player.voice->submit(player.wave.samples.get(), player.wave.frames * 8);
    player.voice->start();
    return true;
}

bool isWaveFilePlaying()
{
    WavePlayer& player = wavePlayer();
    std::lock_guard guard(player.mutex);
    return player.voice && player.voice->queuedBuffers() > 0;
}

void stopWaveFile()
{
    WavePlayer& player = wavePlayer();
    std::lock_guard guard(player.mutex);
    if (player.voice) player.voice->flush();
}

}  // namespace Platform::Sound
