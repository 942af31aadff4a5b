#pragma once
// An output plug-in in its own shared object ("*.tvo2"): the plug-in writes
// the file and pulls frames and sound through the callbacks of OUTPUT_INFO,
// which serve the one export running at a time.
#include <memory>
#include <string>

#include "output/OutputFile.h"
#include "output/OutputPlugin.h"
#include "plugin/PluginLibrary.h"
#include "plugin/sdk/OutputPluginTable.h"

namespace Plugin {

class OutputService;

class ExternalOutputPlugin : public OutputPlugin {
public:
    // Loads the shared object and takes its table; throws the program's error.
    explicit ExternalOutputPlugin(const std::wstring& path);
    // A table handed over by another plug-in, without a library of its own.
    explicit ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table);
    ~ExternalOutputPlugin() override;

    std::shared_ptr<OutputFile> createOutputFile() override;
    void showSetting() override;
    std::wstring getSettingText() override;

    HINSTANCE module() const { return library_ ? library_->module() : nullptr; }
    const OUTPUT_PLUGIN_TABLE& table() const { return table_; }

private:
    void initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table);

    std::unique_ptr<PluginLibrary> library_;
    OUTPUT_PLUGIN_TABLE table_{};
};

class ExternalOutputFile : public OutputFile {
public:
    ExternalOutputFile(ExternalOutputPlugin& plugin, OutputCaches& caches, std::wstring fileName);
    ~ExternalOutputFile() override;

    bool save() override;

    // The callbacks' work, on the thread that calls them.
    void* getVideo(int32_t frame, uint32_t format);
    void* getAudio(int32_t start, int32_t length, int32_t* read, uint32_t format);

private:
    ExternalOutputPlugin& plugin_;
    const OUTPUT_PLUGIN_TABLE* table_;
};

// Registers every trusted "%Plugin%\*.tvo2" with the service.
void registerExternalOutputPlugins(OutputService& service);

}  // namespace Plugin
