#include "edit/EffectManager.h"

#include <algorithm>
#include <cwchar>

#include "core/Failure.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"

namespace Edit {

namespace {

// A filter of media m on a stack whose first effect has target t.
bool filterFits(uint8_t m, uint8_t t)
{
    return m == t || m == 0 || ((t == 1 || t == 2) && m == 3) || (t == 3 && m != 4);
}

// An effect of media m kept beside a source target or output media x. An
// effect of no media fits every stack, as it fits every target when added.
bool stackFits(uint8_t m, uint8_t x)
{
    return m == x || m == 0 || x == 0 || ((m == 1 || m == 2) && x == 3) || (m == 3 && x != 4);
}

bool isKind(const std::shared_ptr<Effect::EffectBase>& effect, uint8_t kind)
{
    return effect && effect->kind == kind;
}

Effect::EffectService& serviceOf(const Object& object, const char* place)
{
    Effect::EffectService* service = object.effectService ? object.effectService : Effect::EffectService::instance();
    if (!service) throw System::makeMessageException(place, "not found effect.");
    return *service;
}

}  // namespace

int32_t EffectManager::getObjectType(const Object& object)
{
    constexpr const char* place = "Edit::EffectManager::getObjectType";
    if (object.effects.empty()) throw System::makeMessageException(place, "not exist effect.");
    const Effect::EffectBase& first = *object.effects.front();
    switch (first.kind) {
        case kindInput: {
            const Effect::EffectBase& media =
                object.effects.size() > 1 && object.effects[1]->kind == kindOutput ? *object.effects[1] : first;
            const int32_t m = media.media & 3;
            return m == 0 ? 1 : m;
        }
        case kindFilter: {
            const int32_t m = first.media & 3;
            return 3 + (m == 0 ? 1 : m);
        }
        case kindControl:
            return 7;
        default:
            throw System::makeMessageException(place, "illegal top effect.");
    }
}

bool EffectManager::isLayerControlName(const wchar_t* name)
{
    static const wchar_t* const names[] = {L"グループ制御", L"カメラ制御", L"グループ制御(音声)",
                                           L"時間制御(オブジェクト)"};
    if (!name) return false;
    for (const wchar_t* n : names)
        if (std::wcscmp(n, name) == 0) return true;
    return false;
}

int32_t EffectManager::setEffectByDefine(Object& object, Effect::EffectDefine& define)
{
    switch (define.getKind()) {
        case kindInput:
            return setInputEffect(object, define);
        case kindOutput:
            return setOutputEffect(object, define);
        case kindFilter:
            return setFilterEffect(object, define);
        case kindControl:
            return setControlEffect(object, define);
        default:
            throw System::makeMessageException("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
    }
}

void EffectManager::checkStack(const Object& object)
{
    const auto& effects = object.effects;
    const auto fail = [&](size_t at) {
        throw System::makeFormattedNoteException("Edit::EffectManager::checkStack", "invalid effect stack.",
                                                 L"position=%d effect=[%s]", static_cast<int>(at),
                                                 std::wstring(effects[at]->name));
    };
    if (effects.empty()) throw System::makeMessageException("Edit::EffectManager::checkStack", "invalid effect stack.");
    const Effect::EffectBase& first = *effects.front();
    size_t filtersFrom = 1;
    if (first.kind == kindInput) {
        if (effects.size() < 2 || !isKind(effects[1], kindOutput) || !filterFits(effects[1]->media, first.target))
            fail(effects.size() < 2 ? 0 : 1);
        filtersFrom = 2;
    } else if (first.kind != kindControl && first.kind != kindFilter) {
        fail(0);
    }
    for (size_t i = filtersFrom; i < effects.size(); ++i)
        if (!isKind(effects[i], kindFilter) || !filterFits(effects[i]->media, first.target)) fail(i);
}

int32_t EffectManager::setFilterEffect(Object& object, Effect::EffectDefine& define)
{
    auto& effects = object.effects;
    if (!effects.empty() && !filterFits(define.getPrototype().media, effects.front()->target))
        throw System::makeMessageException("Edit::EffectManager::setFilterEffect", "different effect type.");
    effects.push_back(define.createEffect());
    return static_cast<int32_t>(effects.size()) - 1;
}

int32_t EffectManager::setInputEffect(Object& object, Effect::EffectDefine& define)
{
    auto& effects = object.effects;
    if (effects.empty()) {
        effects.push_back(define.createEffect());
        setOutputEffect(object, serviceOf(object, "Edit::EffectManager::setInputEffect").getOutputEffect(define));
        return 0;
    }
    const auto& source = effects.front();
    if (!isKind(source, kindInput))
        throw System::makeMessageException("Edit::EffectManager::setInputEffect", "different effect type.");
    if (define.isDefineOf(*source)) return 0;
    for (size_t i = 1; i < effects.size(); ++i)
        if (!filterFits(effects[i]->media, source->target))
            throw System::makeMessageException("Edit::EffectManager::setInputEffect", "different filter effect type.");
    effects[0] = define.createEffect();
    return 0;
}

int32_t EffectManager::setOutputEffect(Object& object, Effect::EffectDefine& define)
{
    auto& effects = object.effects;
    Effect::EffectBase& prototype = define.getPrototype();
    if (effects.empty()) {
        Effect::EffectDefine* source =
            prototype.media == Effect::EffectBase::mediaVideo ? prototype.getDefaultInputEffect() : nullptr;
        if (!source)
            throw System::makeMessageException("Edit::EffectManager::setOutputEffect", "not exist input effect.");
        effects.push_back(source->createEffect());
    }
    if (!isKind(effects.front(), kindInput) || !filterFits(prototype.media, effects.front()->target))
        throw System::makeMessageException("Edit::EffectManager::setOutputEffect", "different effect type.");
    if (effects.size() == 1) {
        effects.push_back(define.createEffect());
    } else if (!isKind(effects[1], kindOutput)) {
        // The filters behind a source that lost its output stay: the output
        // goes in front of them.
        effects.insert(effects.begin() + 1, define.createEffect());
    } else if (!define.isDefineOf(*effects[1])) {
        effects[1] = define.createEffect();
    }
    return 1;
}

int32_t EffectManager::setControlEffect(Object& object, Effect::EffectDefine& define)
{
    auto& effects = object.effects;
    if (!effects.empty()) {
        const auto& first = effects.front();
        if (!isKind(first, kindControl) || first->target != 5)
            throw System::makeMessageException("Edit::EffectManager::setControlEffect",
                                               "can not change control effect.");
        effects.clear();
    }
    object.actsOnLayersBelow = isLayerControlName(define.getName().c_str());
    effects.push_back(define.createEffect());
    return static_cast<int32_t>(effects.size()) - 1;
}

void EffectManager::updateOutputEffect(Object& object)
{
    auto& effects = object.effects;
    if (effects.empty()) return;
    const uint8_t a = effects.front()->target;
    const uint8_t c = effects.size() >= 2 && isKind(effects[1], kindOutput) ? effects[1]->media : a;
    const Effect::EffectBase* first = effects.front().get();
    eraseEffectIf(effects, [&](const std::shared_ptr<Effect::EffectBase>& e) {
        return e.get() != first && !(stackFits(e->media, a) && stackFits(e->media, c));
    });
    if (isKind(effects.front(), kindInput) && (effects.size() < 2 || !isKind(effects[1], kindOutput))) {
        Effect::EffectService& service = serviceOf(object, "Edit::EffectManager::updateOutputEffect");
        setOutputEffect(object, service.getOutputEffect(service.findEffect(effects.front()->name)));
    }
}

void EffectManager::setSectionCount(Effect::EffectBase& effect, int32_t sectionCount)
{
    for (Effect::EffectItem* item : effect.items)
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) number->resizeValues(sectionCount + 1);
}

int32_t findEffectIndex(const EffectList& effects,
                        const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate)
{
    for (size_t i = 0; i < effects.size(); ++i)
        if (predicate(effects[i])) return static_cast<int32_t>(i);
    return -1;
}

int32_t findEffectIndex(const EffectList& effects, const Effect::EffectBase* effect)
{
    const auto it = std::find_if(effects.begin(), effects.end(),
                                 [effect](const std::shared_ptr<Effect::EffectBase>& e) { return e.get() == effect; });
    return it == effects.end() ? -1 : static_cast<int32_t>(it - effects.begin());
}

void eraseEffectIf(EffectList& effects,
                   const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate)
{
    std::erase_if(effects, predicate);
}

// The object's own operations on its stack.

void Object::moveEffectUp(const Effect::EffectBase* effect)
{
    const int32_t i = findEffectIndex(effects, effect);
    if (i <= 0 || effects[i]->kind != kindFilter || effects[i - 1]->kind != kindFilter) return;
    std::swap(effects[i], effects[i - 1]);
}

void Object::moveEffectDown(const Effect::EffectBase* effect)
{
    const int32_t i = findEffectIndex(effects, effect);
    if (i < 0 || i + 1 >= static_cast<int32_t>(effects.size())) return;
    if (effects[i]->kind != kindFilter || effects[i + 1]->kind != kindFilter) return;
    std::swap(effects[i], effects[i + 1]);
}

void Object::moveEffectBehind(const Effect::EffectBase* moved, const Effect::EffectBase* after)
{
    if (effects.empty() || effects.back().get() != moved || moved->kind != kindFilter) return;
    for (size_t i = effects.size() - 1; i > 0; --i) {
        const auto& previous = effects[i - 1];
        if (previous->kind != kindFilter || previous.get() == after) break;
        std::swap(effects[i], effects[i - 1]);
    }
}

bool Object::removeEffect(const Effect::EffectBase* effect)
{
    const int32_t i = findEffectIndex(effects, effect);
    if (i < 0) return false;
    if (i == 0) {
        // An object keeps its source, and a filter object at least one filter.
        if (effects.size() < 2 || effects[0]->kind != kindFilter || effects[1]->kind != kindFilter) return false;
        moveEffectDown(effect);
        effects.erase(effects.begin() + 1);
        return true;
    }
    effects.erase(effects.begin() + i);
    return true;
}

void Object::setEffectByName(const wchar_t* name, const Effect::EffectBase* after)
{
    Effect::EffectDefine& define = serviceOf(*this, "Edit::Object::setEffectByName").findEffect(name);
    const int32_t position = setEffectByDefine(*this, define);
    const std::shared_ptr<Effect::EffectBase> effect = effects[position];
    if (Effect::EffectBase* defaults = define.getDefaultValueEffect()) effect->setItemData(*defaults);
    setSectionCount(*effect, midPointCount() + 1);
    if (after) moveEffectBehind(effect.get(), after);
}

void Object::copyEffectsTo(Object& target) const
{
    Effect::EffectService& service = serviceOf(*this, "Edit::Object::copyEffectsTo");
    EffectList copies;
    copies.reserve(effects.size());
    for (const auto& effect : effects) {
        std::shared_ptr<Effect::EffectBase> copy = service.findEffect(effect->name).createEffect();
        copy->setItemData(*effect);
        copy->disable = effect->disable;
        copy->hide = effect->hide;
        copy->lock = effect->lock;
        copies.push_back(std::move(copy));
    }
    target.effects = std::move(copies);
    target.actsOnLayersBelow = actsOnLayersBelow;
}

ItemValueMap Object::captureItemValues(const Scene&, const Object& target, int32_t frame, bool interpolate) const
{
    Effect::ValueContext context;
    context.object = {target.start, target.end, target.midPoints};
    context.layer = target.layer;
    context.frame = frame;
    context.time = frame;
    context.sectionTime = context.object.sectionTime(frame, frame);
    const Render::SectionTime whole = context.object.wholeTime(frame);

    ItemValueMap values;
    for (const auto& effect : effects) {
        for (Effect::EffectItem* item : effect->items) {
            if (item->type != Effect::EffectItem::typeNumber) continue;
            auto* number = static_cast<Effect::EffectItemNumber*>(item);
            const Effect::MovementBase& movement = *number->movement;
            if (!movement.timeControl) {
                values[number] = {number->getValue(context), -1};
            } else if (interpolate) {
                const Render::SectionTime& t = context.sectionTime;
                const double s = number->scale;
                const double from = number->values[number->clampValueIndex(t.index)] / s;
                const double to = number->values[number->clampValueIndex(t.index + 1)] / s;
                values[number] = {t.offset / t.length * (to - from) + from, -1};
            } else {
                const bool ignore = number->flags & Effect::EffectItemNumber::flagIgnoreMidPoints;
                values[number] = {number->getValue(context),
                                  movement.getTimeSection(*number, ignore ? whole : context.sectionTime)};
            }
        }
    }
    return values;
}

ItemValueMap Object::captureKeyValues(const Object& reference, int32_t k, const Object* other) const
{
    ItemValueMap values;
    const int32_t m = reference.midPointCount();
    for (size_t e = 0; e < effects.size(); ++e) {
        const auto& items = effects[e]->items;
        for (size_t p = 0; p < items.size(); ++p) {
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(items[p]);
            if (!number) continue;
            Effect::EffectItemNumber* key = number;
            if (other) {
                key = e < other->effects.size() && p < other->effects[e]->items.size()
                          ? dynamic_cast<Effect::EffectItemNumber*>(other->effects[e]->items[p])
                          : nullptr;
                if (!key) continue;
            }
            const auto n = static_cast<int32_t>(number->values.size());
            if (n == 0) continue;
            int32_t index = 0;
            if (n >= 2 && k > 0) index = k >= m + 1 ? n - 1 : (n == m + 2 ? k : 0);
            index = std::clamp(index, 0, n - 1);
            values[key] = {number->values[index] / static_cast<double>(number->scale), -1};
        }
    }
    return values;
}

}  // namespace Edit
