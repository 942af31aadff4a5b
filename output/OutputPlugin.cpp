#include "output/OutputPlugin.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Format.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/Scene.h"
#include "effect/ItemText.h"

namespace Plugin {

namespace {

OutputPlugin::SaveDialogHook& saveDialogHook()
{
    static OutputPlugin::SaveDialogHook hook;
    return hook;
}

std::wstring translated(Translate::Table table, const std::wstring& text)
{
    auto* service = Translate::translateService();
    if (!Translate::translationActive || !service) return text;
    return service->translateText(table, text);
}

std::wstring fromDouble(double value)
{
    return System::String::utf8ToWide(Effect::ItemText::fromDouble(value));
}

}  // namespace

std::wstring translateDialog(const std::wstring& text)
{
    return translated(Translate::Table::Dialog, text);
}

std::wstring translateMenuText(const std::wstring& text)
{
    return translated(Translate::Table::Menu, text);
}

void OutputPlugin::setSaveDialogHook(SaveDialogHook hook)
{
    saveDialogHook() = std::move(hook);
}

OutputPlugin::OutputPlugin() = default;

OutputPlugin::~OutputPlugin() = default;

std::wstring OutputPlugin::getStripText()
{
    return getOutputRangeText() + getSettingText();
}

std::wstring OutputPlugin::onSettingButton()
{
    showSetting();
    return getSettingText();
}

void OutputPlugin::showSetting()
{
    throw System::makeMessageException("Plugin::OutputPlugin::showSetting", "not implement.");
}

std::wstring OutputPlugin::getSettingText()
{
    return name;
}

std::wstring OutputPlugin::getOutputRangeText()
{
    std::shared_ptr<Edit::Scene> scene = currentScene ? currentScene() : nullptr;
    if (!scene) return {};
    return outputRangeText(*scene, flags);
}

void OutputPlugin::loadSetting(const std::string&) {}

void OutputPlugin::initializeSetting(int32_t index, System::IniFile& file)
{
    mainSettings = &file;
    binding_.reset();
    sectionName = "Output." + System::String::wideToUtf8(name);
    settingSection.setName(sectionName.c_str());
    if (!orderWithDefault_)
        orderWithDefault_ = std::make_unique<System::Config::Int>(settingSection, "order", &order, index);
    binding_ = std::make_unique<System::Config::SectionBinding>(settingSection, file);
    loadSetting(sectionName);
}

bool OutputPlugin::showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt)
{
    const auto& hook = saveDialogHook();
    if (!hook) return false;
    path.clear();
    return hook(path, fileFilter, name, (flags & FlagSetting) ? this : nullptr, defaultExtension, overwritePrompt);
}

std::wstring outputRangeText(const Edit::Scene& scene, int32_t flags)
{
    using Flags = OutputPlugin::Flags;
    if (!(flags & (Flags::FlagVideo | Flags::FlagAudio))) return {};
    std::wstring text = System::String::formatWide(L"%dx%d / ", scene.width, scene.height);
    if (flags & Flags::FlagSingleImage) return text;
    if (flags & Flags::FlagVideo) text += fromDouble(Edit::toFrameRate(scene.videoRate, scene.videoScale)) + L"fps / ";
    if (flags & Flags::FlagAudio) text += fromDouble(scene.audioRate / 1000.0) + L"khz / ";
    int32_t first = 0, last = scene.lastFrame;
    const bool selection = scene.frameRangeStart >= 0 && scene.frameRangeEnd >= 0;
    if (selection) {
        first = std::min(last, scene.frameRangeStart);
        last = std::min(last, scene.frameRangeEnd);
    }
    const double d = static_cast<double>(last - first + 1) * scene.videoScale / scene.videoRate;
    const double magnitude = std::fabs(d);
    const int64_t whole = static_cast<int64_t>(magnitude);
    const int64_t minutes = whole / 60;
    const int64_t hundredths = static_cast<int64_t>(magnitude * 100.0) % 100;
    text += System::String::formatWide(L"%s%02d:%02d.%02d", d < 0 ? L"-" : L"", static_cast<int>(minutes),
                                       static_cast<int>(whole - 60 * minutes), static_cast<int>(hundredths));
    if (selection) text += L"(" + translateDialog(L"選択範囲") + L")";
    text += L" / ";
    return text;
}

}  // namespace Plugin
