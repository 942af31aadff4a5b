#pragma once
// An input reader that lives in a plug-in's shared object ("*.tvi2"): the
// table it hands over is copied once, and every call into it runs through the
// guard and, unless the plug-in says it may be called concurrently, under the
// plug-in's own lock.
#include <memory>
#include <mutex>
#include <string>

#include "plugin/InputPlugin.h"
#include "plugin/PluginLibrary.h"
#include "plugin/sdk/InputPluginTable.h"

namespace Plugin {

class InputService;

class ExternalInputPlugin : public InputPlugin {
public:
    class ExternalInputFile : public InputFile {
    public:
        explicit ExternalInputFile(ExternalInputPlugin& plugin);
        ~ExternalInputFile() override;

        bool open(const std::wstring& path, int32_t track);
        std::shared_ptr<Media::ImageBuffer> readVideo(int32_t frame) override;
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int32_t block) override;
        int32_t timeToFrame(double time) override;

    private:
        ExternalInputPlugin& plugin_;
        const INPUT_PLUGIN_TABLE* table_;
        INPUT_HANDLE handle_ = nullptr;
    };

    // Loads the shared object and takes its table; throws the program's error.
    explicit ExternalInputPlugin(const std::wstring& path);
    // A table handed over by another plug-in, without a library of its own.
    explicit ExternalInputPlugin(const INPUT_PLUGIN_TABLE* table);
    ~ExternalInputPlugin() override;

    std::shared_ptr<InputFile> open(const std::wstring& path, int32_t track) override;
    void showSetting(void* ownerWindow) override;

    const INPUT_PLUGIN_TABLE& table() const { return table_; }

private:
    void initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table);
    // The plug-in's lock, or none when it may be called concurrently.
    std::unique_lock<std::mutex> lock();

    std::unique_ptr<PluginLibrary> library_;
    INPUT_PLUGIN_TABLE table_{};
    std::mutex mutex_;
};

// Registers every trusted "%Plugin%\*.tvi2" with the service (its plug-in
// loader); files the module service does not trust are never opened.
void registerExternalInputPlugins(InputService& service);

}  // namespace Plugin
