#include "plugin/common/FilterPluginService.h"

#include <cstring>

#include "core/ErrorDialog.h"
#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "effect/RegistryHooks.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "plugin/GuardedCall.h"
#include "plugin/ModuleService.h"
#include "plugin/common/FilterPluginEffect.h"

namespace Plugin {

namespace {

constexpr const char* constructorPlace = "Plugin::FilterPlugin::FilterPlugin";
constexpr const char* initializePlace = "Plugin::FilterPlugin::initializeFilterPlugin";

std::wstring wide(const char16_t* text)
{
    return text ? System::String::fromUtf16(text) : std::wstring();
}

}  // namespace

FilterPlugin::FilterPlugin(const std::wstring& path) : library(std::make_unique<PluginLibrary>(path, constructorPlace))
{
    library->setReleasePlace("Plugin::FilterPlugin::~FilterPlugin");
    using Entry = FILTER_PLUGIN_TABLE* (*)();
    const auto entry = reinterpret_cast<Entry>(library->entryPoint("GetFilterPluginTable", constructorPlace));
    const FILTER_PLUGIN_TABLE* table =
        guardedCall([&] { return entry(); }, "(FILTER_PLUGIN_TABLE* (*)())proc", constructorPlace, path);
    initializeFilterPlugin(table);
}

FilterPlugin::FilterPlugin(const FILTER_PLUGIN_TABLE* table)
{
    initializeFilterPlugin(table);
}

FilterPlugin::~FilterPlugin()
{
    if (!staging) return;
    Platform::Gpu::GpuLock lock;
    staging.reset();
}

void FilterPlugin::initializeFilterPlugin(const FILTER_PLUGIN_TABLE* source)
{
    if (!source) throw System::makeMessageException(initializePlace, "no filter plugin table");
    // A table or text pointer that faults is reported like a fault inside
    // the plug-in; the name is not readable before the copy.
    guardedCall(
        [&] {
            std::memcpy(&table, source, sizeof(table));
            name = wide(table.name);
            information = wide(table.information);
            label = wide(table.label);
        },
        "memcpy", initializePlace);
    kind = (table.flag & FILTER_PLUGIN_FLAG_INPUT) ? 1 : 3;
    media = static_cast<uint8_t>(table.flag & (FILTER_PLUGIN_FLAG_VIDEO | FILTER_PLUGIN_FLAG_AUDIO));
    if (media == 0) throw System::makeMessageException(initializePlace, "invalid filter plugin flag");
}

FilterPluginService::FilterPluginService()
{
    if (auto* trust = System::getInstance<ModuleService>()) {
        const std::wstring folder = System::FileName::expanded(L"%Plugin%\\");
        for (const auto& file : System::File::findFiles(folder + L"*.tvf2", &folder))
            if (trust->checkTrustPlugin(file.path)) registerPlugin(file.path);
    }
    Effect::RegistryHooks::setFilterPluginProvider([this] {
        std::vector<Effect::FilterPluginEntry> entries;
        for (const auto& plugin : plugins) {
            FilterPlugin* p = plugin.get();
            entries.push_back({[p] { return std::make_shared<FilterPluginEffect>(*p); }, p->label});
        }
        return entries;
    });
}

FilterPluginService::~FilterPluginService()
{
    Effect::RegistryHooks::setFilterPluginProvider({});
}

void FilterPluginService::append(std::shared_ptr<FilterPlugin> plugin)
{
    System::Log::infoW("Plugin::FilterPluginService::registerPlugin", L"register filter plugin [%s]", plugin->name);
    plugins.push_back(std::move(plugin));
}

void FilterPluginService::registerPlugin(const std::wstring& path)
{
    try {
        append(std::make_shared<FilterPlugin>(path));
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(
            System::String::formatWide(L"Failed to register filter plugin.\n\n%s", System::String::fromAnsi(e.what())));
    }
}

void FilterPluginService::registerPlugin(const FILTER_PLUGIN_TABLE* table)
{
    try {
        append(std::make_shared<FilterPlugin>(table));
    } catch (const std::exception& e) {
        System::ErrorDialog::showError(
            System::String::formatWide(L"Failed to register filter plugin.\n\n%s", System::String::fromAnsi(e.what())));
    }
}

}  // namespace Plugin
