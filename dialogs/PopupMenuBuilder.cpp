#include "dialogs/PopupMenuBuilder.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/ErrorDialog.h"
#include "core/StringConvert.h"
#include "core/TranslateService.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/PaletteManager.h"
#include "media/FontManager.h"

namespace Menu {

using namespace Platform::Ui;

std::wstring getMenuDefineLabel(const MenuDefineBase& define)
{
    auto* service = Translate::translateService();
    if (!Translate::translationActive || !service) return define.label;
    return service->translateText(Translate::Table::Effect, define.label);
}

Window::BaseMenu& getSubMenuByLabelPath(const std::wstring& label, Window::BaseMenu& menu, SubMenuMap& map)
{
    if (label.empty()) return menu;
    Window::BaseMenu* level = &menu;
    std::wstring path;
    size_t start = 0;
    for (;;) {
        const size_t end = label.find(L'\\', start);
        const std::wstring piece = label.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (start != 0) path += L'\\';
        path += piece;
        auto it = map.find(path);
        if (it == map.end()) it = map.try_emplace(path, *level, piece).first;
        level = &it->second;
        if (end == std::wstring::npos) return *level;
        start = end + 1;
    }
}

namespace {

// The receiving menu's entry for the current item, and its submenu's entry
// when that submenu stands directly in the filled menu.
void markCurrent(Window::BaseMenu& menu, Window::BaseMenu& receiving, Window::MenuItem& item)
{
    item.setRadioCheck();
    item.check(true);
    if (&receiving == &menu) return;
    const int position = menu.getSubMenuPosition(receiving);
    if (position < 0) return;
    setMenuItemType(menu.menu, static_cast<uint32_t>(position), true, MftRadioCheck);
    checkMenuItem(menu.menu, static_cast<uint32_t>(position), MfByPosition | MfChecked);
}

template <class Define>
std::vector<MenuDefineBase*> basesOf(const std::vector<Define*>& defines)
{
    return std::vector<MenuDefineBase*>(defines.begin(), defines.end());
}

bool mediaSuits(uint8_t x, uint8_t m)
{
    return x == m || m == 0 || ((x == 1 || x == 2) && m == 3) || (x == 3 && m != 4);
}

void insertSameLabel(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, Effect::EffectBase& effect,
                     uint8_t kind, bool controls, bool removeGiven)
{
    auto* service = Effect::EffectService::instance();
    if (!service) return;
    std::wstring label;
    try {
        label = service->findEffect(effect.name).label;
    } catch (const std::exception& e) {
        // An effect whose definition is gone gets an empty menu, not the end
        // of the program.
        System::ErrorDialog::showError(System::String::fromAnsi(e.what()));
        return;
    }
    std::vector<Effect::EffectMenuDefine*> defines = service->getEffectMenuList(kind, effect.media, 0);
    for (Effect::EffectMenuDefine* define : defines) {
        if (define->hide != 0 || define->label != label || define->getKind() != kind) continue;
        if (!mediaSuits(define->getMediaFlags(), effect.media)) continue;
        if (controls && define->getTargetFlags() != 3 && define->getTargetFlags() != 5) continue;
        Effect::EffectBase* given = removeGiven ? &effect : nullptr;
        Window::MenuItem item = menu.insertItem(define->getDisplayName(), [define, object, given, removeGiven] {
            define->addEffect(object, given, removeGiven);
        });
        item.setRadioCheck();
        item.check(define->isDefineOf(effect));
    }
}

}  // namespace

void insertDefineMenu(Window::BaseMenu& menu, const std::vector<MenuDefineBase*>& defines,
                      const DefineCommand& commandOf, const std::function<bool(const MenuDefineBase*)>& isCurrent)
{
    SubMenuMap map;
    // Whole labels seen already, so that each label is split once.
    std::unordered_map<std::wstring, Window::BaseMenu*> receivers;
    auto* service = Translate::translateService();
    const bool translated = Translate::translationActive && service;
    std::wstring translation;
    for (MenuDefineBase* define : defines) {
        if (define->hide != 0) continue;
        if (translated) translation = service->translateText(Translate::Table::Effect, define->label);
        const std::wstring& label = translated ? translation : define->label;
        Window::BaseMenu* receiving = &menu;
        if (!label.empty()) {
            auto it = receivers.find(label);
            if (it == receivers.end()) it = receivers.emplace(label, &getSubMenuByLabelPath(label, menu, map)).first;
            receiving = it->second;
        }
        Window::MenuItem item = receiving->insertItem(define->getDisplayName(), commandOf(define));
        if (isCurrent && isCurrent(define)) markCurrent(menu, *receiving, item);
    }
}

void insertObjectAddMenu(Window::BaseMenu& menu, int32_t layer, int32_t frame, uint8_t selector)
{
    auto* service = Effect::EffectService::instance();
    if (!service) return;
    insertDefineMenu(menu, basesOf(service->getEffectMenuList(selector, 0, 0)),
                     [layer, frame](MenuDefineBase* d) {
                         auto* define = static_cast<Effect::EffectMenuDefine*>(d);
                         return std::function<void()>([define, layer, frame] { define->addObject(layer, frame); });
                     },
                     {});
}

void insertEffectSelectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object, uint8_t kind,
                            uint8_t media, Effect::EffectBase* effect)
{
    auto* service = Effect::EffectService::instance();
    if (!service) return;
    const Effect::EffectBase* current = nullptr;
    if (object && !object->effects.empty()) {
        const auto& list = object->effects;
        if (kind == 1 && list[0]->kind == 1) current = list[0].get();
        if (kind == 2 && list[0]->kind == 1 && list.size() > 1) current = list[1].get();
    }
    insertDefineMenu(
        menu, basesOf(service->getEffectMenuList(kind, media, 0)),
        [object, effect](MenuDefineBase* d) {
            auto* define = static_cast<Effect::EffectMenuDefine*>(d);
            return std::function<void()>([define, object, effect] { define->addEffect(object, effect, false); });
        },
        [current](const MenuDefineBase* d) {
            return current && static_cast<const Effect::EffectMenuDefine*>(d)->isDefineOf(*current);
        });
}

void insertFilterEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                            Effect::EffectBase& effect)
{
    insertSameLabel(menu, object, effect, 3, false, true);
}

void insertInputEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                           Effect::EffectBase& effect)
{
    insertSameLabel(menu, object, effect, 1, false, false);
}

void insertControlEffectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& object,
                             Effect::EffectBase& effect)
{
    insertSameLabel(menu, object, effect, 4, true, false);
}

void insertMovementMenu(Window::BaseMenu& menu, Effect::EffectItemNumber& item,
                        std::function<void(Effect::MovementDefine*)> callback)
{
    auto* service = Effect::EffectService::instance();
    if (!service) return;
    const Effect::MovementBase* current = item.movement;
    insertDefineMenu(
        menu, basesOf(service->getMovementList(item.movementMenuHook)),
        [&callback](MenuDefineBase* d) {
            auto* define = static_cast<Effect::MovementDefine*>(d);
            return std::function<void()>([define, callback] { callback(define); });
        },
        [current](const MenuDefineBase* d) {
            return &static_cast<const Effect::MovementDefine*>(d)->getMovement() == current;
        });
}

void insertPresetColorMenu(Window::BaseMenu& menu, std::function<void(Effect::PresetColorDefine*)> callback)
{
    auto* service = Effect::EffectService::instance();
    if (!service) return;
    insertDefineMenu(menu, basesOf(service->getPaletteManager().getPresetColorList()),
                     [&callback](MenuDefineBase* d) {
                         auto* define = static_cast<Effect::PresetColorDefine*>(d);
                         return std::function<void()>([define, callback] { callback(define); });
                     },
                     {});
}

void insertFontMenu(Window::BaseMenu& menu, std::function<void(Media::FontDefine*)> callback,
                    const std::wstring& currentFont)
{
    auto* fonts = Media::FontManager::instance();
    if (!fonts) return;
    insertDefineMenu(
        menu, basesOf(fonts->getFontDefineList()),
        [&callback](MenuDefineBase* d) {
            auto* define = static_cast<Media::FontDefine*>(d);
            return std::function<void()>([define, callback] { callback(define); });
        },
        [&currentFont](const MenuDefineBase* d) { return d->getName() == currentFont; });
}

}  // namespace Menu
