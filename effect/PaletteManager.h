#pragma once
// The palettes of the user's default folder and the preset colours made of
// their named slots.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/MenuDefineBase.h"
#include "effect/Palette.h"
#include "effect/RegistryKey.h"

namespace Effect {

class PaletteDefine {
public:
    explicit PaletteDefine(std::shared_ptr<Palette> palette) : palette(std::move(palette)) {}

    // Writes a palette file through a temporary file renamed over the
    // target; throws when it cannot be written.
    static void savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors);

    std::shared_ptr<Palette> palette;
};

class PresetColorDefine final : public Menu::MenuDefineBase {
public:
    PresetColorDefine(std::wstring name, const std::array<float, 4>& color, int32_t order);

    const std::wstring& getName() const override { return name_; }
    const std::array<float, 4>& getColor() const { return color_; }

private:
    std::wstring name_;
    std::array<float, 4> color_;
};

class PaletteManager {
public:
    // Runs the preset-colour rebuild inside the edit scope that refreshes the
    // panels showing colours; the project layer installs it. Without one the
    // rebuild runs directly.
    using ScopeFunction = std::function<void(const std::function<void()>& change)>;
    static void setPresetColorScope(ScopeFunction scope);

    PaletteManager() = default;
    PaletteManager(const PaletteManager&) = delete;
    PaletteManager& operator=(const PaletteManager&) = delete;

    // Every "*.palette" of the default folder; the built-in "default" is
    // created and saved when there is none. Then the preset colours.
    void reloadPalette();
    void registerPalette(const std::wstring& path);
    void reloadPresetColor();

    // Palettes by name (UTF-16 order).
    std::vector<PaletteDefine*> getPaletteList() const;
    // Preset colours by ascending order value.
    std::vector<PresetColorDefine*> getPresetColorList() const;
    std::vector<std::wstring> getPresetColorCategoryList() const;
    const PresetColorDefine* findPresetColor(const std::wstring& name) const;

    // Names (or with null un-names) one slot of a palette; the name is taken
    // from every other slot that has it. The palettes changed are saved.
    // A name the file cannot hold is refused with an error box and changes
    // nothing: false.
    bool setPresetColorName(Palette& palette, const std::wstring* name, size_t index);
    // Saves into "%Default%\<name>.palette"; a failure shows an error box.
    // False when the save failed.
    bool savePalette(const Palette& palette);

private:
    std::unordered_map<std::wstring, std::unique_ptr<PaletteDefine>, RegistryKeyHash> palettes_;
    std::unordered_map<std::wstring, std::unique_ptr<PresetColorDefine>, RegistryKeyHash> presets_;
    int32_t presetOrder_ = 0;
};

}  // namespace Effect
