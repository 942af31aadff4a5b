#include "output/ImageFileSave.h"

#include <cmath>

#include "core/FileName.h"
#include "core/Format.h"
#include "edit/Scene.h"
#include "media/ImageService.h"
#include "media/PixelFormat.h"
#include "output/OutputBox.h"
#include "platform/os/Files.h"
#include "platform/ui/MessageBox.h"

namespace Plugin {

namespace {

ImageSettingHooks& settingHooks()
{
    static ImageSettingHooks hooks;
    return hooks;
}

std::wstring filter(const wchar_t* description, const wchar_t* pattern)
{
    return std::wstring(description) + L'\0' + pattern + L'\0' + L'\0';
}

void bind(System::Config::Section& section, const std::string& name, System::IniFile* file,
          std::unique_ptr<System::Config::SectionBinding>& binding)
{
    section.setName(name.c_str());
    binding.reset();
    if (file) binding = std::make_unique<System::Config::SectionBinding>(section, *file);
}

int32_t pngFormat(int32_t transparent)
{
    return transparent ? Media::PixelFormat::B8G8R8A8_UNORM : Media::PixelFormat::B8G8R8X8_UNORM;
}

void writeJpegFile(const std::wstring& path, const Media::ImageBuffer& image, int32_t quality)
{
    image.saveJpegFile(System::FileName::expanded(path), quality);
}

int32_t cursorFrame(const OutputFile& job)
{
    return job.scene ? job.scene->cursorFrame : 0;
}

}  // namespace

void setImageSettingHooks(ImageSettingHooks hooks)
{
    settingHooks() = std::move(hooks);
}

void writePngFile(const std::wstring& path, const Media::ImageBuffer& image)
{
    using Service = Media::ImageService;
    const auto pixel = image.format == Media::PixelFormat::B8G8R8A8_UNORM ? Service::PixelFormat::PBGRA32
                                                                          : Service::PixelFormat::BGR32;
    Service::get("Plugin::PngFileSaveFile::save")
        .saveToFile(System::FileName::expanded(path), image.data.data(), image.width, image.height, image.pitch, pixel,
                    Service::ContainerFormat::Png, nullptr, nullptr);
}

// PNG

PngFileSave::PngFileSave()
{
    name = L"PNGファイル出力";
    fileFilter = filter(L"PNG File (*.png)", L"*.png");
    flags = FlagVideo | FlagSetting | FlagSingleImage;
}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile()
{
    std::wstring path;
    if (!caches || !showSaveDialog(path, true, true)) return nullptr;
    return std::make_shared<PngFileSaveFile>(*this, *caches, path);
}

void PngFileSave::showSetting()
{
    int32_t choice = transparent ? 1 : 0;
    if (settingHooks().pngMenu && settingHooks().pngMenu(choice)) transparent = choice ? 1 : 0;
}

std::wstring PngFileSave::getSettingText()
{
    return translateMenuText(transparent ? L"PNGファイル(透過付き)" : L"PNGファイル(透過無し)");
}

void PngFileSave::loadSetting(const std::string& section)
{
    bind(section_, section, mainSettings, binding_);
}

PngFileSaveFile::PngFileSaveFile(PngFileSave& plugin, OutputCaches& caches, std::wstring fileName)
    : OutputFile(caches, std::move(fileName), false), plugin(plugin)
{
}

bool PngFileSaveFile::save()
{
    auto image = getVideoFrame(cursorFrame(*this), pngFormat(plugin.transparent), false);
    if (!image) return false;
    writePngFile(fileName, *image);
    return true;
}

// JPEG

JpgFileSave::JpgFileSave()
{
    name = L"JPEGファイル出力";
    fileFilter = filter(L"JPEG File (*.jpg;*.jpeg)", L"*.jpg;*.jpeg");
    flags = FlagVideo | FlagSetting | FlagSingleImage;
}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile()
{
    std::wstring path;
    if (!caches || !showSaveDialog(path, true, true)) return nullptr;
    return std::make_shared<JpgFileSaveFile>(*this, *caches, path);
}

void JpgFileSave::showSetting()
{
    int32_t value = quality;
    if (settingHooks().jpegQuality && settingHooks().jpegQuality(value)) quality = value;
}

std::wstring JpgFileSave::getSettingText()
{
    return translateDialog(L"JPEG品質") + L":" + std::to_wstring(quality);
}

void JpgFileSave::loadSetting(const std::string& section)
{
    bind(section_, section, mainSettings, binding_);
}

JpgFileSaveFile::JpgFileSaveFile(JpgFileSave& plugin, OutputCaches& caches, std::wstring fileName)
    : OutputFile(caches, std::move(fileName), false), plugin(plugin)
{
}

bool JpgFileSaveFile::save()
{
    auto image = getVideoFrame(cursorFrame(*this), Media::PixelFormat::B8G8R8X8_UNORM, false);
    if (!image) return false;
    writeJpegFile(fileName, *image, plugin.quality);
    return true;
}

// Numbered sequence

SequentialFileSave::SequentialFileSave()
{
    name = L"連番ファイル出力";
    fileFilter = filter(L"Imaeg File (*.png;*.jpg)", L"*.png;*.jpg");
    flags = FlagVideo | FlagSetting;
}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile()
{
    if (!caches) return nullptr;
    for (;;) {
        std::wstring path;
        if (!showSaveDialog(path, false, false)) return nullptr;
        auto job = std::make_shared<SequentialFileSaveFile>(*this, *caches, path);
        if (job->prepare()) return job;
    }
}

void SequentialFileSave::showSetting()
{
    int32_t t = transparent ? 1 : 0, q = quality;
    if (!settingHooks().sequence || !settingHooks().sequence(t, q)) return;
    transparent = t;
    quality = q;
}

std::wstring SequentialFileSave::getSettingText()
{
    return translateDialog(L"PNG透明色") + (transparent ? translateDialog(L"あり") : translateDialog(L"なし")) +
           L" / " + translateDialog(L"JPEG品質") + L":" + std::to_wstring(quality);
}

void SequentialFileSave::loadSetting(const std::string& section)
{
    bind(section_, section, mainSettings, binding_);
}

SequentialFileSaveFile::SequentialFileSaveFile(SequentialFileSave& plugin, OutputCaches& caches, std::wstring fileName)
    : OutputFile(caches, std::move(fileName), true), plugin(plugin)
{
    // The next frames render while one is encoded.
    setVideoBufferSize(4);
}

bool SequentialFileSaveFile::prepare()
{
    const std::wstring kind = System::FileName::getExtension(fileName);
    if (kind == L"png") {
        imageKind = 1;
    } else if (kind == L"jpg") {
        imageKind = 2;
    } else {
        showOutputBox(L"対応していないファイル拡張子です", Platform::Ui::MbOk | Platform::Ui::MbIconWarning);
        return false;
    }
    const int32_t digits = static_cast<int32_t>(std::log10(static_cast<double>(std::max(frameCount, 1)))) + 1;
    numberFormat = L"%0" + std::to_wstring(digits) + L"d.";
    const std::wstring path = System::FileName::expanded(fileName);
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    const bool hasDot = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    pathPrefix = hasDot ? path.substr(0, dot) : path;
    extension = hasDot ? path.substr(dot + 1) : std::wstring();
    for (int32_t i = 0; i < frameCount; ++i) {
        if (!Platform::Os::fileExists(System::FileName::toNative(getFileName(i)))) continue;
        return showOutputBox(L"同名のファイルが存在しています\n上書きしますか？",
                             Platform::Ui::MbOkCancel | Platform::Ui::MbIconWarning) == Platform::Ui::IdOk;
    }
    return true;
}

std::wstring SequentialFileSaveFile::getFileName(int32_t i) const
{
    return pathPrefix + System::String::formatWide(numberFormat.c_str(), i) + extension;
}

bool SequentialFileSaveFile::save()
{
    for (int32_t i = 0; i < frameCount && !abort; ++i) {
        progressFrame = static_cast<uint32_t>(i);
        progressTotal = static_cast<uint32_t>(frameCount);
        currentPath = getFileName(i);
        const int32_t format = imageKind == 1 ? pngFormat(plugin.transparent) : Media::PixelFormat::B8G8R8X8_UNORM;
        auto image = getVideoFrame(startFrame + i, format, false);
        if (!image) return false;
        if (imageKind == 1)
            writePngFile(currentPath, *image);
        else
            writeJpegFile(currentPath, *image, plugin.quality);
    }
    return true;
}

}  // namespace Plugin
