#include "plugin/InputPlugin.h"

#include <cmath>

#include "core/Config.h"
#include "core/Failure.h"
#include "core/FileName.h"
#include "core/StringConvert.h"
#include "core/StringUtil.h"

namespace Plugin {

InputFile::~InputFile() = default;

std::shared_ptr<Media::ImageBuffer> InputFile::readVideo(int32_t)
{
    throw System::makeMessageException("Plugin::InputFile::readVideo", "not implement.");
}

std::shared_ptr<Media::AudioBlockBuffer> InputFile::readAudio(int32_t)
{
    throw System::makeMessageException("Plugin::InputFile::readAudio", "not implement.");
}

int32_t InputFile::timeToFrame(double time)
{
    if (frameCount <= 0 || scale == 0) return 0;
    const double frame = time * static_cast<double>(rate) / static_cast<double>(scale);
    // Clamped before rounding: a NaN or a time past the int range must not
    // reach lround.
    if (!(frame > 0.0)) return 0;
    if (frame >= static_cast<double>(frameCount - 1)) return frameCount - 1;
    return static_cast<int32_t>(std::lround(frame));
}

struct InputPlugin::Settings {
    System::Config::Section section;
    System::Config::Int priority;
    System::Config::String ext;
    System::Config::SectionBinding binding;

    Settings(InputPlugin& owner, int32_t defaultPriority, System::IniFile& file)
        : section(owner.sectionName.c_str()),
          priority(section, "priority", &owner.priority, defaultPriority),
          ext(section, "ext", &owner.ext, std::wstring()),
          binding(section, file)
    {
    }
};

InputPlugin::InputPlugin(std::wstring name, std::wstring fileFilter, std::wstring information, int32_t flags)
    : name(std::move(name)), fileFilter(std::move(fileFilter)), information(std::move(information)), flags(flags)
{
}

InputPlugin::~InputPlugin() = default;

void InputPlugin::showSetting(void*)
{
    throw System::makeMessageException("Plugin::InputPlugin::showSetting", "not implement.");
}

std::vector<std::wstring> InputPlugin::getExtensions() const
{
    if (!ext.empty()) return System::String::splitWide(ext, L',');
    return System::FileName::getFilterExtensions(fileFilter);
}

void InputPlugin::setExtensions(const std::wstring& text)
{
    std::wstring own;
    for (const auto& e : System::FileName::getFilterExtensions(fileFilter)) {
        if (!own.empty()) own += L',';
        own += e;
    }
    ext = text == own ? std::wstring() : text;
}

void InputPlugin::initializeSetting(int32_t defaultPriority, System::IniFile& settingsFile)
{
    settings_.reset();
    sectionName = "Input." + System::String::wideToUtf8(name);
    priority = defaultPriority;
    settings_ = std::make_unique<Settings>(*this, defaultPriority, settingsFile);
}

}  // namespace Plugin
