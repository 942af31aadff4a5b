#pragma once
// Movement-parameter presets: named lists of numbers the time-control panel
// applies to a curve, from the installation folder's "preset.params" and the
// "*.params" files of the user's default folder.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/MenuDefineBase.h"
#include "effect/RegistryKey.h"

namespace Effect {

class MovementParamsDefine final : public Menu::MenuDefineBase {
public:
    MovementParamsDefine(std::wstring name, std::vector<double> values, int32_t order);

    const std::wstring& getName() const override { return name_; }
    const std::vector<double>& getValues() const { return values_; }

    // Writes a one-line params file through a temporary file renamed over
    // the target; throws when the file cannot be written.
    static void saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values);

private:
    std::wstring name_;
    std::vector<double> values_;
};

class MovementParamsManager {
public:
    MovementParamsManager() = default;
    MovementParamsManager(const MovementParamsManager&) = delete;
    MovementParamsManager& operator=(const MovementParamsManager&) = delete;

    // Drops every preset (earlier lists become invalid), then registers the
    // built-in file and the user files.
    void reloadMovementParams();
    void registerMovementParams(const std::wstring& path, bool builtIn);

    // Every preset by ascending order value.
    std::vector<MovementParamsDefine*> getMovementParamsList() const;
    // The distinct non-empty labels in the order of the sorted list.
    std::vector<std::wstring> getCategoryList() const;
    const MovementParamsDefine* find(const std::wstring& name) const;

private:
    std::unordered_map<std::wstring, std::unique_ptr<MovementParamsDefine>, RegistryKeyHash> presets_;
    int32_t order_ = 0;
};

}  // namespace Effect
