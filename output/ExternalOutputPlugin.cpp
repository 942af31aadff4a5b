#include "output/ExternalOutputPlugin.h"

#include <atomic>
#include <cstring>

#include "core/Failure.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/PixelFormat.h"
#include "output/OutputService.h"
#include "plugin/GuardedCall.h"
#include "plugin/ModuleService.h"
#include "plugin/PluginTable.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

namespace {

constexpr const char* constructPlace = "Plugin::ExternalOutputPlugin::ExternalOutputPlugin";
constexpr const char* initializePlace = "Plugin::ExternalOutputPlugin::initializeExternalOutputPlugin";

// The job the callbacks serve: only one export runs at a time.
std::atomic<ExternalOutputFile*> currentJob{nullptr};

// Format 0 asks for 24-bit DIB rows.
int32_t videoFormatOf(uint32_t code)
{
    return code == 0 ? Media::PixelFormat::B8G8R8X8_UNORM : PluginTable::pixelFormatOfFourcc(code);
}

void* getVideoCallback(int32_t frame, uint32_t format)
{
    return callbackBoundary(
        [&]() -> void* {
            ExternalOutputFile* job = currentJob.load();
            return job ? job->getVideo(frame, format) : nullptr;
        },
        static_cast<void*>(nullptr));
}

void* getAudioCallback(int32_t start, int32_t length, int32_t* read, uint32_t format)
{
    return callbackBoundary(
        [&]() -> void* {
            ExternalOutputFile* job = currentJob.load();
            if (!job) {
                if (read) *read = 0;
                return nullptr;
            }
            return job->getAudio(start, length, read, format);
        },
        static_cast<void*>(nullptr));
}

bool isAbortCallback()
{
    ExternalOutputFile* job = currentJob.load();
    return job && job->abort.load();
}

void restTimeCallback(int32_t now, int32_t total)
{
    if (ExternalOutputFile* job = currentJob.load()) {
        job->progressFrame = static_cast<uint32_t>(now < 0 ? 0 : now);
        job->progressTotal = static_cast<uint32_t>(total < 0 ? 0 : total);
    }
}

void setBufferSizeCallback(int32_t video, int32_t audio)
{
    callbackBoundary([&] {
        if (ExternalOutputFile* job = currentJob.load()) {
            job->setVideoBufferSize(video < 1 ? 1 : video);
            job->setAudioBufferSize(audio < 1 ? 1 : audio);
        }
    });
}

}  // namespace

ExternalOutputPlugin::ExternalOutputPlugin(const std::wstring& path)
{
    library_ = std::make_unique<PluginLibrary>(path, constructPlace);
    library_->setReleasePlace("Plugin::ExternalOutputPlugin::~ExternalOutputPlugin");
    auto get =
        reinterpret_cast<OUTPUT_PLUGIN_TABLE* (*)()>(library_->entryPoint("GetOutputPluginTable", constructPlace));
    const OUTPUT_PLUGIN_TABLE* table =
        guardedCall([&] { return get(); }, "(OUTPUT_PLUGIN_TABLE * (*)())proc", constructPlace, path);
    initializeExternalOutputPlugin(table);
}

ExternalOutputPlugin::ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table)
{
    initializeExternalOutputPlugin(table);
}

ExternalOutputPlugin::~ExternalOutputPlugin() = default;

void ExternalOutputPlugin::initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table)
{
    const std::wstring label = library_ ? library_->path() : std::wstring(L"output plugin table");
    PluginTable::Texts texts = PluginTable::copy(table_, table, initializePlace, label);
    name = std::move(texts.name);
    fileFilter = std::move(texts.fileFilter);
    information = std::move(texts.information);
    flags = (table_.flag & FlagVideo) + (table_.flag & FlagAudio) + (table_.func_config ? FlagSetting : 0);
}

std::shared_ptr<OutputFile> ExternalOutputPlugin::createOutputFile()
{
    std::wstring path;
    if (!caches || !showSaveDialog(path, true, true)) return nullptr;
    return std::make_shared<ExternalOutputFile>(*this, *caches, path);
}

void ExternalOutputPlugin::showSetting()
{
    if (!table_.func_config) return OutputPlugin::showSetting();
    HINSTANCE instance = module();
    guardedCall([&] { table_.func_config(nullptr, instance); }, "table.func_config",
                "Plugin::ExternalOutputPlugin::showSetting", information);
}

std::wstring ExternalOutputPlugin::getSettingText()
{
    if (!table_.func_get_config_text) return {};
    return guardedCall([&] { return PluginTable::text(table_.func_get_config_text()); }, "table.func_get_config_text",
                       "Plugin::ExternalOutputPlugin::getSettingText", information);
}

ExternalOutputFile::ExternalOutputFile(ExternalOutputPlugin& plugin, OutputCaches& caches, std::wstring fileName)
    : OutputFile(caches, std::move(fileName), true), plugin_(plugin), table_(&plugin.table())
{
}

ExternalOutputFile::~ExternalOutputFile()
{
    ExternalOutputFile* self = this;
    currentJob.compare_exchange_strong(self, nullptr);
}

bool ExternalOutputFile::save()
{
    currentJob = this;
    setVideoBufferSize(4);
    setAudioBufferSize(4);
    const std::u16string path = System::String::toUtf16(fileName);
    OUTPUT_INFO info{};
    info.flag = OUTPUT_PLUGIN_FLAG_VIDEO | OUTPUT_PLUGIN_FLAG_AUDIO;
    info.w = width;
    info.h = height;
    info.rate = videoRate;
    info.scale = videoScale;
    info.n = frameCount;
    info.audio_rate = audioRate;
    info.audio_ch = 2;
    info.audio_n = static_cast<int32_t>(sampleCount);
    info.savefile = path.c_str();
    info.func_get_video = getVideoCallback;
    info.func_get_audio = getAudioCallback;
    info.func_is_abort = isAbortCallback;
    info.func_rest_time_disp = restTimeCallback;
    info.func_set_buffer_size = setBufferSizeCallback;
    if (!table_->func_output) return false;
    struct Clear {
        ExternalOutputFile* job;
        ~Clear()
        {
            ExternalOutputFile* self = job;
            currentJob.compare_exchange_strong(self, nullptr);
        }
    } clear{this};
    return guardedCall([&] { return (table_->func_output(&info) & 1) != 0; }, "table.func_output",
                       "Plugin::ExternalOutputFile::save", plugin_.information);
}

void* ExternalOutputFile::getVideo(int32_t frame, uint32_t format)
{
    const char* place = "Plugin::ExternalOutputFile::getVideo";
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard lock(scratch.conversionMutex);
    BITMAPINFOHEADER& header = scratch.conversionHeader;
    try {
        const int32_t dxgi = videoFormatOf(format);
        if (dxgi == 0) throw System::makeMessageException(place, "invalid video format.");
        Media::ImageBuffer::getBitmapInfoHeader(header, dxgi, static_cast<uint32_t>(width),
                                                static_cast<uint32_t>(height));
        scratch.conversion.allocMemory((header.biSizeImage + 31) / 32 * 32);
        scratch.conversion.setSize(header.biSizeImage);
        auto image = getVideoFrame(startFrame + frame, dxgi, true);
        if (!image) throw System::makeMessageException(place, "getVideo() failed.");
        image->convertTo(header, scratch.conversion.data());
    } catch (const std::exception&) {
        // Already logged; the plug-in gets a black frame, never an exception.
        if (scratch.conversion.data()) std::memset(scratch.conversion.data(), 0, scratch.conversion.size());
    }
    return scratch.conversion.data();
}

void* ExternalOutputFile::getAudio(int32_t start, int32_t length, int32_t* read, uint32_t format)
{
    const char* place = "Plugin::ExternalOutputFile::getAudio";
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard lock(scratch.outputAudioMutex);
    Media::RawAudioBuffer& buffer = scratch.outputAudio;
    try {
        if (format != 1 && format != 3) throw System::makeMessageException(place, "invalid audio format.");
        if (length < 0) length = 0;
        readAudio(buffer, startSample + start, static_cast<uint32_t>(length), static_cast<int32_t>(format));
        if (read) *read = buffer.samples;
    } catch (const std::exception&) {
        buffer.samples = 0;
        buffer.data.setSize(0);
        if (read) *read = 0;
    }
    return buffer.data.data();
}

void registerExternalOutputPlugins(OutputService& service)
{
    auto* modules = System::getInstance<ModuleService>();
    if (!modules) return;
    for (const auto& entry : System::File::findFiles(System::FileName::expanded(L"%Plugin%\\*.tvo2"))) {
        const std::wstring path = System::FileName::expanded(L"%Plugin%\\" + entry.path);
        if (!modules->checkTrustPlugin(path)) continue;
        const std::string typeName = System::String::wideToUtf8(path);
        service.registerPlugin(typeName.c_str(), [path] { return std::make_shared<ExternalOutputPlugin>(path); });
    }
}

}  // namespace Plugin
