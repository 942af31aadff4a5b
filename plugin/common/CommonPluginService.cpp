#include "plugin/common/CommonPluginService.h"

#include <cstdio>
#include <stdexcept>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/WorkerThread.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "output/ExternalOutputPlugin.h"
#include "output/OutputService.h"
#include "platform/ui/MessageQueue.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/GuardedCall.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/ScriptModuleService.h"
#include "plugin/common/CommonEditSection.h"
#include "plugin/common/FilterPluginService.h"

namespace Plugin {

namespace {

constexpr const char* servicePlace = "Plugin::CommonPluginService::registerPlugin";

CommonPluginService* active = nullptr;
// Who registers: set while one plug-in's RegisterPlugin runs.
CommonPlugin* currentPlugin = nullptr;
std::wstring currentPath;
// The plug-in whose project handler ran last.
std::string currentDataKey;

WindowClientFactory& factorySlot()
{
    static WindowClientFactory factory;
    return factory;
}

std::wstring wide(const char16_t* text)
{
    return text ? System::String::fromUtf16(text) : std::wstring();
}

// The body of a host-table function: refused once registration closed.
// Exceptions become the guard's report around the plug-in's call.
template <class R, class F>
R hostFunction(const char* function, const char* refusal, R fallback, F&& body)
{
    return callbackBoundary(
        [&]() -> R {
            if (!active || active->registrationClosed() || !currentPlugin) {
                const std::string place = std::string("Plugin::CommonPluginService::") + function;
                throw System::makeMessageException(place.c_str(), refusal);
            }
            return body();
        },
        fallback);
}

template <class F>
void hostProcedure(const char* function, F&& body)
{
    hostFunction(function, "not register except initialize", 0, [&] {
        body();
        return 0;
    });
}

void setPluginInformation(const char16_t* information)
{
    hostProcedure("setPluginInformation", [&] { currentPlugin->information = wide(information); });
}

void registerInputPlugin(INPUT_PLUGIN_TABLE* table)
{
    hostProcedure("registerInputPlugin", [&] {
        auto* input = System::getInstance<InputService>();
        if (!input) {
            System::Log::warn("Plugin::CommonPluginService::registerInputPlugin", "no input service");
            return;
        }
        const std::string className = System::String::toAnsi(currentPath);
        if (input->registerReader(className.c_str(), [table] { return std::make_shared<ExternalInputPlugin>(table); }))
            input->updateExtTypeList();
    });
}

void registerOutputPlugin(OUTPUT_PLUGIN_TABLE* table)
{
    hostProcedure("registerOutputPlugin", [&] {
        auto* output = System::getInstance<OutputService>();
        if (!output) {
            System::Log::warn("Plugin::CommonPluginService::registerOutputPlugin", "no output service");
            return;
        }
        const std::string typeName = System::String::wideToUtf8(currentPath);
        output->registerPlugin(typeName.c_str(), [table] { return std::make_shared<ExternalOutputPlugin>(table); });
    });
}

void registerFilterPlugin(FILTER_PLUGIN_TABLE* table)
{
    hostProcedure("registerFilterPlugin", [&] {
        auto* filters = System::getInstance<FilterPluginService>();
        if (!filters) {
            System::Log::warn("Plugin::CommonPluginService::registerFilterPlugin", "no filter plugin service");
            return;
        }
        filters->registerPlugin(table);
    });
}

void registerScriptModule(SCRIPT_MODULE_TABLE* table)
{
    hostProcedure("registerScriptModule", [&] {
        auto* modules = System::getInstance<ScriptModuleService>();
        if (!modules) {
            System::Log::warn("Plugin::CommonPluginService::registerScriptModule", "no script module service");
            return;
        }
        modules->registerPlugin(table, currentPath);
    });
}

void registerImportMenu(const char16_t* name, EditCallback callback)
{
    hostProcedure("registerImportMenu", [&] {
        active->importMenus.push_back({name, callback});
        System::Log::infoW("Plugin::CommonPluginService::registerImportMenu", L"register import menu [%s]", wide(name));
    });
}

void registerExportMenu(const char16_t* name, EditCallback callback)
{
    hostProcedure("registerExportMenu", [&] {
        active->exportMenus.push_back({name, callback});
        System::Log::infoW("Plugin::CommonPluginService::registerExportMenu", L"register export menu [%s]", wide(name));
    });
}

void registerWindowClient(const char16_t* name, HWND window)
{
    hostProcedure("registerWindowClient", [&] {
        WindowClientRecord record;
        record.name = wide(name);
        record.sectionName = "Window." + System::String::wideToUtf8(record.name);
        record.window = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window));
        System::Log::infoW("Plugin::CommonPluginService::registerWindowClient", L"register window client [%s]",
                           record.name);
        if (const WindowClientFactory& factory = factorySlot())
            if (std::shared_ptr<void> panel = factory(record)) active->windowClients.push_back(std::move(panel));
        active->windowClientRecords.push_back(std::move(record));
    });
}

bool callEditSectionOfHandle(EditCallback callback);

EDIT_HANDLE* createEditHandle()
{
    return hostFunction("createEditHandle", "not create except initialize", static_cast<EDIT_HANDLE*>(nullptr), [] {
        auto record = std::make_unique<CommonPluginService::EditHandleRecord>();
        record->handle.call_edit_section = callEditSectionOfHandle;
        record->path = currentPath;
        System::Log::infoW("Plugin::CommonPluginService::createEditHandle", L"create edit handle [%s]", currentPath);
        EDIT_HANDLE* handle = &record->handle;
        active->editHandles.push_back(std::move(record));
        return handle;
    });
}

void registerProjectHandler(const char* function, const char* label, const char* handlerPlace, bool load,
                            ProjectCallback callback)
{
    hostProcedure(function, [&] {
        CommonPlugin* plugin = currentPlugin;
        Event::EventService* events = plugin->get();
        const std::string place = std::string("Plugin::CommonPluginService::") + function;
        if (!events) {
            System::Log::warn(place.c_str(), "no event service");
            return;
        }
        CommonPluginService* service = active;
        auto handler = [service, plugin, callback, label, handlerPlace] {
            currentDataKey = System::String::wideToUtf8(plugin->name);
            guardedCall([&] { callback(&service->projectFile); }, label, handlerPlace, plugin->name);
        };
        plugin->add(load ? events->projectLoaded : events->projectSaving, std::move(handler));
        System::Log::infoW(place.c_str(),
                           load ? L"register project load handler [%s]" : L"register project save handler [%s]",
                           plugin->name);
    });
}

void registerProjectLoadHandler(ProjectCallback callback)
{
    registerProjectHandler("registerProjectLoadHandler", "funcProjectLoad",
                           "Plugin::CommonPlugin::registerProjectLoadHandler", true, callback);
}

void registerProjectSaveHandler(ProjectCallback callback)
{
    registerProjectHandler("registerProjectSaveHandler", "funcProjectSave",
                           "Plugin::CommonPlugin::registerProjectSaveHandler", false, callback);
}

bool exportRunning()
{
    const auto* output = System::getInstance<OutputService>();
    if (!output) return false;
    if (output->saving.load()) return true;
    return Platform::Ui::isUiThread() && output->currentFile != nullptr;
}

bool callEditSectionOfHandle(EditCallback callback)
{
    return callbackBoundary(
        [&] {
            constexpr const char* place = "Plugin::CommonPluginService::call_edit_section";
            if (!callback || exportRunning()) return false;
            // A worker of ours is a render, a cache or the output: the edit
            // would wait for the renders, which wait for this thread.
            if (const Worker::WorkerThread* worker = Worker::WorkerThread::current()) {
                System::Log::warn(place, "refused on the worker thread [%s]", worker->name());
                return false;
            }
            // The project lock is not taken twice by the UI thread.
            if (Platform::Ui::isUiThread() && CommonEditSection::scopeOpen()) {
                System::Log::warn(place, "refused inside an edit section");
                return false;
            }
            return Event::sendEventCommand(Event::EventCommandType::EditSection,
                                           reinterpret_cast<Platform::Ui::LParam>(callback));
        },
        false);
}

// The project's data of the current data key; null without a project.
Edit::Project::PluginData* pluginData()
{
    Edit::EditService* edit = Edit::EditService::instance();
    return edit ? &edit->getProject().pluginData : nullptr;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void setWindowClientFactory(WindowClientFactory factory)
{
    factorySlot() = std::move(factory);
}

const WindowClientFactory& windowClientFactory()
{
    return factorySlot();
}

std::string encodeHexBlock(const void* data, int size)
{
    static constexpr char digits[] = "0123456789abcdef";
    if (size <= 0 || !data) return {};
    std::string text(static_cast<size_t>(size) * 2, '0');
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

bool decodeHexBlock(std::string_view text, void* data, int size)
{
    if (size < 0 || text.size() != static_cast<size_t>(size) * 2) return false;
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < static_cast<size_t>(size); ++i) {
        const int high = hexDigit(text[2 * i]);
        if (high < 0) return false;
        const int low = hexDigit(text[2 * i + 1]);
        bytes[i] = static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
    }
    return true;
}

std::wstring pluginBaseName(const std::wstring& path)
{
    const std::wstring expanded = System::FileName::expanded(path);
    const size_t slash = expanded.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    return name;
}

// ---------------------------------------------------------------------------
// CommonPlugin

CommonPlugin::CommonPlugin(const std::wstring& path, Event::EventService* events)
    : Event::EventInstance(events ? events : System::getInstance<Event::EventService>()),
      library(std::make_unique<PluginLibrary>(path, "Plugin::CommonPlugin::CommonPlugin"))
{
    library->setReleasePlace("Plugin::CommonPlugin::~CommonPlugin");
    const std::wstring expanded = System::FileName::expanded(path);
    name = pluginBaseName(expanded);
    const size_t slash = expanded.find_last_of(L"\\/");
    information = slash == std::wstring::npos ? expanded : expanded.substr(slash + 1);
}

CommonPlugin::~CommonPlugin()
{
    // The handlers call into the library: they go before it does.
    if (Event::EventService* events = get()) events->removeEventInstance(static_cast<Event::EventInstance*>(this));
    library.reset();
}

const char* CommonPlugin::getParamString(const char* key)
{
    return callbackBoundary(
        [&]() -> const char* {
            Edit::Project::PluginData* data = pluginData();
            if (!data || !key) return nullptr;
            const auto entry = data->find(currentDataKey);
            if (entry == data->end()) return nullptr;
            const auto value = entry->second.find(key);
            return value == entry->second.end() ? nullptr : value->second.c_str();
        },
        static_cast<const char*>(nullptr));
}

void CommonPlugin::setParamString(const char* key, const char* value)
{
    callbackBoundary([&] {
        Edit::Project::PluginData* data = pluginData();
        if (!data || !key) return;
        (*data)[currentDataKey][key] = value ? value : "";
    });
}

bool CommonPlugin::getParamBinary(const char* key, void* data, int size)
{
    return callbackBoundary(
        [&] {
            const char* text = getParamString(key);
            return text && data && decodeHexBlock(text, data, size);
        },
        false);
}

void CommonPlugin::setParamBinary(const char* key, const void* data, int size)
{
    callbackBoundary([&] {
        if (size > 4096 || size < 0 || (size > 0 && !data))
            throw System::makeMessageException("Plugin::CommonPlugin::setParamBinary", "invalid binary size");
        setParamString(key, encodeHexBlock(data, size).c_str());
    });
}

void CommonPlugin::clearParams()
{
    callbackBoundary([&] {
        if (Edit::Project::PluginData* data = pluginData()) data->erase(currentDataKey);
    });
}

// ---------------------------------------------------------------------------
// CommonPluginService

CommonPluginService* CommonPluginService::instance()
{
    return active;
}

CommonPluginService::CommonPluginService(Event::EventService* events)
    : events_(events ? events : System::getInstance<Event::EventService>())
{
    if (active)
        throw System::makeMessageException("Plugin::CommonPluginService::CommonPluginService", "already exists");
    active = this;
    hostTable = {setPluginInformation, registerInputPlugin,        registerOutputPlugin,      registerFilterPlugin,
                 registerScriptModule, registerImportMenu,         registerExportMenu,        registerWindowClient,
                 createEditHandle,     registerProjectLoadHandler, registerProjectSaveHandler};
    CommonEditSection::fillTable(editSection, editSectionInfo);
    projectFile = {CommonPlugin::getParamString, CommonPlugin::setParamString, CommonPlugin::getParamBinary,
                   CommonPlugin::setParamBinary, CommonPlugin::clearParams};
    if (events_) {
        // A fault of a handle's callback is shown; the editor goes on.
        events_->setCommandHandler(Event::EventCommandType::EditSection, [this](Platform::Ui::LParam payload) {
            try {
                callEditSection(L"edit section", reinterpret_cast<EditCallback>(payload));
            } catch (const std::exception& e) {
                System::ErrorDialog::showException(e.what());
            }
        });
    }
    try {
        if (auto* trust = System::getInstance<ModuleService>()) {
            const std::wstring folder = System::FileName::expanded(L"%Plugin%\\");
            for (const auto& file : System::File::findFiles(folder + L"*.tvx2", &folder))
                if (trust->checkTrustPlugin(file.path)) registerPlugin(file.path);
        }
    } catch (...) {
        // No service is left behind to answer the plug-ins' calls.
        release();
        throw;
    }
    closed_ = true;
}

CommonPluginService::~CommonPluginService()
{
    release();
}

void CommonPluginService::release()
{
    if (events_) events_->setCommandHandler(Event::EventCommandType::EditSection, {});
    windowClients.clear();
    windowClientRecords.clear();
    editHandles.clear();
    exportMenus.clear();
    importMenus.clear();
    plugins.clear();
    active = nullptr;
}

void CommonPluginService::registerPlugin(const std::wstring& path)
{
    try {
        auto plugin = std::make_shared<CommonPlugin>(path, events_);
        System::Log::infoW(servicePlace, L"register common plugin [%s]", path);
        plugins.push_back(plugin);
        currentPlugin = plugin.get();
        currentPath = path;
        using Entry = void (*)(HOST_APP_TABLE*);
        const auto proc = reinterpret_cast<Entry>(plugin->library->entryPoint("RegisterPlugin", servicePlace));
        guardedCall([&] { proc(&hostTable); }, "(void(*)(HOST_APP_TABLE*))proc", servicePlace, path);
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(System::String::fromAnsi(e.what()));
    }
    currentPlugin = nullptr;
    currentPath.clear();
}

void CommonPluginService::callEditSection(const std::wstring& name, EditCallback callback)
{
    CommonEditSection::run(*this, name, callback);
}

void CommonPluginService::importMenuCallback(size_t index)
{
    if (index >= importMenus.size())
        throw System::makeMessageException("Plugin::CommonPluginService::importMenuCallback", "not found import menu.");
    const MenuEntry entry = importMenus[index];
    // An entry registered without a function has nothing to run.
    if (entry.callback) callEditSection(wide(entry.name), entry.callback);
}

void CommonPluginService::exportMenuCallback(size_t index)
{
    if (index >= exportMenus.size())
        throw System::makeMessageException("Plugin::CommonPluginService::exportMenuCallback", "not found export menu.");
    const MenuEntry entry = exportMenus[index];
    // An entry registered without a function has nothing to run.
    if (entry.callback) callEditSection(wide(entry.name), entry.callback);
}

}  // namespace Plugin
