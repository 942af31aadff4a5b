#pragma once
// The editor rows of the settings panel by item class. The panel folder sits
// above this one, so it installs its editor constructors here when it
// starts; an item whose class has no entry shows no row.
#include <functional>
#include <memory>
#include <typeindex>

namespace Window {
class WindowControlHost;
}
namespace Component {
class EffectItemBaseControl;
}

namespace Effect {

class EffectBase;
class EffectItem;

// host: the effect block's controls; effect: the block's reference to the
// item's owner. Returns none for an item that is not shown.
using ItemControlConstructor = std::function<std::shared_ptr<Component::EffectItemBaseControl>(
    Window::WindowControlHost& host, std::shared_ptr<EffectBase>* effect, EffectItem& item)>;

// An empty constructor removes the entry.
void setItemControlConstructor(std::type_index itemClass, ItemControlConstructor constructor);
void clearItemControlConstructors();
const ItemControlConstructor* findItemControlConstructor(std::type_index itemClass);

}  // namespace Effect
