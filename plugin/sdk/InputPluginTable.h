#pragma once
/* The input plug-in interface: a "*.tvi2" shared object exports
 * GetInputPluginTable and, optionally, InitializePlugin (bool (uint32_t)) and
 * UninitializePlugin (void ()). The table and its texts stay valid while the
 * plug-in is loaded. */
#include "PluginTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define INPUT_PLUGIN_FLAG_VIDEO 1
#define INPUT_PLUGIN_FLAG_AUDIO 2
#define INPUT_PLUGIN_FLAG_CONCURRENT 0x10 /* the host calls without its lock */
#define INPUT_PLUGIN_FLAG_MULTI_TRACK 0x20

#define INPUT_INFO_FLAG_VIDEO 1
#define INPUT_INFO_FLAG_AUDIO 2
#define INPUT_INFO_FLAG_TIME_TO_FRAME 0x10

typedef struct INPUT_INFO {
    int32_t flag;
    int32_t rate; /* frames per second = rate / scale */
    int32_t scale;
    int32_t n; /* frames */
    BITMAPINFOHEADER* format;
    int32_t format_size;
    int32_t audio_n; /* sample frames */
    WAVEFORMATEX* audio_format;
    int32_t audio_format_size;
} INPUT_INFO;

typedef void* INPUT_HANDLE;

typedef struct INPUT_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;
    const char16_t* filefilter; /* description, NUL, patterns, NUL, ..., NUL */
    const char16_t* information;
    INPUT_HANDLE (*func_open)(const char16_t* file);
    bool (*func_close)(INPUT_HANDLE handle);
    bool (*func_info_get)(INPUT_HANDLE handle, INPUT_INFO* info);
    int32_t (*func_read_video)(INPUT_HANDLE handle, int32_t frame, void* buffer);
    int32_t (*func_read_audio)(INPUT_HANDLE handle, int32_t start, int32_t length, void* buffer);
    bool (*func_config)(HWND owner, HINSTANCE module);
    /* type 0 video, 1 audio; index -1 asks for the number of tracks */
    int32_t (*func_set_track)(INPUT_HANDLE handle, int32_t type, int32_t index);
    int32_t (*func_time_to_frame)(INPUT_HANDLE handle, double time);
} INPUT_PLUGIN_TABLE;

#ifdef __cplusplus
}
#endif

TV_STATIC_ASSERT(sizeof(INPUT_INFO) == 48, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, n) == 12, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, format) == 16, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, format_size) == 24, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, audio_n) == 28, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, audio_format) == 32, "INPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(INPUT_INFO, audio_format_size) == 40, "INPUT_INFO layout");
TV_STATIC_ASSERT(sizeof(INPUT_PLUGIN_TABLE) == 96, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, name) == 8, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, information) == 24, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, func_open) == 32, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, func_read_video) == 56, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, func_config) == 72, "INPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(INPUT_PLUGIN_TABLE, func_time_to_frame) == 88, "INPUT_PLUGIN_TABLE layout");
