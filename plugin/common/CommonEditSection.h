#pragma once
// The EDIT_SECTION functions a common plug-in's edit callback is handed:
// they find, create, move, delete, read and change objects of the current
// scene inside the one edit scope that callEditSection opened. A handle is
// an object's address; every function looks it up among the scene's
// objects first, so a handle of an object freed since is unknown, never
// read. UI thread only, inside the callback.
#include <string>

#include "plugin/sdk/CommonPluginTable.h"

namespace Plugin {

class CommonPluginService;

class CommonEditSection {
public:
    static void fillTable(EDIT_SECTION& table, EDIT_SECTION_INFO& info);
    // One edit scope and one undo step around the callback; the scope is
    // closed before the callback's failure passes on.
    static void run(CommonPluginService& service, const std::wstring& name, void (*callback)(EDIT_SECTION* edit));
    // Whether a callback runs now.
    static bool scopeOpen();

    static OBJECT_HANDLE create_object_from_alias(const char* alias, int layer, int frame, int length);
    static OBJECT_HANDLE find_object(int layer, int frame);
    static int64_t deprecated_get_object_frame_info(OBJECT_HANDLE object);
    static OBJECT_LAYER_FRAME get_object_layer_frame(OBJECT_HANDLE object);
    static const char* get_object_alias(OBJECT_HANDLE object);
    static const char* get_object_item_value(OBJECT_HANDLE object, const char16_t* effect, const char16_t* item);
    static bool set_object_item_value(OBJECT_HANDLE object, const char16_t* effect, const char16_t* item,
                                      const char* value);
    static bool move_object(OBJECT_HANDLE object, int layer, int frame);
    static void delete_object(OBJECT_HANDLE object);
    static OBJECT_HANDLE get_focus_object();
    static void set_focus_object(OBJECT_HANDLE object);
};

}  // namespace Plugin
