#pragma once
/* A common plug-in ("*.tvx2"): its exported RegisterPlugin is called once at
 * start-up with the host table below, through which it hands over tables of
 * the other plug-in kinds, adds import and export menu entries, a panel of
 * its own, edit handles and project handlers. The host table refuses every
 * call once RegisterPlugin has returned. Self-contained C: a plug-in is
 * built against these headers alone. */
#include "FilterPluginTable.h"
#include "InputPluginTable.h"
#include "OutputPluginTable.h"
#include "PluginTypes.h"
#include "ScriptModuleTable.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The scene an edit callback works on, refilled before every callback. */
typedef struct EDIT_SECTION_INFO {
    int width;
    int height;
    int rate;
    int scale;
    int sample_rate;
    int frame;     /* the cursor frame */
    int layer;     /* the first layer shown in the timeline */
    int frame_max; /* the highest end frame of any object, 0 when empty */
    int layer_max; /* the highest layer holding an object, 0 when empty */
} EDIT_SECTION_INFO;

typedef struct OBJECT_LAYER_FRAME {
    int layer;
    int start;
    int end;
} OBJECT_LAYER_FRAME;

/* An object of the current scene as the plug-in holds it. The host looks
 * every handle up among the scene's objects before it uses it: a handle of
 * an object since removed reads as removed, never as freed memory. */
typedef void* OBJECT_HANDLE;

/* Valid only inside the callback that received it, on the UI thread. Texts
 * are UTF-8 unless they are marked wide (UTF-16). A returned text stays
 * valid until the next call of get_object_alias or get_object_item_value. */
typedef struct EDIT_SECTION {
    EDIT_SECTION_INFO* info;
    OBJECT_HANDLE (*create_object_from_alias)(const char* alias, int layer, int frame, int length);
    OBJECT_HANDLE (*find_object)(int layer, int frame);
    /* start frame in the low 32 bits, end frame in the high 32 bits */
    int64_t (*deprecated_get_object_frame_info)(OBJECT_HANDLE object);
    OBJECT_LAYER_FRAME (*get_object_layer_frame)(OBJECT_HANDLE object);
    const char* (*get_object_alias)(OBJECT_HANDLE object);
    const char* (*get_object_item_value)(OBJECT_HANDLE object, const char16_t* effect, const char16_t* item);
    bool (*set_object_item_value)(OBJECT_HANDLE object, const char16_t* effect, const char16_t* item,
                                  const char* value);
    bool (*move_object)(OBJECT_HANDLE object, int layer, int frame);
    void (*delete_object)(OBJECT_HANDLE object);
    OBJECT_HANDLE (*get_focus_object)(void);
    void (*set_focus_object)(OBJECT_HANDLE object);
} EDIT_SECTION;

/* The plug-in's own values in the project file, inside a project handler.
 * Keys and values are UTF-8; binary values are stored as hexadecimal text
 * of at most 4096 bytes. */
typedef struct PROJECT_FILE {
    const char* (*get_param_string)(const char* key);
    void (*set_param_string)(const char* key, const char* value);
    bool (*get_param_binary)(const char* key, void* data, int size);
    void (*set_param_binary)(const char* key, const void* data, int size);
    void (*clear_params)(void);
} PROJECT_FILE;

/* What the plug-in may read of an edit handle: a function that runs the
 * callback inside one edit of the project (one undo step) on the UI thread
 * and waits for it. False, with nothing run, while a file output runs and
 * when called from a render or other worker thread of the host (it would
 * wait for itself). Callable from any other thread after registration. */
typedef struct EDIT_HANDLE {
    bool (*call_edit_section)(void (*callback)(EDIT_SECTION* edit));
} EDIT_HANDLE;

/* registerWindowClient: the window is the X11 window id of a window the
 * plug-in created, cast to HWND; the host makes it a child of its panel and
 * never destroys it. */
typedef struct HOST_APP_TABLE {
    void (*setPluginInformation)(const char16_t* information);
    void (*registerInputPlugin)(INPUT_PLUGIN_TABLE* table);
    void (*registerOutputPlugin)(OUTPUT_PLUGIN_TABLE* table);
    void (*registerFilterPlugin)(FILTER_PLUGIN_TABLE* table);
    void (*registerScriptModule)(SCRIPT_MODULE_TABLE* table);
    /* The name is kept as it is, not copied. */
    void (*registerImportMenu)(const char16_t* name, void (*callback)(EDIT_SECTION* edit));
    void (*registerExportMenu)(const char16_t* name, void (*callback)(EDIT_SECTION* edit));
    void (*registerWindowClient)(const char16_t* name, HWND window);
    EDIT_HANDLE* (*createEditHandle)(void);
    void (*registerProjectLoadHandler)(void (*callback)(PROJECT_FILE* project));
    void (*registerProjectSaveHandler)(void (*callback)(PROJECT_FILE* project));
} HOST_APP_TABLE;

#ifdef __cplusplus
}
#endif

TV_STATIC_ASSERT(sizeof(EDIT_SECTION_INFO) == 36, "EDIT_SECTION_INFO layout");
TV_STATIC_ASSERT(offsetof(EDIT_SECTION_INFO, layer_max) == 32, "EDIT_SECTION_INFO layout");
TV_STATIC_ASSERT(sizeof(OBJECT_LAYER_FRAME) == 12, "OBJECT_LAYER_FRAME layout");
TV_STATIC_ASSERT(offsetof(OBJECT_LAYER_FRAME, end) == 8, "OBJECT_LAYER_FRAME layout");
TV_STATIC_ASSERT(sizeof(EDIT_SECTION) == 96, "EDIT_SECTION layout");
TV_STATIC_ASSERT(offsetof(EDIT_SECTION, create_object_from_alias) == 8, "EDIT_SECTION layout");
TV_STATIC_ASSERT(offsetof(EDIT_SECTION, get_object_layer_frame) == 32, "EDIT_SECTION layout");
TV_STATIC_ASSERT(offsetof(EDIT_SECTION, move_object) == 64, "EDIT_SECTION layout");
TV_STATIC_ASSERT(offsetof(EDIT_SECTION, set_focus_object) == 88, "EDIT_SECTION layout");
TV_STATIC_ASSERT(sizeof(PROJECT_FILE) == 40, "PROJECT_FILE layout");
TV_STATIC_ASSERT(offsetof(PROJECT_FILE, clear_params) == 32, "PROJECT_FILE layout");
TV_STATIC_ASSERT(sizeof(EDIT_HANDLE) == 8, "EDIT_HANDLE layout");
TV_STATIC_ASSERT(sizeof(HOST_APP_TABLE) == 88, "HOST_APP_TABLE layout");
TV_STATIC_ASSERT(offsetof(HOST_APP_TABLE, registerImportMenu) == 40, "HOST_APP_TABLE layout");
TV_STATIC_ASSERT(offsetof(HOST_APP_TABLE, registerWindowClient) == 56, "HOST_APP_TABLE layout");
TV_STATIC_ASSERT(offsetof(HOST_APP_TABLE, createEditHandle) == 64, "HOST_APP_TABLE layout");
TV_STATIC_ASSERT(offsetof(HOST_APP_TABLE, registerProjectSaveHandler) == 80, "HOST_APP_TABLE layout");
