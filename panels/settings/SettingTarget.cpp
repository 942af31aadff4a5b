#include "panels/settings/SettingTarget.h"

#include <algorithm>
#include <cwchar>

#include "edit/Object.h"
#include "edit/UndoService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/EffectItemText.h"
#include "effect/MovementBase.h"
#include "panels/settings/SettingText.h"

namespace Component {

namespace {

bool isColorType(uint8_t type)
{
    return type == Effect::EffectItem::typeColor || type == Effect::EffectItem::typeScriptColor;
}

Effect::EffectItemColor* asColor(Effect::EffectItem* item)
{
    return item && isColorType(item->type) ? dynamic_cast<Effect::EffectItemColor*>(item) : nullptr;
}

// The members of a linked group of two or more that the number belongs to;
// empty when it is listed on its own.
const std::vector<Effect::EffectItemNumber*>* linkedMembers(const Effect::EffectItemNumber& number)
{
    const Effect::EffectItemNumberGroup* g = number.group;
    if (!g || !g->grouped || g->members.size() < 2) return nullptr;
    return &g->members;
}

size_t memberPosition(const std::vector<Effect::EffectItemNumber*>& members, const Effect::EffectItemNumber* number)
{
    return static_cast<size_t>(std::find(members.begin(), members.end(), number) - members.begin());
}

}  // namespace

std::wstring targetEffectName(const Edit::Object* object, const Effect::EffectBase& effect)
{
    const Effect::EffectBase* named = &effect;
    if (effect.kind == Effect::EffectBase::kindOutput && object && !object->effects.empty() && object->effects.front())
        named = object->effects.front().get();
    return effectText(named->name ? named->name : L"");
}

std::wstring ColorSettingTarget::getLabel() const
{
    if (!item || !effect) return {};
    std::wstring label = targetEffectName(object.get(), *effect) + L" [" + effectText(item->name) + L"]";
    if (!others.empty()) label += L" (" + effectText(L"複数") + L")";
    return label;
}

void ColorSettingTarget::pushUndo(Undo::UndoService& undo) const
{
    if (effect) undo.pushEffectUpdate(effect);
    for (const auto& other : others)
        if (other) undo.pushEffectUpdate(other);
}

Effect::EffectItemColor* ColorSettingTarget::sameItemIn(const Effect::EffectBase& other) const
{
    if (!item || !effect) return nullptr;
    const auto& items = effect->items;
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return nullptr;
    const size_t index = static_cast<size_t>(found - items.begin());
    if (index >= other.items.size()) return nullptr;
    Effect::EffectItem* same = other.items[index];
    if (!same || same->type != item->type || same->name != item->name) return nullptr;
    return asColor(same);
}

std::vector<ColorSettingTarget> ColorSettingTarget::collect(const std::shared_ptr<Edit::Object>& object)
{
    std::vector<ColorSettingTarget> list;
    if (!object) return list;
    for (const auto& effect : object->effects) {
        if (!effect) continue;
        for (Effect::EffectItem* i : effect->items)
            if (Effect::EffectItemColor* color = asColor(i)) list.push_back({object, effect, color, {}});
    }
    return list;
}

ColorSettingTarget ColorSettingTarget::findFirst(const std::shared_ptr<Edit::Object>& object)
{
    if (!object || object->effects.empty() || !object->effects.front()) return {};
    const std::shared_ptr<Effect::EffectBase>& first = object->effects.front();
    for (Effect::EffectItem* i : first->items)
        if (Effect::EffectItemColor* color = asColor(i)) return {object, first, color, {}};
    return {};
}

std::wstring TimeSettingTarget::getLabel() const
{
    if (!item || !effect) return {};
    std::wstring names;
    if (const auto* members = linkedMembers(*item)) {
        const size_t count = members->size();
        const size_t p = memberPosition(*members, item);
        for (size_t i = 0; i < count; ++i) {
            if (i) names += L",";
            names += effectText((*members)[(p + i) % count]->name);
        }
    } else {
        names = effectText(item->name);
    }
    return targetEffectName(object.get(), *effect) + L" [" + names + L"]";
}

std::vector<TimeSettingTarget> TimeSettingTarget::collect(const std::shared_ptr<Edit::Object>& object)
{
    std::vector<TimeSettingTarget> list;
    if (!object) return list;
    for (const auto& effect : object->effects) {
        if (!effect) continue;
        for (Effect::EffectItem* i : effect->items) {
            if (!i || i->type != Effect::EffectItem::typeNumber) continue;
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(i);
            if (!number || !number->movement || !number->movement->timeControl) continue;
            if (const auto* members = linkedMembers(*number)) {
                if (memberPosition(*members, number) % members->size() > 0) continue;
            }
            list.push_back({object, effect, number});
        }
    }
    return list;
}

TextSettingTarget TextSettingTarget::find(const std::shared_ptr<Edit::Object>& object)
{
    if (!object || object->effects.empty() || !object->effects.front()) return {};
    const std::shared_ptr<Effect::EffectBase>& first = object->effects.front();
    if (first->kind != Effect::EffectBase::kindInput || !first->name || std::wcscmp(first->name, L"テキスト") != 0)
        return {};
    for (Effect::EffectItem* i : first->items) {
        if (!i || i->type != Effect::EffectItem::typeText) continue;
        if (auto* text = dynamic_cast<Effect::EffectItemText*>(i)) return {object, first, text};
    }
    return {};
}

}  // namespace Component
