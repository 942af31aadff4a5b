#pragma once
// The two Windows multimedia records that pictures and sound are described
// with when they pass to plug-ins, codecs and files: the device-independent
// bitmap header and the wave format. Plain C structures with the Windows field
// order, widths and packing, so that a plug-in built against the Windows
// declarations reads them unchanged.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows stored bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;  // BI_RGB or a four-character code
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} BITMAPINFOHEADER;

#pragma pack(push, 1)
typedef struct WAVEFORMATEX {
    uint16_t wFormatTag;  // WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;  // bytes of format data that follow this record
} WAVEFORMATEX;
#pragma pack(pop)

#define BI_RGB 0u
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3

// A four-character code as Windows stores it: the first character in the lowest byte.
#define TORIVA_FOURCC(a, b, c, d)                                                              \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
     ((uint32_t)(uint8_t)(d) << 24))

#ifdef __cplusplus
}
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER has the Windows layout");
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14 && offsetof(BITMAPINFOHEADER, biSizeImage) == 20,
              "BITMAPINFOHEADER has the Windows layout");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX has the Windows layout");
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12 && offsetof(WAVEFORMATEX, cbSize) == 16,
              "WAVEFORMATEX has the Windows layout");
#endif
