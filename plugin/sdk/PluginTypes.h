#pragma once
/* The records every plug-in kind shares with the host: the bitmap header and
 * the wave format that pictures and sound are described with, the opaque
 * window and module handles, and the fixed widths of texts and booleans.
 * Self-contained C: a plug-in is built against these headers alone. Texts are
 * zero-terminated UTF-16, booleans one byte, the layout that of a 64-bit
 * target with natural alignment. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TV_STATIC_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#define TV_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* A window and a loaded plug-in as the host hands them out; never looked into. */
typedef struct TV_WINDOW_OPAQUE* HWND;
typedef struct TV_MODULE_OPAQUE* HINSTANCE;
typedef HINSTANCE HMODULE;

typedef struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight; /* positive: rows stored bottom-up */
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression; /* BI_RGB or a four-character code */
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} BITMAPINFOHEADER;

#pragma pack(push, 1)
typedef struct WAVEFORMATEX {
    uint16_t wFormatTag; /* WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT */
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize; /* bytes of format data that follow this record */
} WAVEFORMATEX;
#pragma pack(pop)

#define BI_RGB 0u
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3

/* A four-character code with the first character in the lowest byte. */
#define TORIVA_FOURCC(a, b, c, d)                                                              \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
     ((uint32_t)(uint8_t)(d) << 24))

/* The version number the host passes to an exported InitializePlugin. */
#define TORIVA_HOST_VERSION 2001800u

#ifdef __cplusplus
}
#endif

TV_STATIC_ASSERT(sizeof(bool) == 1, "booleans are one byte");
TV_STATIC_ASSERT(sizeof(char16_t) == 2, "texts are UTF-16");
TV_STATIC_ASSERT(sizeof(void*) == 8, "plug-ins are 64-bit");
TV_STATIC_ASSERT(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER layout");
TV_STATIC_ASSERT(offsetof(BITMAPINFOHEADER, biBitCount) == 14, "BITMAPINFOHEADER layout");
TV_STATIC_ASSERT(offsetof(BITMAPINFOHEADER, biCompression) == 16, "BITMAPINFOHEADER layout");
TV_STATIC_ASSERT(offsetof(BITMAPINFOHEADER, biSizeImage) == 20, "BITMAPINFOHEADER layout");
TV_STATIC_ASSERT(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX layout");
TV_STATIC_ASSERT(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4, "WAVEFORMATEX layout");
TV_STATIC_ASSERT(offsetof(WAVEFORMATEX, nBlockAlign) == 12, "WAVEFORMATEX layout");
TV_STATIC_ASSERT(offsetof(WAVEFORMATEX, wBitsPerSample) == 14, "WAVEFORMATEX layout");
TV_STATIC_ASSERT(offsetof(WAVEFORMATEX, cbSize) == 16, "WAVEFORMATEX layout");
