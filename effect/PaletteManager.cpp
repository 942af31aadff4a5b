#include "effect/PaletteManager.h"

#include <algorithm>
#include <exception>

#include "core/File.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "effect/ErrorBox.h"

namespace Effect {
namespace {

PaletteManager::ScopeFunction& presetColorScope()
{
    static PaletteManager::ScopeFunction scope;
    return scope;
}

void showRegisterFailure(const std::wstring& subject, const std::wstring& reason)
{
    ErrorBox::show(System::String::formatWide(L"Failed to register palette. [%s]\n\n%s", subject, reason));
}

}  // namespace

void PaletteDefine::savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors)
{
    System::Log::infoW("Effect::PaletteDefine::savePaletteFile", L"save palette file : %s", path);
    System::File::saveReplacing(System::FileName::expanded(path), Palette::formatText(colors));
}

PresetColorDefine::PresetColorDefine(std::wstring name, const std::array<float, 4>& color, int32_t order)
    : MenuDefineBase("Color", name, order, L"", true), name_(std::move(name)), color_(color)
{
}

void PaletteManager::setPresetColorScope(ScopeFunction scope)
{
    presetColorScope() = std::move(scope);
}

void PaletteManager::reloadPalette()
{
    palettes_.clear();
    const std::wstring folder = System::FileName::expanded(L"%Default%");
    for (const auto& entry : System::File::findFiles(folder + L"/*.palette", &folder)) registerPalette(entry.path);
    if (palettes_.empty()) {
        auto palette = std::make_shared<Palette>(L"default", Palette::defaultColors());
        savePalette(*palette);
        palettes_.emplace(palette->name, std::make_unique<PaletteDefine>(palette));
    }
    reloadPresetColor();
}

void PaletteManager::registerPalette(const std::wstring& path)
{
    try {
        const std::wstring expanded = System::FileName::expanded(path);
        const std::wstring name = System::FileName::getBaseName(expanded);
        std::string bytes;
        if (!System::File::readBytes(expanded, bytes)) return;
        auto palette = std::make_shared<Palette>(name, Palette::parseText(bytes));
        if (palettes_.contains(name)) {
            showRegisterFailure(name, L"Duplicate params with the same key exist.");
            return;
        }
        palettes_.emplace(name, std::make_unique<PaletteDefine>(std::move(palette)));
        System::Log::infoW("Effect::PaletteManager::registerPalette", L"register palette [%s]", name);
    } catch (const std::exception& e) {
        showRegisterFailure(path, System::String::fromAnsi(e.what()));
    }
}

void PaletteManager::reloadPresetColor()
{
    presets_.clear();
    // Palettes in name order, so the winner of a name shared by two palettes
    // does not depend on the map.
    for (const PaletteDefine* define : getPaletteList()) {
        for (const PaletteColor& slot : define->palette->colors) {
            if (slot.name.empty()) continue;
            const int32_t order = presetOrder_++;
            if (!presets_.contains(slot.name))
                presets_.emplace(slot.name, std::make_unique<PresetColorDefine>(slot.name, slot.color, order));
            System::Log::infoW("Effect::PaletteManager::reloadPresetColor", L"register preset color [%s]", slot.name);
        }
    }
}

std::vector<PaletteDefine*> PaletteManager::getPaletteList() const
{
    std::vector<PaletteDefine*> list;
    list.reserve(palettes_.size());
    for (const auto& [name, define] : palettes_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](const PaletteDefine* a, const PaletteDefine* b) {
        return utf16Less(a->palette->name, b->palette->name);
    });
    return list;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList() const
{
    std::vector<PresetColorDefine*> list;
    list.reserve(presets_.size());
    for (const auto& [name, define] : presets_) list.push_back(define.get());
    sortByOrder(list);
    return list;
}

std::vector<std::wstring> PaletteManager::getPresetColorCategoryList() const
{
    std::vector<std::wstring> labels;
    for (const PresetColorDefine* d : getPresetColorList())
        if (!d->label.empty() && std::find(labels.begin(), labels.end(), d->label) == labels.end())
            labels.push_back(d->label);
    return labels;
}

const PresetColorDefine* PaletteManager::findPresetColor(const std::wstring& name) const
{
    const auto it = presets_.find(name);
    return it == presets_.end() ? nullptr : it->second.get();
}

bool PaletteManager::setPresetColorName(Palette& palette, const std::wstring* name, size_t index)
{
    if (index >= palette.colors.size()) return false;
    if (name && !Palette::canStoreName(*name)) {
        ErrorBox::show(L"色の名前に「=」「|」や改行は使えません");
        return false;
    }
    if (name) {
        for (PaletteDefine* define : getPaletteList()) {
            Palette& other = *define->palette;
            bool had = false;
            for (PaletteColor& slot : other.colors) {
                if (slot.name == *name) {
                    slot.name.clear();
                    had = true;
                }
            }
            if (had && &other != &palette) savePalette(other);
        }
        palette.colors[index].name = *name;
    } else {
        palette.colors[index].name.clear();
    }
    savePalette(palette);
    const auto rebuild = [this] { reloadPresetColor(); };
    if (presetColorScope())
        presetColorScope()(rebuild);
    else
        rebuild();
    return true;
}

bool PaletteManager::savePalette(const Palette& palette)
{
    try {
        PaletteDefine::savePaletteFile(L"%Default%\\" + palette.name + L".palette", palette.colors);
        return true;
    } catch (const std::exception&) {
        ErrorBox::show(L"パレットの保存に失敗しました");
        return false;
    }
}

}  // namespace Effect
