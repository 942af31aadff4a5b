#pragma once
// The object list: for the cursor frame of the current scene, the object
// each layer plays there, top layer first, filtered by five display options.
// An item shows the object's icon and name with its enable toggle and, for
// objects with a picture, its lock toggle; a click focuses and selects it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "window/MouseDragTracking.h"
#include "window/WindowClient.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ListItemControl.h"

namespace Edit {
class EditService;
class Object;
}  // namespace Edit

namespace Component {

class ObjectListComponent;

class ObjectButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    ObjectButtonControl(ObjectListComponent& owner, Control::ListItemControl& list,
                        const std::shared_ptr<Edit::Object>& object);

    void keyUp() override;
    void pressCancel() override;
    void contextMenu(int x, int y) override;
    void hoverTip() override;
    void paint() override;
    void resize() override;

    // Shows another object: its icon, and the toggles' states and tips.
    void setObject(const std::shared_ptr<Edit::Object>& object);
    void itemClick();
    // Selected, focused or hovered: the row's and the lock toggle's face.
    int bodyBrush() const;

    ObjectListComponent& owner;
    std::shared_ptr<Edit::Object> object;
    int icon = -1;  // the window's image list index
    Control::ControlFont font;
    Control::LabelLayout label;
    Control::LayoutControl strip;
    Control::CheckBitmapButtonControl lockToggle;
    Control::CheckButtonControl enableToggle;
    Window::MouseDragTracking tracking{*this};
};

class ObjectListComponent : public Window::WindowClientRenderTarget, public System::Singleton<ObjectListComponent> {
public:
    static constexpr const char* className = "Component::ObjectListComponent";

    ObjectListComponent();
    ~ObjectListComponent() override;

    void contextMenu(int x, int y) override;
    void paint() override;
    void resize() override;
    void createOptionMenu(Window::BaseMenu& menu) override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    // The objects at the cursor that pass the display options.
    void collectObjects();
    // Items reused when the count stays, else made anew.
    void rebuildList();

    Edit::EditService* edit;
    System::Config::Section section{"Window.object.list"};
    int32_t displayVideoObject = 1, displayAudioObject = 1, displayControlObject = 1, displayFilterObject = 1,
            displayMediaObject = 1;
    System::Config::Int displayVideoParam{section, "DisplayVideoObject", &displayVideoObject, 1};
    System::Config::Int displayAudioParam{section, "DisplayAudioObject", &displayAudioObject, 1};
    System::Config::Int displayControlParam{section, "DisplayControlObject", &displayControlObject, 1};
    System::Config::Int displayFilterParam{section, "DisplayFilterObject", &displayFilterObject, 1};
    System::Config::Int displayMediaParam{section, "DisplayMediaObject", &displayMediaObject, 1};
    std::vector<std::shared_ptr<Edit::Object>> objects;
    Window::WindowControlHost host;
    Control::TitleHeaderControl header;
    Control::ListItemControl list;
    bool hidden = false;

private:
    Event::EventInstance events_;
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

// The image list index of an interface image by its resource number.
int interfaceImageIndex(int resourceId);

}  // namespace Component
