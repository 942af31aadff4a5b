#include "platform/codec/AudioCodec.h"

#include <mutex>

namespace Platform::Codec {

std::vector<std::shared_ptr<AudioDriver>> libavAudioDrivers();

namespace {

struct Drivers {
    std::mutex mutex;
    std::vector<std::shared_ptr<AudioDriver>> registered;
};

Drivers& drivers()
{
    static Drivers d;
    return d;
}

}  // namespace

void registerAudioDriver(std::shared_ptr<AudioDriver> driver)
{
    Drivers& d = drivers();
    std::lock_guard lock(d.mutex);
    d.registered.push_back(std::move(driver));
}

std::vector<std::shared_ptr<AudioDriver>> enumerateAudioDrivers()
{
    static const std::vector<std::shared_ptr<AudioDriver>> builtIn = libavAudioDrivers();
    std::vector<std::shared_ptr<AudioDriver>> all = builtIn;
    Drivers& d = drivers();
    std::lock_guard lock(d.mutex);
    all.insert(all.end(), d.registered.begin(), d.registered.end());
    return all;
}

}  // namespace Platform::Codec
