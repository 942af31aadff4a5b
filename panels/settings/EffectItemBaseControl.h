#pragma once
// The editor row of one effect item in an effect block: a label column and
// a value area, an optional horizontal slice of the row (button items share
// rows), an optional click on the whole row with its hover colours, and the
// one way a discrete change is written: into the shown object's item and
// into the same item of the other selected objects, as one undo step.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/EventService.h"
#include "window/WindowControl.h"
#include "window/controls/ControlPaint.h"
#include "window/controls/LayoutControl.h"

namespace Edit {
class EditService;
class Object;
class UpdateSection;
}  // namespace Edit
namespace Effect {
class EffectBase;
class EffectItem;
class EffectItemNumber;
}  // namespace Effect

namespace Component {

class SettingComponent;

class EffectItemBaseControl : public Window::WindowControlRenderTarget {
public:
    // effect: the block's reference to the owning effect; never owned here.
    EffectItemBaseControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                          int32_t rowHeight);
    ~EffectItemBaseControl() override;

    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void hoverTip() override;
    void paint() override;
    void resize() override;
    // The anchors' rectangle, then only the slice [leftFraction, rightFraction).
    void updateLayout() override;

    virtual Effect::EffectItem* getItem() { return nullptr; }
    // Sets the item's file from a path; only file-bearing editors have one.
    virtual void updateFile(const std::wstring& path);
    virtual void updateSection() {}
    virtual void updateValue() {}

    // Resting on the row shows the owning effect's media information.
    void setFileInformationHover();
    // Number items: the shown object's item, then the same number item (same
    // place, type byte and name) of every other selected object with the
    // same effect. Undo records are the callback's business.
    using SameNumberCallback = std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber*)>;
    void forEachSameItem(const SameNumberCallback& callback);

    // "SettingItemHeight" + 2.
    static int32_t defaultRowHeight();
    // The row background with the hover or selection colour.
    void paintRowBackground();
    bool ownsSelectedEffect() const;

    Edit::EditService* editService;
    Event::EventInstance events;
    std::shared_ptr<Effect::EffectBase>* effect;
    SettingComponent* setting;
    int32_t headerWidth;
    int32_t marginWidth;
    int32_t rowHeight;
    Control::NestedHost controls;
    Control::LayoutControl valueArea;
    float leftFraction = 0.0f;
    float rightFraction = 1.0f;
    std::function<void()> clickCallback;
    std::function<void()> hoverCallback;

    // A change of the shown object's item alone (files, scenes, texts): the
    // scope's flags, object and undo step, the owner's record, write(), and
    // the owner's item-changed command when notify holds and the item asks.
    void writeOwnItem(Edit::UpdateSection& scope, Effect::EffectItem& item, bool notify,
                      const std::function<void()>& write);
    void sendItemChanged(Edit::UpdateSection& scope, Effect::EffectItem& item);

protected:
    // The discrete change of the item: the scope's flags, object and undo
    // step, the owner's record, write(item), the owner's item-changed command
    // when the item asks for it, then the same item of every other selected
    // object whose effect has the same definition at the same place, of the
    // same type byte, name and class (accepts).
    void writeItemValue(Edit::UpdateSection& scope, Effect::EffectItem& item,
                        const std::function<bool(Effect::EffectItem&)>& accepts,
                        const std::function<void(Effect::EffectItem&)>& write);
};

template <class T>
class EffectItemControl : public EffectItemBaseControl {
public:
    EffectItemControl(Window::WindowControlHost& host, std::shared_ptr<Effect::EffectBase>* effect,
                      Effect::EffectItem& item_, int32_t rowHeight)
        : EffectItemBaseControl(host, effect, rowHeight), item(dynamic_cast<T*>(&item_))
    {
    }
    Effect::EffectItem* getItem() override { return item; }

    T* item;

protected:
    template <class W>
    void writeValue(Edit::UpdateSection& scope, W write)
    {
        writeItemValue(
            scope, *item, [](Effect::EffectItem& i) { return dynamic_cast<T*>(&i) != nullptr; },
            [&write](Effect::EffectItem& i) { write(static_cast<T&>(i)); });
    }
};

// The choice editors' second base: the drop-down lists and menus keep it as
// their owner, so that a chosen entry finds its editor.
template <class T>
class EffectItemSelectBase {
public:
    virtual ~EffectItemSelectBase() = default;
    // Writes the key in a scope of its own.
    virtual void select(int32_t key) = 0;
};

}  // namespace Component
