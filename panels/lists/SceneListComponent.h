#pragma once
// The scene list: one button per scene of the project in its display order.
// A click makes the scene current, a drag reorders (the root scene stays
// first), each button carries the scene commands, and a dropped scene file
// or media file becomes a new scene.
#include <memory>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "window/WindowClient.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ListItemControl.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit

namespace Component {

class SceneListComponent;

class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    SceneButtonControl(SceneListComponent& owner, Control::ListItemControl& list,
                       const std::shared_ptr<Edit::Scene>& scene);

    void mouseDrag(int dx, int dy) override;
    void leftDown(int x, int y) override;
    void leftUp(int x, int y) override;
    void pressCancel() override;
    void contextMenu(int x, int y) override;
    void hoverTip() override;
    void paint() override;

    int getOrder() override;
    void setOrder(int order) override;
    bool canReorder() override;

    // The theme brush of the body by the button's state.
    int bodyBrush() const;

    SceneListComponent& owner;
    Control::ControlFont font;
    Control::LabelLayout label;
    bool menuOpen = false;
    std::shared_ptr<Edit::Scene> scene;
};

class SceneListComponent : public Window::WindowClientRenderTarget, public System::Singleton<SceneListComponent> {
public:
    static constexpr const char* className = "Component::SceneListComponent";

    SceneListComponent();
    ~SceneListComponent() override;

    void contextMenu(int x, int y) override;
    bool dragOver(int x, int y, Window::DropData& data) override;
    bool drop(int x, int y, Window::DropData& data) override;
    void dragLeave() override;
    void paint() override;
    void resize() override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    // One button per scene, sorted by display order.
    void rebuildList();

    Edit::EditService* edit;
    Window::WindowControlHost host;
    Control::TitleHeaderControl header;
    Control::ListItemControl list;
    bool hidden = false;

private:
    Event::EventInstance events_;
};

}  // namespace Component
