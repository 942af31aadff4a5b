#pragma once
// The common base of everything a menu lists (effects, aliases, movements,
// movement presets, preset colours, fonts): a stable key and three settings
// the user edits, kept in the main settings file under a section named by
// the key: "label" (the submenu path), "order" (the sort value) and "hide".
#include <cstdint>
#include <string>

#include "core/Config.h"

namespace Menu {

class MenuDefineBase {
public:
    // The key is the menu section, a "." and the name in UTF-8. The settings
    // are read from the main settings file at once (the defaults when it
    // holds none); visible false makes the hide default 1.
    MenuDefineBase(const char* menuSection, const std::wstring& name, int32_t orderDefault,
                   const std::wstring& labelDefault, bool visible);
    MenuDefineBase(const MenuDefineBase&) = delete;
    MenuDefineBase& operator=(const MenuDefineBase&) = delete;

    virtual const std::wstring& getName() const = 0;
    // The name shown in menus.
    virtual std::wstring getDisplayName() const;

    const std::string& getKey() const { return key_; }

    // Read and changed by the menu builders and the menu-definition dialogs.
    std::wstring label;
    int32_t order = 0;
    int32_t hide = 0;

protected:
    // Writes the three values back into the main settings file. Definitions
    // are destroyed through their concrete types by the registries that own
    // them, which go before the settings file is written to disk.
    ~MenuDefineBase() = default;

private:
    std::string key_;
    System::Config::Section section_;
    System::Config::String labelParam_;
    System::Config::Int orderParam_;
    System::Config::Int hideParam_;
    System::Config::SectionBinding binding_;
};

}  // namespace Menu
