#pragma once
// The filter plug-ins: shared objects ("*.tvf2" in "%Plugin%") and tables
// common plug-ins hand over, each becoming one effect (FilterPluginEffect).
// Loaded at start-up on the UI thread; the list never changes afterwards.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/PluginLibrary.h"
#include "plugin/sdk/FilterPluginTable.h"

namespace Media {
class ResourceBuffer;
}

namespace Plugin {

class FilterPlugin {
public:
    // Loads the library and copies the table GetFilterPluginTable returns.
    explicit FilterPlugin(const std::wstring& path);
    // A table handed over by a common plug-in, without a library.
    explicit FilterPlugin(const FILTER_PLUGIN_TABLE* table);
    ~FilterPlugin();
    FilterPlugin(const FilterPlugin&) = delete;
    FilterPlugin& operator=(const FilterPlugin&) = delete;

    // Throws "invalid filter plugin flag" without the video and audio bits.
    void initializeFilterPlugin(const FILTER_PLUGIN_TABLE* table);

    std::wstring name;
    std::wstring information;
    // The table's menu category; empty when it gives none.
    std::wstring label;
    uint8_t kind = 3;   // 1 source, 3 filter
    uint8_t media = 0;  // 1 video, 2 audio, 3 both
    std::unique_ptr<PluginLibrary> library;
    FILTER_PLUGIN_TABLE table{};
    // The item records are the plug-in's, shared by every instance and by
    // both render workers: held from writing them through the call.
    std::mutex callLock;
    // The rows the plug-in's video calls set, on the GPU: kept for the next
    // call of the same size, so that a frame's upload makes no texture.
    std::unique_ptr<Media::ResourceBuffer> staging;
};

class FilterPluginService {
public:
    // Registers every trusted "%Plugin%\*.tvf2" (none without the module
    // service) and offers the plug-ins to the effect registry.
    FilterPluginService();
    ~FilterPluginService();
    FilterPluginService(const FilterPluginService&) = delete;
    FilterPluginService& operator=(const FilterPluginService&) = delete;

    // A failure is shown in an error box and nothing is appended.
    void registerPlugin(const std::wstring& path);
    void registerPlugin(const FILTER_PLUGIN_TABLE* table);

    std::vector<std::shared_ptr<FilterPlugin>> plugins;

private:
    void append(std::shared_ptr<FilterPlugin> plugin);
};

}  // namespace Plugin
