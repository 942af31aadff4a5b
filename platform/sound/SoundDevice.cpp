#include "platform/sound/SoundDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/Error.h"

namespace Platform::Sound {

namespace {

std::atomic<DeviceChoice> choice{DeviceChoice::Automatic};
std::atomic<bool> forcedFailure{false};

constexpr uint32_t nullDeviceRate = 48000;
// The null device wakes this often and plays what became due meanwhile.
constexpr auto nullDevicePeriod = std::chrono::milliseconds(5);
constexpr uint32_t mixChunkFrames = 1024;

}  // namespace

void setDeviceChoice(DeviceChoice c)
{
    choice = c;
}

DeviceChoice deviceChoice()
{
    return choice;
}

void setForcedFailure(bool fail)
{
    forcedFailure = fail;
}

// ---------------------------------------------------------------------------

struct Voice::State {
    struct Buffer {
        const float* data;
        uint32_t frames;
    };
    std::deque<Buffer> queue;
    uint32_t position = 0;  // frame within the front buffer
    uint32_t rate;
    float volume = 1.0f;
    bool started = false;
    // Linear interpolation between the two frames last taken.
    double phase = 1.0;
    float previous[2] = {0, 0};
    float current[2] = {0, 0};
    uint64_t played = 0;

    explicit State(uint32_t r) : rate(r) {}

    bool take(float* frame)
    {
        while (!queue.empty() && position >= queue.front().frames) {
            queue.pop_front();
            position = 0;
        }
        if (queue.empty()) return false;
        const float* p = queue.front().data + size_t{position} * 2;
        frame[0] = p[0];
        frame[1] = p[1];
        ++played;
        // A buffer counts as finished as soon as its last frame is taken.
        if (++position >= queue.front().frames) {
            queue.pop_front();
            position = 0;
        }
        return true;
    }

    void resetStream()
    {
        queue.clear();
        position = 0;
        phase = 1.0;
        previous[0] = previous[1] = current[0] = current[1] = 0;
    }

    void mixInto(float* out, uint32_t frames, uint32_t outRate)
    {
        const float gain = volume;
        if (rate == outRate) {
            for (uint32_t i = 0; i < frames; ++i) {
                if (!take(current)) return;
                out[2 * i] += current[0] * gain;
                out[2 * i + 1] += current[1] * gain;
            }
            return;
        }
        const double step = static_cast<double>(rate) / outRate;
        for (uint32_t i = 0; i < frames; ++i) {
            while (phase >= 1.0) {
                previous[0] = current[0];
                previous[1] = current[1];
                if (!take(current)) {
                    current[0] = current[1] = 0;
                    phase = 1.0;
                    return;
                }
                phase -= 1.0;
            }
            const float t = static_cast<float>(phase);
            out[2 * i] += (previous[0] + (current[0] - previous[0]) * t) * gain;
            out[2 * i + 1] += (previous[1] + (current[1] - previous[1]) * t) * gain;
            phase += step;
        }
    }
};

struct Engine::Impl {
    std::mutex lock;
    std::vector<Voice::State*> voices;
    Monitor monitor;
    uint32_t rate = nullDeviceRate;
    bool null = true;
    std::string name = "null";

    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;

    std::thread thread;
    std::condition_variable wake;
    bool quit = false;
    std::vector<float> scratch;

    // With the lock held.
    void mix(float* out, uint32_t frames)
    {
        std::fill(out, out + size_t{frames} * 2, 0.0f);
        for (Voice::State* v : voices)
            if (v->started) v->mixInto(out, frames, rate);
        if (monitor) monitor(out, frames, rate);
    }

    static void sdlCallback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<Impl*>(user);
        std::lock_guard guard(self->lock);
        self->mix(reinterpret_cast<float*>(stream), static_cast<uint32_t>(length) / 8);
    }

    bool openSdl()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlAudio = true;
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = &Impl::sdlCallback;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudio = false;
            return false;
        }
        rate = static_cast<uint32_t>(have.freq);
        null = false;
        const char* driver = SDL_GetCurrentAudioDriver();
        name = std::string(driver ? driver : "sdl") + ": default";
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    // Plays into nothing at the device rate, on the monotonic clock.
    void runNullDevice()
    {
        scratch.assign(size_t{mixChunkFrames} * 2, 0.0f);
        const auto begin = std::chrono::steady_clock::now();
        uint64_t done = 0;
        std::unique_lock guard(lock);
        while (!quit) {
            wake.wait_for(guard, nullDevicePeriod);
            if (quit) break;
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin);
            const uint64_t due = static_cast<uint64_t>(elapsed.count()) * rate / 1000000000ull;
            while (done < due) {
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - done, mixChunkFrames));
                mix(scratch.data(), n);
                done += n;
            }
        }
    }

    bool openNull()
    {
        rate = nullDeviceRate;
        null = true;
        name = "null";
        try {
            thread = std::thread([this] { runNullDevice(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    ~Impl()
    {
        if (device) SDL_CloseAudioDevice(device);
        if (sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (thread.joinable()) {
            {
                std::lock_guard guard(lock);
                quit = true;
            }
            wake.notify_all();
            thread.join();
        }
    }
};

// ---------------------------------------------------------------------------

Voice::Voice(Engine& engine, uint32_t rate) : engine_(engine), state_(std::make_unique<State>(rate)) {}

Voice::~Voice()
{
    std::lock_guard guard(engine_.impl_->lock);
    std::erase(engine_.impl_->voices, state_.get());
}

uint32_t Voice::rate() const
{
    std::lock_guard guard(engine_.impl_->lock);
    return state_->rate;
}

void Voice::setRate(uint32_t rate)
{
    std::lock_guard guard(engine_.impl_->lock);
    if (rate > 0) state_->rate = rate;
}

void Voice::start()
{
    std::lock_guard guard(engine_.impl_->lock);
    state_->started = true;
}

void Voice::stop()
{
    std::lock_guard guard(engine_.impl_->lock);
    state_->started = false;
}

bool Voice::started() const
{
    std::lock_guard guard(engine_.impl_->lock);
    return state_->started;
}

void Voice::setVolume(float volume)
{
    std::lock_guard guard(engine_.impl_->lock);
    state_->volume = std::max(volume, 0.0f);
}

float Voice::volume() const
{
    std::lock_guard guard(engine_.impl_->lock);
    return state_->volume;
}

void Voice::submit(const float* samples, uint32_t bytes)
{
    const uint32_t frames = bytes / 8;
    if (!samples || frames == 0) return;
    std::lock_guard guard(engine_.impl_->lock);
    state_->queue.push_back({samples, frames});
}

void Voice::flush()
{
    std::lock_guard guard(engine_.impl_->lock);
    state_->resetStream();
}

uint32_t Voice::queuedBuffers() const
{
    std::lock_guard guard(engine_.impl_->lock);
    return static_cast<uint32_t>(state_->queue.size());
}

uint64_t Voice::playedFrames() const
{
    std::lock_guard guard(engine_.impl_->lock);
    return state_->played;
}

// ---------------------------------------------------------------------------

Engine::Engine() : impl_(std::make_unique<Impl>()) {}

Engine::~Engine() = default;

std::unique_ptr<Engine> Engine::create(uint32_t& error)
{
    error = 0;
    if (forcedFailure) {
        error = Os::ErrorModNotFound;
        return nullptr;
    }
    std::unique_ptr<Engine> engine(new Engine());
    if (choice == DeviceChoice::Automatic && engine->impl_->openSdl()) return engine;
    if (!engine->impl_->openNull()) {
        error = Os::ErrorNotEnoughMemory;
        return nullptr;
    }
    return engine;
}

bool Engine::isNullDevice() const
{
    return impl_->null;
}

uint32_t Engine::deviceRate() const
{
    return impl_->rate;
}

std::string Engine::deviceName() const
{
    return impl_->name;
}

std::unique_ptr<Voice> Engine::createVoice(uint32_t rate)
{
    std::unique_ptr<Voice> voice(new Voice(*this, rate > 0 ? rate : impl_->rate));
    std::lock_guard guard(impl_->lock);
    impl_->voices.push_back(voice->state_.get());
    return voice;
}

void Engine::setMonitor(Monitor monitor)
{
    std::lock_guard guard(impl_->lock);
    impl_->monitor = std::move(monitor);
}

}  // namespace Platform::Sound
