#pragma once
// Popup menus built from menu definitions: effects, objects, movements,
// preset colours and fonts, nested in submenus by their "label" paths
// (pieces joined by '\'), in their "order", leaving out what is hidden.
// The builders fill a menu the caller made and later shows; each item's
// command keeps its definition and copies of the object or callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "window/Menu.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementDefine;
class PresetColorDefine;
}  // namespace Effect
namespace Media {
class FontDefine;
}

namespace Menu {

class MenuDefineBase;

// Submenus of one builder call by their label path from the filled menu.
using SubMenuMap = std::unordered_map<std::wstring, Window::BaseMenu>;

// The "label", through the Effect table as a whole while a language is loaded.
std::wstring getMenuDefineLabel(const MenuDefineBase& define);
// The menu that receives an item of this label: the menu itself for an
// empty label, else the submenu of its last piece, made on the way.
Window::BaseMenu& getSubMenuByLabelPath(const std::wstring& label, Window::BaseMenu& menu, SubMenuMap& map);

// The grouped form every builder but the three of one label shares: each
// visible definition an item in its label's submenu, with the command made
// for it; the current one (if any) carries the radio mark, and so does its
// submenu's entry when that stands directly in the menu.
using DefineCommand = std::function<std::function<void()>(MenuDefineBase* define)>;
void insertDefineMenu(Window::BaseMenu& menu, const std::vector<MenuDefineBase*>& defines,
                      const DefineCommand& commandOf, const std::function<bool(const MenuDefineBase*)>& isCurrent);

// Selector 200: the object menu; 201: the filter menu.
void insertObjectAddMenu(Window::BaseMenu& menu, int32_t layer, int32_t frame, uint8_t selector);
// Kind 1 source, 2 output or selector 201; the current source or output is marked.
void insertEffectSelectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, uint8_t kind,
                            uint8_t media, Effect::EffectBase* effect);
// The definitions of the effect's own label, as radio items.
void insertFilterEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            Effect::EffectBase& effect);
void insertInputEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           Effect::EffectBase& effect);
void insertControlEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                             Effect::EffectBase& effect);
void insertMovementMenu(Window::BaseMenu& menu, Effect::EffectItemNumber& item,
                        std::function<void(Effect::MovementDefine*)> callback);
void insertPresetColorMenu(Window::BaseMenu& menu, std::function<void(Effect::PresetColorDefine*)> callback);
void insertFontMenu(Window::BaseMenu& menu, std::function<void(Media::FontDefine*)> callback,
                    const std::wstring& currentFont);

}  // namespace Menu
