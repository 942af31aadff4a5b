#pragma once
// Picture and sound formats as the codec calls take them: the fields of the
// Windows bitmap header and wave format, read from their little-endian bytes,
// so that this layer needs nothing of the editor's own declarations.
#include <cstddef>
#include <cstdint>

namespace Platform::Codec {

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr uint32_t compressionRgb = 0;
constexpr uint32_t compressionYuy2 = fourCC('Y', 'U', 'Y', '2');

// The bitmap header's fields the decompressors use.
struct PictureFormat {
    int32_t width = 0;
    int32_t height = 0;  // positive: RGB rows bottom-up
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
};
constexpr size_t pictureHeaderBytes = 40;

// A bitmap header of at least 40 bytes; false for fewer.
bool readPictureFormat(const void* bytes, size_t size, PictureFormat& format);

// The wave format's fields; the extra bytes follow the 18-byte record.
struct SoundFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;  // cbSize as written; the extra bytes really present may be fewer
};
constexpr size_t soundHeaderBytes = 18;
constexpr uint16_t waveFormatPcm = 1;
constexpr uint16_t waveFormatFloat = 3;
constexpr uint16_t waveFormatExtensible = 0xFFFE;

// A wave format of at least 16 bytes (a PCM format may omit cbSize); false for fewer.
bool readSoundFormat(const void* bytes, size_t size, SoundFormat& format);

// WAVE_FORMAT_EXTENSIBLE's part after the record: cbSize at least 22, then
// valid bits, channel mask and the sub-format GUID, whose first four bytes
// are the wave tag it stands for and whose rest is the fixed base of the tag
// GUIDs.
struct ExtensibleFormat {
    uint16_t validBits = 0;
    uint32_t channelMask = 0;
    uint16_t subFormat = 0;  // the wave tag of the sub-format GUID
};
// False when the format is not extensible or its sub-format is no wave tag.
bool readExtensibleFormat(const void* bytes, size_t size, ExtensibleFormat& format);

}  // namespace Platform::Codec
