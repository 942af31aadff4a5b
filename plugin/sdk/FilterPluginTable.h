#pragma once
/* A filter plug-in ("*.tvf2", exporting GetFilterPluginTable, or a table a
 * common plug-in hands over): one effect that changes or makes an object's
 * picture and/or sound. Its parameters are item records the host turns into
 * ordinary effect items; before every processing call the host writes the
 * current values back into the records' value fields. The host copies the
 * table once; every pointer in it must stay valid while the plug-in is
 * loaded. Self-contained C: a plug-in is built against these headers alone. */
#include "PluginTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FILTER_PLUGIN_FLAG_VIDEO 1
#define FILTER_PLUGIN_FLAG_AUDIO 2
#define FILTER_PLUGIN_FLAG_INPUT 4 /* a source (custom object) */

/* Every record begins with its type text ("track", "check", "color",
 * "select", "file") and its name. */
typedef struct FILTER_ITEM_TRACK {
    const char16_t* type; /* u"track" */
    const char16_t* name;
    double value; /* at single precision, stored as a double */
    double s;     /* minimum */
    double e;     /* maximum */
    double step;  /* 1, 0.1, 0.01 or 0.001 */
} FILTER_ITEM_TRACK;

typedef struct FILTER_ITEM_CHECK {
    const char16_t* type; /* u"check" */
    const char16_t* name;
    bool value;
} FILTER_ITEM_CHECK;

typedef struct FILTER_ITEM_COLOR {
    const char16_t* type; /* u"color" */
    const char16_t* name;
    int32_t value; /* 0xRRGGBB */
} FILTER_ITEM_COLOR;

typedef struct FILTER_ITEM_SELECT_ITEM {
    const char16_t* name; /* null ends the list */
    int32_t value;
} FILTER_ITEM_SELECT_ITEM;

typedef struct FILTER_ITEM_SELECT {
    const char16_t* type; /* u"select" */
    const char16_t* name;
    int32_t value;
    FILTER_ITEM_SELECT_ITEM* list;
} FILTER_ITEM_SELECT;

typedef struct FILTER_ITEM_FILE {
    const char16_t* type; /* u"file" */
    const char16_t* name;
    const char16_t* value;  /* the path; the host's text during a call */
    const char16_t* filter; /* "description\0*.ext;*.ext\0...\0" */
} FILTER_ITEM_FILE;

typedef struct FILTER_SCENE_INFO {
    int32_t width;
    int32_t height;
    int32_t rate;
    int32_t scale;
    int32_t sample_rate;
} FILTER_SCENE_INFO;

typedef struct FILTER_OBJECT_INFO {
    int64_t id;        /* unique among the objects of the run */
    int32_t frame;     /* from the object's start */
    int32_t frame_num; /* the object's frames */
    double time;       /* seconds from the object's start */
    double time_total; /* the object's seconds */
    int32_t width;     /* of the current image; 0 for audio */
    int32_t height;
    int64_t sample_index;     /* audio: the block's first sample from the object's start */
    int64_t sample_num_total; /* audio: the object's samples */
    int32_t sample_num;       /* audio: samples of the block */
    int32_t channel_num;      /* audio: channels of the block */
} FILTER_OBJECT_INFO;

/* Pixels are 8-bit red, green, blue, alpha, not multiplied by alpha, rows
 * top to bottom of exactly width * 4 bytes. */
typedef struct FILTER_PROC_VIDEO {
    const FILTER_SCENE_INFO* scene;
    const FILTER_OBJECT_INFO* object;
    void (*get_image_data)(uint8_t* buffer);
    void (*set_image_data)(const uint8_t* buffer, int width, int height);
} FILTER_PROC_VIDEO;

/* One channel at a time: sample_num 32-bit floats. */
typedef struct FILTER_PROC_AUDIO {
    const FILTER_SCENE_INFO* scene;
    const FILTER_OBJECT_INFO* object;
    void (*get_sample_data)(float* buffer, int channel);
    void (*set_sample_data)(const float* buffer, int channel);
} FILTER_PROC_AUDIO;

typedef struct FILTER_PLUGIN_TABLE {
    int32_t flag;
    const char16_t* name;        /* the effect's key */
    const char16_t* label;       /* the menu category, or null */
    const char16_t* information; /* also names the plug-in in fault reports */
    void** items;                /* item records, ending with null */
    bool (*func_proc_video)(FILTER_PROC_VIDEO* video);
    bool (*func_proc_audio)(FILTER_PROC_AUDIO* audio);
} FILTER_PLUGIN_TABLE;

#ifdef __cplusplus
}
#endif

TV_STATIC_ASSERT(sizeof(FILTER_ITEM_TRACK) == 48, "track record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_TRACK, value) == 16, "track record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_TRACK, step) == 40, "track record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_CHECK, value) == 16, "check record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_COLOR, value) == 16, "color record layout");
TV_STATIC_ASSERT(sizeof(FILTER_ITEM_SELECT_ITEM) == 16, "select entry layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_SELECT_ITEM, value) == 8, "select entry layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_SELECT, value) == 16, "select record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_SELECT, list) == 24, "select record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_FILE, value) == 16, "file record layout");
TV_STATIC_ASSERT(offsetof(FILTER_ITEM_FILE, filter) == 24, "file record layout");
TV_STATIC_ASSERT(sizeof(FILTER_SCENE_INFO) == 20, "FILTER_SCENE_INFO layout");
TV_STATIC_ASSERT(sizeof(FILTER_OBJECT_INFO) == 64, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(offsetof(FILTER_OBJECT_INFO, time) == 16, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(offsetof(FILTER_OBJECT_INFO, width) == 32, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(offsetof(FILTER_OBJECT_INFO, sample_index) == 40, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(offsetof(FILTER_OBJECT_INFO, sample_num) == 56, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(offsetof(FILTER_OBJECT_INFO, channel_num) == 60, "FILTER_OBJECT_INFO layout");
TV_STATIC_ASSERT(sizeof(FILTER_PROC_VIDEO) == 32, "FILTER_PROC_VIDEO layout");
TV_STATIC_ASSERT(sizeof(FILTER_PROC_AUDIO) == 32, "FILTER_PROC_AUDIO layout");
TV_STATIC_ASSERT(sizeof(FILTER_PLUGIN_TABLE) == 56, "FILTER_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(FILTER_PLUGIN_TABLE, name) == 8, "FILTER_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(FILTER_PLUGIN_TABLE, items) == 32, "FILTER_PLUGIN_TABLE layout");
TV_STATIC_ASSERT(offsetof(FILTER_PLUGIN_TABLE, func_proc_audio) == 48, "FILTER_PLUGIN_TABLE layout");
