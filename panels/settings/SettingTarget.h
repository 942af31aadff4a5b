#pragma once
// The item that each of the colour, time-control and text panels edits:
// shared references to the object and the effect that hold it, so that a
// target stays safe to read after its object has left the scene (each panel
// decides when to drop it). Records are plain values: copying one shares the
// references.
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemColor;
class EffectItemNumber;
class EffectItemText;
}  // namespace Effect
namespace Undo {
class UndoService;
}

namespace Component {

// The effect's name as the panels show it: an output effect goes by the name
// of the object's first effect (its source); translated through the Effect
// table while a language is loaded.
std::wstring targetEffectName(const Edit::Object* object, const Effect::EffectBase& effect);

struct ColorSettingTarget {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    // Type 7 or 14; null: no target.
    Effect::EffectItemColor* item = nullptr;
    // The same effect of the other selected objects; only when the panel was
    // opened together with the selection.
    std::vector<std::shared_ptr<Effect::EffectBase>> others;

    explicit operator bool() const { return item != nullptr; }

    // Effect name + " [" + item name + "]", + " (複数)" with other targets.
    std::wstring getLabel() const;
    // One effect record for the target effect, then one for each other
    // target; the caller has opened the step.
    void pushUndo(Undo::UndoService& undo) const;
    // The item of another target effect at the target item's place, when it
    // is a colour item of the same type byte and name; else null.
    Effect::EffectItemColor* sameItemIn(const Effect::EffectBase& other) const;

    // Every colour item of every effect of the object, in list order, with no
    // other targets.
    static std::vector<ColorSettingTarget> collect(const std::shared_ptr<Edit::Object>& object);
    // The first colour item of the object's first effect; later effects are
    // reached only through the menu or an editor.
    static ColorSettingTarget findFirst(const std::shared_ptr<Edit::Object>& object);
};

struct TimeSettingTarget {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemNumber* item = nullptr;

    explicit operator bool() const { return item != nullptr; }

    // Effect name + " [" + the item's name, or for a linked group every
    // member's name from this one round, joined by "," + "]".
    std::wstring getLabel() const;

    // Every number whose movement carries a time-control curve, in effect and
    // item order; a linked group of two or more is listed once, by its first
    // member.
    static std::vector<TimeSettingTarget> collect(const std::shared_ptr<Edit::Object>& object);
};

struct TextSettingTarget {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemText* item = nullptr;

    explicit operator bool() const { return item != nullptr; }

    // The first text item of the object's first effect when that is the text
    // source; else the empty record.
    static TextSettingTarget find(const std::shared_ptr<Edit::Object>& object);
};

}  // namespace Component
