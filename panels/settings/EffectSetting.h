#pragma once
// One block of the object setting panel: an effect's header row and one
// editor row per shown item; a source block also shows its output's items,
// first. The header's buttons run the effect's and the object's toggles, a
// filter block is reordered by dragging it among its neighbouring filters,
// and a dropped file goes to the first file or figure editor.
#include <cstdint>
#include <memory>
#include <vector>

#include "window/WindowControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/LayoutControl.h"

namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect

namespace Component {

class SettingComponent;
class EffectSettingHeader;
class EffectItemBaseControl;

// The selected flag of a block.
struct EffectSettingSelect {
    bool selected = false;
};

class EffectSetting : public Window::WindowControlRenderTarget, public EffectSettingSelect {
public:
    EffectSetting(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase> effect,
                  std::shared_ptr<Effect::EffectBase> pairedEffect = nullptr);
    ~EffectSetting() override;

    void mouseDrag(int dx, int dy) override;
    void leftDown(int x, int y) override;
    void pressCancel() override;
    bool dragOver(int x, int y, Window::DropData& data) override;
    bool drop(int x, int y, Window::DropData& data) override;
    void paint() override;
    void resize() override;
    // The block's menu at the pointer.
    void contextMenu(int x, int y) override;

    EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
    void createEditors();
    // The header's buttons and title for the effect.
    void buildHeader();
    // The enable and lock states from the effect.
    void updateHeaderStates();
    // The switch menu of a filter, source or time-control block at the pointer.
    void showSwitchMenu();
    // Toggles the collapse without undo or event.
    void toggleCollapse();
    // All blocks fold when one is open, else all open; no undo or event.
    void toggleCollapseAll();
    // The block at the top of the panel (also when there is none).
    bool isFirstBlock() const;

    // The effect clipboard of the panel. A cut or copy holds copies; a
    // copy-after the effects themselves, so a paste takes their values then.
    // A definition that is gone shows the error box and changes nothing.
    void cutEffect();
    void copyEffect();
    void pasteEffect();
    void cutAfterEffect();
    void copyAfterEffect();
    // The definition's default values into the effect (and its pair).
    void setDefaultSetting();
    // The current values as the definition's defaults, or the built-in ones back.
    void saveDefaultSetting();
    void resetDefaultSetting();
    // The whole object from the first block, else this effect alone.
    void saveAlias();
    // Ends the selection of whichever block has it.
    static void clearSelection();
    // The effect whose block is selected, or null.
    static Effect::EffectBase*& selectedEffect();
    // The header-row height: "SettingItemHeight" + 4.
    static int32_t headerRowHeight();

    SettingComponent* setting;
    bool dragUndoOpen = false;
    std::shared_ptr<Effect::EffectBase> effect;
    std::shared_ptr<Effect::EffectBase> pairedEffect;
    Control::NestedHost controls;
    Control::LayoutControl headerRow;
    Control::RectControl strip;
    std::unique_ptr<EffectSettingHeader> header;
    std::vector<std::shared_ptr<EffectItemBaseControl>> editors;

private:
    bool movable() const;
    // The first file or figure editor that the effect lets take the path.
    EffectItemBaseControl* dropTarget(const std::wstring& path) const;
    void moveBy(int direction);
    int32_t pressTop_ = 0;
};

}  // namespace Component
