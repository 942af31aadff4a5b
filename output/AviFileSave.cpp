#include "output/AviFileSave.h"

#include "core/Log.h"
#include "media/PixelFormat.h"
#include "output/AviWriter.h"
#include "platform/os/Clock.h"
#include "plugin/ScratchBuffers.h"

namespace Plugin {

namespace {

AviFileSave::SettingDialogHook& settingDialogHook()
{
    static AviFileSave::SettingDialogHook hook;
    return hook;
}

}  // namespace

int32_t aviVideoFormat(const std::wstring& videoType)
{
    if (videoType == L"RGBA32bit") return Media::PixelFormat::B8G8R8A8_UNORM;
    if (videoType == L"YUY2") return Media::PixelFormat::YUY2;
    if (videoType == L"RGBA64bit(PA64)") return Media::PixelFormat::R16G16B16A16_UNORM;
    if (videoType == L"RGBA64bit(HF64)") return Media::PixelFormat::R16G16B16A16_FLOAT;
    return Media::PixelFormat::B8G8R8X8_UNORM;
}

int32_t aviWaveFormat(const std::wstring& audioType)
{
    return audioType == L"PCM(float)32bit" ? 3 : 1;
}

void AviFileSave::setSettingDialogHook(SettingDialogHook hook)
{
    settingDialogHook() = std::move(hook);
}

AviFileSave::AviFileSave()
{
    name = L"AVIファイル出力";
    fileFilter = std::wstring(L"AVI File (*.avi)") + L'\0' + L"*.avi" + L'\0' + L'\0';
    flags = FlagVideo | FlagAudio | FlagSetting;
}

std::shared_ptr<OutputFile> AviFileSave::createOutputFile()
{
    std::wstring path;
    if (!caches || !showSaveDialog(path, true, true)) return nullptr;
    return std::make_shared<AviFileSaveFile>(*this, *caches, path);
}

void AviFileSave::showSetting()
{
    const auto& hook = settingDialogHook();
    if (!hook) return;
    std::wstring video = videoType, audio = audioType;
    if (!hook(name, video, audio)) return;
    videoType = video;
    audioType = audio;
}

std::wstring AviFileSave::getSettingText()
{
    return L"Video: " + videoType + L" / Audio: " + audioType;
}

void AviFileSave::loadSetting(const std::string&)
{
    section_.setName(sectionName.c_str());
    binding_.reset();
    if (mainSettings) binding_ = std::make_unique<System::Config::SectionBinding>(section_, *mainSettings);
}

AviFileSaveFile::AviFileSaveFile(AviFileSave& plugin, OutputCaches& caches, std::wstring fileName)
    : OutputFile(caches, std::move(fileName), true), plugin(plugin)
{
    // The writer converts and writes one frame while the next ones render.
    setVideoBufferSize(4);
    setAudioBufferSize(4);
}

bool AviFileSaveFile::save()
{
    const int32_t videoFormat = aviVideoFormat(plugin.videoType);
    const int32_t waveFormat = aviWaveFormat(plugin.audioType);

    AviWriter::Format format;
    Media::ImageBuffer::getBitmapInfoHeader(format.video, videoFormat, static_cast<uint32_t>(width),
                                            static_cast<uint32_t>(height));
    format.rate = videoRate;
    format.scale = videoScale;
    format.audioRate = audioRate;
    format.waveFormatTag = static_cast<uint16_t>(waveFormat);
    format.bitsPerSample = waveFormat == 1 ? 16 : 32;
    format.channels = 2;
    format.reserveEntries = static_cast<uint32_t>(2 * lastFrame + 2);
    AviWriter writer(fileName, format);

    auto& scratch = ScratchBuffers::get();
    const uint32_t imageSize = format.video.biSizeImage;
    for (int32_t i = 0; i < frameCount && !abort; ++i) {
        progressFrame = static_cast<uint32_t>(i);
        progressTotal = static_cast<uint32_t>(frameCount);
        if (auto image = getVideoFrameForDib(startFrame + i, videoFormat, true)) {
            const uint8_t* rows = dibRows(*image, format.video.biBitCount);
            if (rows && image->width == static_cast<uint32_t>(width) &&
                image->height == static_cast<uint32_t>(height)) {
                // The read made the file's rows: nothing to convert.
                const int64_t before = Platform::Os::performanceCounter();
                writer.writeVideo(rows, imageSize);
                caches.costs.writing += Platform::Os::performanceCounter() - before;
            } else if (image->width == static_cast<uint32_t>(width) && image->height == static_cast<uint32_t>(height) &&
                       image->format == videoFormat) {
                std::lock_guard lock(scratch.conversionMutex);
                const int64_t before = Platform::Os::performanceCounter();
                scratch.conversionHeader = format.video;
                scratch.conversion.allocMemory((imageSize + 31) / 32 * 32);
                scratch.conversion.setSize(imageSize);
                image->convertTo(scratch.conversionHeader, scratch.conversion.data());
                const int64_t converted = Platform::Os::performanceCounter();
                caches.costs.conversion += converted - before;
                writer.writeVideo(scratch.conversion.data(), imageSize);
                caches.costs.writing += Platform::Os::performanceCounter() - converted;
            } else {
                System::Log::warn("Plugin::AviFileSaveFile::save", "frame %d has %ux%u in format %d; not written",
                                  startFrame + i, image->width, image->height, image->format);
            }
        }
        if (auto block = getAudioFrame(startFrame + i, waveFormat)) {
            const int64_t before = Platform::Os::performanceCounter();
            if (block->samples > 0)
                writer.writeAudio(block->data.data(), static_cast<uint32_t>(block->samples) * block->blockAlign,
                                  static_cast<uint32_t>(block->samples));
            caches.costs.writing += Platform::Os::performanceCounter() - before;
        }
        const int64_t before = Platform::Os::performanceCounter();
        writer.endFrame();
        caches.costs.writing += Platform::Os::performanceCounter() - before;
    }
    writer.finish();
    return true;
}

}  // namespace Plugin
