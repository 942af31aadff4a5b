#pragma once
// The common plug-ins ("*.tvx2" in "%Plugin%"): each registers, while the
// service is being built, tables of the other plug-in kinds, import and
// export menu entries, panels, edit handles and project handlers through
// the host table. Registration closes when the constructor ends; from then
// on every host-table function refuses. Edit callbacks run inside one edit
// scope of the project, as one undo step (callEditSection, the edit section
// functions in CommonEditSection.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventService.h"
#include "plugin/PluginLibrary.h"
#include "plugin/common/WindowClientRecord.h"
#include "plugin/sdk/CommonPluginTable.h"

namespace Plugin {

using EditCallback = void (*)(EDIT_SECTION* edit);
using ProjectCallback = void (*)(PROJECT_FILE* project);

// One loaded common plug-in. Its event-instance base owns the project
// handlers it registered: they go with it.
class CommonPlugin : public Event::EventInstance {
public:
    // Loads the library (InitializePlugin included); throws the program's error.
    // The handlers go to the given event service, else the one in its slot.
    CommonPlugin(const std::wstring& path, Event::EventService* events);
    ~CommonPlugin();
    CommonPlugin(const CommonPlugin&) = delete;
    CommonPlugin& operator=(const CommonPlugin&) = delete;

    // The PROJECT_FILE functions, on the project's data of the plug-in whose
    // handler runs (the current data key).
    static const char* getParamString(const char* key);
    static void setParamString(const char* key, const char* value);
    static bool getParamBinary(const char* key, void* data, int size);
    static void setParamBinary(const char* key, const void* data, int size);
    static void clearParams();

    // The file's base name: its key in the project file.
    std::wstring name;
    // The file name until setPluginInformation replaces it.
    std::wstring information;
    std::unique_ptr<PluginLibrary> library;
};

// The binary values plug-ins keep in the project file: two lower-case
// hexadecimal digits a byte. Decoding takes either case; a pair whose second
// character is no digit is its first digit alone. False, with the bytes
// decoded so far kept, at a pair that begins with no digit, or when the text
// is not two characters a byte.
std::string encodeHexBlock(const void* data, int size);
bool decodeHexBlock(std::string_view text, void* data, int size);

// The base name a plug-in file is keyed by: the text after the last folder
// separator up to the last dot after it (the whole name without a dot).
std::wstring pluginBaseName(const std::wstring& path);

class CommonPluginService {
public:
    struct MenuEntry {
        // As the plug-in passed it: it lives in the plug-in.
        const char16_t* name;
        EditCallback callback;
    };
    struct EditHandleRecord {
        EDIT_HANDLE handle;  // first: its address is the record's
        std::wstring path;
    };

    // Fills the tables, registers every trusted "%Plugin%\*.tvx2", then
    // closes registration. Only one service exists at a time. The event
    // service (its slot's when not given) takes the project handlers and
    // serves the edit handles' event command.
    explicit CommonPluginService(Event::EventService* events = nullptr);
    // The panels first, then the handles, the menus and the plug-ins.
    ~CommonPluginService();
    CommonPluginService(const CommonPluginService&) = delete;
    CommonPluginService& operator=(const CommonPluginService&) = delete;

    // The service while it exists, else null.
    static CommonPluginService* instance();

    // Loads one plug-in and runs its RegisterPlugin. A failure is shown in
    // an error box; a plug-in that failed at its entry point stays listed
    // with what it registered before.
    void registerPlugin(const std::wstring& path);

    // UI thread: the callback inside one edit scope of the current scene, as
    // one undo step. The scope is closed before an exception of the callback
    // (the guard's report) passes on.
    void callEditSection(const std::wstring& name, EditCallback callback);
    // The File menu's import and export entries, by index; an index outside
    // the list throws.
    void importMenuCallback(size_t index);
    void exportMenuCallback(size_t index);

    bool registrationClosed() const { return closed_; }

    HOST_APP_TABLE hostTable{};
    EDIT_SECTION editSection{};
    EDIT_SECTION_INFO editSectionInfo{};
    PROJECT_FILE projectFile{};

    std::vector<std::shared_ptr<CommonPlugin>> plugins;
    std::vector<MenuEntry> importMenus;
    std::vector<MenuEntry> exportMenus;
    std::vector<std::unique_ptr<EditHandleRecord>> editHandles;
    std::vector<WindowClientRecord> windowClientRecords;
    // The panels the factory made of the records (none without a factory).
    std::vector<std::shared_ptr<void>> windowClients;

private:
    void release();

    Event::EventService* events_;
    bool closed_ = false;
};

}  // namespace Plugin
