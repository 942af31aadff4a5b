#pragma once
// The colour panel's palette: an 8 x 8 grid of one palette's colours. A
// click takes a colour; the entry menu stores, copies, pastes and names
// entries; the palette menu switches palettes and makes new ones. Palettes
// and their files belong to the effect service's palette registry.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/draw/Brush.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Effect {
class Palette;
class PaletteManager;
}  // namespace Effect

namespace Component {

class EffectColorSettingComponent;

class EffectColorPaletteControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPaletteControl(Window::WindowControlHost& host, EffectColorSettingComponent& window);
    ~EffectColorPaletteControl() override;

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void mouseLeave() override;
    void contextMenu(int x, int y) override;
    void hoverTip() override;
    void paint() override;

    // The palette of that name, else the registry's first; "SelectPalette"
    // names the one shown.
    void setPalette(const std::wstring& name);
    void selectPalette();
    void createPalette();
    void editPresetName(int32_t index);
    void showContextMenu();
    void showTip();
    // The entry under a control point; -1 while the control has no size.
    int32_t entryAt(int x, int y) const;
    // The entry menu's commands on entry n.
    void storeCurrent(int32_t n);
    void copyEntry(int32_t n);
    void pasteEntry(int32_t n);
    void clearPresetName(int32_t n);
    // What createPalette does after its dialog: false when the question
    // before an overwrite was declined.
    bool createPaletteNamed(const std::wstring& name);
    // editPresetName after its dialog: false when the question was declined
    // (the dialog then opens again).
    bool applyPresetName(int32_t index, const std::wstring& name, const std::wstring& label);

    static Effect::PaletteManager* manager();

    EffectColorSettingComponent& window;
    std::shared_ptr<Effect::Palette> palette;
    int32_t hoverIndex = -1;
    bool menuOpen = false;

private:
    void saveAndRefresh();
    // A change of the palettes inside an edit scope that refreshes their users.
    void inColourScope(const std::function<void()>& change);
    Control::ControlFont small_{1};
    Platform::Draw::SolidColorBrush colour_{{0, 0, 0, 1}};
};

}  // namespace Component
