#include "platform/codec/VideoCodec.h"

#include <mutex>
#include <vector>

namespace Platform::Codec {

std::unique_ptr<VideoCodec> locateLibavVideoCodec(const void* input, size_t inputSize);

namespace {

struct Drivers {
    std::mutex mutex;
    std::vector<VideoDriver> list;  // latest last
};

Drivers& drivers()
{
    static Drivers d;
    return d;
}

std::vector<VideoDriver> registered()
{
    Drivers& d = drivers();
    std::lock_guard lock(d.mutex);
    return {d.list.rbegin(), d.list.rend()};
}

}  // namespace

void registerVideoDriver(VideoDriver driver)
{
    Drivers& d = drivers();
    std::lock_guard lock(d.mutex);
    d.list.push_back(std::move(driver));
}

std::unique_ptr<VideoCodec> openVideoCodec(uint32_t type, uint32_t handler)
{
    if (type != videoCodecType) return nullptr;
    for (const VideoDriver& driver : registered())
        if (auto codec = driver(type, handler)) return codec;
    return openLibavVideoCodec(handler);
}

std::unique_ptr<VideoCodec> locateVideoCodec(uint32_t type, const void* input, size_t inputSize)
{
    if (type != videoCodecType) return nullptr;
    PictureFormat in;
    if (!readPictureFormat(input, inputSize, in)) return nullptr;
    for (const VideoDriver& driver : registered()) {
        auto codec = driver(type, in.compression);
        if (codec && codec->decompressQuery(input, inputSize, nullptr) == icErrOk) return codec;
    }
    return locateLibavVideoCodec(input, inputSize);
}

}  // namespace Platform::Codec
