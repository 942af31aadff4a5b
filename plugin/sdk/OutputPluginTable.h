#pragma once
/* The output plug-in interface: a "*.tvo2" shared object exports
 * GetOutputPluginTable and, optionally, InitializePlugin (bool (uint32_t)) and
 * UninitializePlugin (void ()). The plug-in writes the file itself and pulls
 * frames and sound through the callbacks of OUTPUT_INFO, which is valid only
 * while func_output runs. */
#include "PluginTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OUTPUT_PLUGIN_FLAG_VIDEO 1
#define OUTPUT_PLUGIN_FLAG_AUDIO 2

typedef struct OUTPUT_INFO {
    int32_t flag;
    int32_t w;
    int32_t h;
    int32_t rate; /* frames per second = rate / scale */
    int32_t scale;
    int32_t n; /* frames */
    int32_t audio_rate;
    int32_t audio_ch;
    int32_t audio_n; /* sample frames */
    const char16_t* savefile;
    /* format 0 (24-bit bottom-up rows) or a four-character code */
    void* (*func_get_video)(int32_t frame, uint32_t format);
    /* format 1 (16-bit PCM) or 3 (32-bit float), interleaved stereo */
    void* (*func_get_audio)(int32_t start, int32_t length, int32_t* read, uint32_t format);
    bool (*func_is_abort)(void);
    void (*func_rest_time_disp)(int32_t now, int32_t total);
    void (*func_set_buffer_size)(int32_t video_size, int32_t audio_size);
} OUTPUT_INFO;

typedef struct OUTPUT_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;
    const char16_t* filefilter; /* description, NUL, patterns, NUL, ..., NUL */
    const char16_t* information;
    bool (*func_output)(OUTPUT_INFO* info);
    bool (*func_config)(HWND parent, HINSTANCE module);
    const char16_t* (*func_get_config_text)(void);
} OUTPUT_PLUGIN_TABLE;

#ifdef __cplusplus
}
#endif

TV_STATIC_ASSERT(sizeof(OUTPUT_INFO) == 88, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_INFO, audio_n) == 32, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_INFO, savefile) == 40, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_INFO, func_get_video) == 48, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_INFO, func_is_abort) == 64, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_INFO, func_set_buffer_size) == 80, "OUTPUT_INFO layout");
TV_STATIC_ASSERT(sizeof(OUTPUT_PLUGIN_TABLE) == 56, "OUTPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_PLUGIN_TABLE, information) == 24, "OUTPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_PLUGIN_TABLE, func_output) == 32, "OUTPUT_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(OUTPUT_PLUGIN_TABLE, func_get_config_text) == 48, "OUTPUT_PLUGIN_TABLE layout");
