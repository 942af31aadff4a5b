#pragma once
// Choices that also take a file: an entry of the item's list or a file from
// the dialog (figures, transitions), and a mask's figure, scene or file,
// whose scene choice shows or hides the effect's linked check. An entry
// from the list reaches the same item of every selected object; a file or
// a scene the shown object only.
#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemMaskSelect.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"

namespace Component {

class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile>,
                                   public EffectItemSelectBase<Effect::EffectItemComboFile> {
public:
    EffectItemComboFileControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                               Effect::EffectItem& item);
    ~EffectItemComboFileControl() override;
    void updateValue() override;
    // The entry drops the file.
    void select(int32_t key) override;
    // A non-empty path replaces the entry.
    void updateFile(const std::wstring& path) override;
    void openList();
    void chooseFile();

    Control::TextButtonControl nameButton;
    Control::TextButtonWheelControl button;
};

class EffectItemMaskSelectControl : public EffectItemControl<Effect::EffectItemMaskSelect>,
                                    public EffectItemSelectBase<Effect::EffectItemMaskSelect> {
public:
    EffectItemMaskSelectControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                                Effect::EffectItem& item);
    ~EffectItemMaskSelectControl() override;
    void updateValue() override;
    // A figure: the file and the scene go.
    void select(int32_t key) override;
    void updateFile(const std::wstring& path) override;
    void chooseScene(int32_t id);
    void openList();
    // "ファイルから選択" and the project's scenes.
    void showSourceMenu();
    void chooseFile();

    Control::TextButtonControl nameButton;
    Control::TextButtonWheelControl button;

private:
    // The linked check shows while a scene is the source; a change rebuilds the panel.
    void updateLinkedItem(Edit::UpdateSection& scope);
};

void installFileChoiceEditors();

}  // namespace Component
