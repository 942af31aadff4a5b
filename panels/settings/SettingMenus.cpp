// The menus of the object setting panel: a block's switch menu and context
// menu, and the header's add menu.
#include "dialogs/PopupMenuBuilder.h"
#include "edit/Object.h"
#include "edit/SetEffectCommand.h"
#include "effect/EffectBase.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingHeader.h"
#include "window/Menu.h"

namespace Component {

namespace {

// What the filters added to the object must suit: the source's target, or
// for a source of video and sound the media its output passes on.
uint8_t filterMedia(const Edit::Object& object)
{
    const auto& effects = object.effects;
    uint8_t media = effects[0]->target;
    if (effects[0]->kind == Effect::EffectBase::kindInput && media == 3 && effects.size() > 1 &&
        effects[1]->kind == Effect::EffectBase::kindOutput)
        media = effects[1]->media;
    return media;
}

}  // namespace

void EffectSetting::showSwitchMenu()
{
    if (!setting || !setting->object) return;
    const std::shared_ptr<Edit::Object> object = setting->object;
    Window::PopupMenu menu;
    if (effect->kind == Effect::EffectBase::kindFilter)
        Menu::insertFilterEffectMenu(menu, object, *effect);
    else if (pairedEffect)
        Menu::insertInputEffectMenu(menu, object, *effect);
    else
        Menu::insertControlEffectMenu(menu, object, *effect);
    // The chosen definition replaces the effect and may rebuild this block.
    menu.show();
}

void SettingHeader::showAddMenu()
{
    const std::shared_ptr<Edit::Object> object = setting.object;
    if (!object || object->effects.empty()) return;
    Window::PopupMenu menu;
    Menu::insertEffectSelectMenu(menu, object, 201, filterMedia(*object), nullptr);
    menu.show();
}

void EffectSetting::contextMenu(int, int)
{
    if (!setting || !setting->object || setting->object->effects.empty()) return;
    const std::shared_ptr<Edit::Object> object = setting->object;
    SettingComponent* panel = setting;
    const bool first = isFirstBlock();
    const bool filter = effect->kind == Effect::EffectBase::kindFilter;
    // The commands may rebuild the panel: they run on this block only while it lives.
    const std::shared_ptr<Effect::EffectBase> owner = effect;
    auto onBlock = [panel, owner](void (EffectSetting::*command)()) {
        return [panel, owner, command] {
            for (const auto& block : panel->blocks)
                if (block->effect == owner) return ((*block).*command)();
        };
    };
    Window::PopupMenu menu;
    {
        Window::BaseMenu add(menu, L"フィルタ効果を追加");
        Menu::insertEffectSelectMenu(add, object, 201, filterMedia(*object), effect.get());
    }
    menu.insertItem(L"フィルタ効果を削除",
                    [panel, object, owner] {
                        if (panel->editService())
                            Edit::EditCommand::removeEffect(*panel->editService(), object, *owner);
                    })
        .enable(!first);
    menu.insertSeparator();
    menu.insertItem(L"切り取り", onBlock(&EffectSetting::cutEffect)).enable(!first);
    menu.insertItem(L"コピー", onBlock(&EffectSetting::copyEffect)).enable(filter);
    menu.insertItem(L"貼り付け", onBlock(&EffectSetting::pasteEffect)).enable(!setting->effectClipboard.empty());
    menu.insertSeparator();
    menu.insertItem(L"以降を切り取り", onBlock(&EffectSetting::cutAfterEffect)).enable(!first);
    menu.insertItem(L"以降をコピー", onBlock(&EffectSetting::copyAfterEffect)).enable(filter);
    if (pairedEffect) {
        menu.insertSeparator();
        const uint8_t sourceMedia = object->effects.front()->media;
        {
            Window::BaseMenu sources(menu, L"オブジェクトの入力切替");
            Menu::insertEffectSelectMenu(sources, object, 1, sourceMedia, nullptr);
        }
        Window::BaseMenu outputs(menu, L"オブジェクトの出力切替");
        Menu::insertEffectSelectMenu(outputs, object, 2, sourceMedia, nullptr);
    }
    menu.insertSeparator();
    menu.insertItem(L"設定を初期化", onBlock(&EffectSetting::setDefaultSetting));
    {
        Window::BaseMenu save(menu, L"設定を保存");
        save.insertItem(L"現在の設定を初期値にする", onBlock(&EffectSetting::saveDefaultSetting));
        save.insertItem(L"初期値を標準に戻す", onBlock(&EffectSetting::resetDefaultSetting));
    }
    menu.insertSeparator();
    menu.insertItem(L"エイリアスを作成", onBlock(&EffectSetting::saveAlias));
    menu.insertSeparator();
    menu.insertItem(L"全ての項目を折りたたみ/展開", onBlock(&EffectSetting::toggleCollapseAll));
    menu.insertSeparator();
    setting->createOptionMenu(menu);
    if (!selected) {
        clearSelection();
        selectedEffect() = effect.get();
        selected = true;
        paint();
    }
    menu.show([] { clearSelection(); });
}

}  // namespace Component
