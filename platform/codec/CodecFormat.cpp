#include "platform/codec/CodecFormat.h"

#include <cstring>

namespace Platform::Codec {

namespace {

template <class T>
T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);  // the formats are little-endian, as this machine
    return v;
}

}  // namespace

bool readPictureFormat(const void* bytes, size_t size, PictureFormat& format)
{
    if (!bytes || size < pictureHeaderBytes) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    format.width = load<int32_t>(p + 4);
    format.height = load<int32_t>(p + 8);
    format.bitCount = load<uint16_t>(p + 14);
    format.compression = load<uint32_t>(p + 16);
    format.imageSize = load<uint32_t>(p + 20);
    return true;
}

bool readSoundFormat(const void* bytes, size_t size, SoundFormat& format)
{
    if (!bytes || size < 16) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    format.formatTag = load<uint16_t>(p);
    format.channels = load<uint16_t>(p + 2);
    format.samplesPerSecond = load<uint32_t>(p + 4);
    format.averageBytesPerSecond = load<uint32_t>(p + 8);
    format.blockAlign = load<uint16_t>(p + 12);
    format.bitsPerSample = load<uint16_t>(p + 14);
    format.extraSize = size >= soundHeaderBytes ? load<uint16_t>(p + 16) : 0;
    return true;
}

bool readExtensibleFormat(const void* bytes, size_t size, ExtensibleFormat& format)
{
    static const uint8_t guidBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    SoundFormat record;
    if (!readSoundFormat(bytes, size, record) || record.formatTag != waveFormatExtensible) return false;
    if (record.extraSize < 22 || size < soundHeaderBytes + 22) return false;
    const auto* p = static_cast<const uint8_t*>(bytes) + soundHeaderBytes;
    if (std::memcmp(p + 10, guidBase, sizeof guidBase) != 0) return false;
    const uint32_t tag = load<uint32_t>(p + 6);
    if (tag == 0 || tag > 0xFFFF || tag == waveFormatExtensible) return false;
    format.validBits = load<uint16_t>(p);
    format.channelMask = load<uint32_t>(p + 2);
    format.subFormat = static_cast<uint16_t>(tag);
    return true;
}

}  // namespace Platform::Codec
