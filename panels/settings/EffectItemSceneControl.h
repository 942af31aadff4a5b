#pragma once
// The row of a scene item: the item's name on a button that opens the menu
// of the project's scenes, and the chosen scene's name. The choice reaches
// the shown object only.
#include <memory>
#include <vector>

#include "effect/EffectItemInteger.h"
#include "panels/settings/EffectItemBaseControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

namespace Edit {
class Scene;
}

namespace Component {

// The scenes an item may point at, in display order: every scene but the
// root and the one the timeline shows.
std::vector<std::shared_ptr<Edit::Scene>> choosableScenes(Edit::EditService& edit);

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
public:
    EffectItemSceneControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                           Effect::EffectItem& item);
    void updateValue() override;
    // Without a scene to choose, a hint in place of the menu.
    void showSceneMenu();
    void chooseScene(int32_t id);

    Control::TextButtonControl nameButton;
    Control::TextControl sceneName;
};

void installSceneEditor();

}  // namespace Component
