#include "plugin/ExternalInputPlugin.h"

#include <cstring>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/PixelFormat.h"
#include "plugin/GuardedCall.h"
#include "plugin/InputService.h"
#include "plugin/ModuleService.h"
#include "plugin/PluginTable.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

namespace {

constexpr const char* constructPlace = "Plugin::ExternalInputPlugin::ExternalInputPlugin";
constexpr const char* initializePlace = "Plugin::ExternalInputPlugin::initializeExternalInputPlugin";
constexpr const char* openPlace = "Plugin::ExternalInputPlugin::ExternalInputFile::open";

int32_t kindFlags(const INPUT_PLUGIN_TABLE& table)
{
    int32_t flags = 0;
    if (table.flag & INPUT_PLUGIN_FLAG_VIDEO) flags |= InputPlugin::ReadsVideo;
    if (table.flag & INPUT_PLUGIN_FLAG_AUDIO) flags |= InputPlugin::ReadsAudio;
    if (table.func_config) flags |= InputPlugin::HasSetting;
    return flags;
}

int32_t pixelFormatOf(const BITMAPINFOHEADER& format)
{
    if (format.biCompression != BI_RGB) return PluginTable::pixelFormatOfFourcc(format.biCompression);
    return format.biBitCount == 24   ? Media::PixelFormat::B8G8R8X8_UNORM
           : format.biBitCount == 32 ? Media::PixelFormat::B8G8R8A8_UNORM
                                     : 0;
}

}  // namespace

ExternalInputPlugin::ExternalInputPlugin(const std::wstring& path) : InputPlugin(L"", L"", L"", 0)
{
    library_ = std::make_unique<PluginLibrary>(path, constructPlace);
    library_->setReleasePlace("Plugin::ExternalInputPlugin::~ExternalInputPlugin");
    auto get = reinterpret_cast<INPUT_PLUGIN_TABLE* (*)()>(library_->entryPoint("GetInputPluginTable", constructPlace));
    const INPUT_PLUGIN_TABLE* table =
        guardedCall([&] { return get(); }, "(INPUT_PLUGIN_TABLE*(*)())proc", constructPlace, path);
    initializeExternalInputPlugin(table);
}

ExternalInputPlugin::ExternalInputPlugin(const INPUT_PLUGIN_TABLE* table) : InputPlugin(L"", L"", L"", 0)
{
    initializeExternalInputPlugin(table);
}

ExternalInputPlugin::~ExternalInputPlugin() = default;

void ExternalInputPlugin::initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table)
{
    const std::wstring label = library_ ? library_->path() : std::wstring(L"input plugin table");
    PluginTable::Texts texts = PluginTable::copy(table_, table, initializePlace, label);
    name = std::move(texts.name);
    fileFilter = std::move(texts.fileFilter);
    information = std::move(texts.information);
    flags = kindFlags(table_);
    System::Log::verboseW(initializePlace, L"[%s] INPUT_PLUGIN_TABLE.flag=%d video=%d audio=%d", name, table_.flag,
                          (table_.flag & 1) ? 1 : 0, (table_.flag & 2) ? 1 : 0);
}

std::unique_lock<std::mutex> ExternalInputPlugin::lock()
{
    if (table_.flag & INPUT_PLUGIN_FLAG_CONCURRENT) return {};
    return std::unique_lock(mutex_);
}

std::shared_ptr<InputFile> ExternalInputPlugin::open(const std::wstring& path, int32_t track)
{
    if (!table_.func_open) return nullptr;
    auto file = std::make_shared<ExternalInputFile>(*this);
    if (!file->open(path, track)) return nullptr;
    return file;
}

void ExternalInputPlugin::showSetting(void* ownerWindow)
{
    if (!table_.func_config) return;
    auto held = lock();
    HINSTANCE module = library_ ? library_->module() : nullptr;
    guardedCall([&] { table_.func_config(static_cast<HWND>(ownerWindow), module); }, "table.func_config",
                "Plugin::ExternalInputPlugin::showSetting", information);
}

ExternalInputPlugin::ExternalInputFile::ExternalInputFile(ExternalInputPlugin& plugin)
    : plugin_(plugin), table_(&plugin.table_)
{
}

ExternalInputPlugin::ExternalInputFile::~ExternalInputFile()
{
    if (!handle_ || !table_->func_close) return;
    try {
        auto held = plugin_.lock();
        guardedCall([&] { table_->func_close(handle_); }, "table.func_close",
                    "Plugin::ExternalInputPlugin::ExternalInputFile::~ExternalInputFile", plugin_.information);
    } catch (const std::exception&) {
        // Logged when built; a destructor goes on.
    }
}

bool ExternalInputPlugin::ExternalInputFile::open(const std::wstring& path, int32_t track)
{
    auto held = plugin_.lock();
    const std::wstring& who = plugin_.information;
    const std::u16string file = System::String::toUtf16(path);
    handle_ = guardedCall([&] { return table_->func_open(file.c_str()); }, "table.func_open", openPlace, who);
    if (!handle_) return false;
    int32_t tracks[2] = {0, 0};
    if ((table_->flag & INPUT_PLUGIN_FLAG_MULTI_TRACK) && table_->func_set_track) {
        flags |= MultiTrack;
        for (int32_t kind = 0; kind < 2; ++kind) {
            tracks[kind] = guardedCall([&] { return table_->func_set_track(handle_, kind, -1); },
                                       "table.func_set_track", openPlace, who);
            if (tracks[kind] == 0) continue;
            const uint32_t last = static_cast<uint32_t>(tracks[kind]) - 1;
            const int32_t index = static_cast<int32_t>(std::min(last, static_cast<uint32_t>(track)));
            const int32_t chosen = guardedCall([&] { return table_->func_set_track(handle_, kind, index); },
                                               "table.func_set_track", openPlace, who);
            if (chosen != index) return false;
        }
        videoTrackCount = tracks[0];
        audioTrackCount = tracks[1];
    }
    INPUT_INFO info{};
    if (!table_->func_info_get) return false;
    const bool ok = guardedCall([&] { return (table_->func_info_get(handle_, &info) & 1) != 0; }, "table.func_info_get",
                                openPlace, who);
    if (!ok) return false;
    // The formats are read under the guard: they are the plug-in's memory.
    bool accepted = true;
    guardedCall(
        [&] {
            if (info.flag & INPUT_INFO_FLAG_VIDEO) {
                if (!info.format) {
                    accepted = false;
                    return;
                }
                flags |= HasVideo;
                frameCount = info.n;
                rate = static_cast<uint32_t>(info.rate);
                scale = static_cast<uint32_t>(info.scale);
                width = info.format->biWidth;
                height = info.format->biHeight;
                pixelFormat = pixelFormatOf(*info.format);
                if (pixelFormat == 0 || width <= 0 || height <= 0) accepted = false;
            }
            if (accepted && (info.flag & INPUT_INFO_FLAG_AUDIO)) {
                if (!info.audio_format) {
                    accepted = false;
                    return;
                }
                flags |= HasAudio;
                audioSampleCount = info.audio_n;
                sampleFormat = info.audio_format->wFormatTag;
                samplingRate = static_cast<int32_t>(info.audio_format->nSamplesPerSec);
                bitsPerSample = info.audio_format->wBitsPerSample;
                channels = info.audio_format->nChannels;
                if (sampleFormat != WAVE_FORMAT_PCM && sampleFormat != WAVE_FORMAT_IEEE_FLOAT) accepted = false;
            }
        },
        "table.func_info_get", openPlace, who);
    if (!accepted) return false;
    if (info.flag & INPUT_INFO_FLAG_TIME_TO_FRAME) flags |= OwnTimeToFrame;
    const bool multi = (flags & MultiTrack) != 0;
    System::Log::verboseW(openPlace, L"[%s] INPUT_INFO.flag=%d video=%d audio=%d multitrack=%d time2frame=%d",
                          plugin_.name, info.flag, hasVideo() ? (multi ? tracks[0] : 1) : 0,
                          hasAudio() ? (multi ? tracks[1] : 1) : 0, multi ? 1 : 0,
                          (info.flag & INPUT_INFO_FLAG_TIME_TO_FRAME) ? 1 : 0);
    return true;
}

std::shared_ptr<Media::ImageBuffer> ExternalInputPlugin::ExternalInputFile::readVideo(int32_t frame)
{
    if (!hasVideo() || !table_->func_read_video) return nullptr;
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard scratchLock(scratch.videoReadMutex);
    BITMAPINFOHEADER& header = scratch.videoReadHeader;
    Media::ImageBuffer::getBitmapInfoHeader(header, pixelFormat, static_cast<uint32_t>(width),
                                            static_cast<uint32_t>(height));
    scratch.videoRead.allocMemory((header.biSizeImage + 31) / 32 * 32);
    scratch.videoRead.setSize(header.biSizeImage);
    // A read that writes less than a frame gives black, never the bytes of
    // another file's picture left in the shared buffer.
    std::memset(scratch.videoRead.data(), 0, header.biSizeImage);
    {
        auto held = plugin_.lock();
        void* buffer = scratch.videoRead.data();
        guardedCall([&] { return table_->func_read_video(handle_, frame, buffer); }, "table.func_read_video",
                    "Plugin::ExternalInputPlugin::ExternalInputFile::readVideo", plugin_.information);
    }
    auto image = Media::ImageBuffer::create(pixelFormat, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    image->convertFrom(header, scratch.videoRead.data());
    return image;
}

std::shared_ptr<Media::AudioBlockBuffer> ExternalInputPlugin::ExternalInputFile::readAudio(int32_t block)
{
    if (!hasAudio() || !table_->func_read_audio) return nullptr;
    ScratchBuffers& scratch = ScratchBuffers::get();
    std::lock_guard scratchLock(scratch.audioReadMutex);
    Media::SourceAudioBuffer& out = scratch.audioRead;
    out.format = sampleFormat;
    out.samplingRate = samplingRate;
    out.bitsPerSample = bitsPerSample;
    out.channels = channels;
    const uint32_t bytes = static_cast<uint32_t>(channels) * (static_cast<uint32_t>(bitsPerSample) / 8) *
                           static_cast<uint32_t>(samplingRate);
    out.data.allocMemory((bytes + 31) / 32 * 32);
    out.data.setSize(bytes);
    std::memset(out.data.data(), 0, bytes);
    {
        auto held = plugin_.lock();
        void* buffer = out.data.data();
        const int32_t start = static_cast<int32_t>(static_cast<int64_t>(block) * samplingRate);
        guardedCall([&] { return table_->func_read_audio(handle_, start, samplingRate, buffer); },
                    "table.func_read_audio", "Plugin::ExternalInputPlugin::ExternalInputFile::readAudio",
                    plugin_.information);
    }
    return std::make_shared<Media::AudioBlockBuffer>(out);
}

int32_t ExternalInputPlugin::ExternalInputFile::timeToFrame(double time)
{
    if (!(flags & OwnTimeToFrame) || !table_->func_time_to_frame) return InputFile::timeToFrame(time);
    auto held = plugin_.lock();
    return guardedCall([&] { return table_->func_time_to_frame(handle_, time); }, "table.func_time_to_frame",
                       "Plugin::ExternalInputPlugin::ExternalInputFile::timeToFrame", plugin_.information);
}

void registerExternalInputPlugins(InputService& service)
{
    auto* modules = System::getInstance<ModuleService>();
    if (!modules) return;
    for (const auto& entry : System::File::findFiles(System::FileName::expanded(L"%Plugin%\\*.tvi2"))) {
        const std::wstring path = System::FileName::expanded(L"%Plugin%\\" + entry.path);
        if (!modules->checkTrustPlugin(path)) continue;
        const std::string className = System::String::toAnsi(path);
        service.registerReader(className.c_str(), [path] { return std::make_shared<ExternalInputPlugin>(path); });
    }
}

}  // namespace Plugin
