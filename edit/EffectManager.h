#pragma once
// The operations that keep an object's effect stack well formed. A source
// object holds its source first, its output second and then its filters in
// drawing order; a control object holds one control effect; a filter object
// holds filters only. Each operation checks before it changes the stack.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Effect {
class EffectBase;
class EffectDefine;
class EffectService;
}  // namespace Effect

namespace Edit {

class Object;

using EffectList = std::vector<std::shared_ptr<Effect::EffectBase>>;

// The leading part of every object: what the stack rules work on.
class EffectManager {
public:
    // Kinds of the effect kind byte.
    static constexpr uint8_t kindInput = 1;
    static constexpr uint8_t kindOutput = 2;
    static constexpr uint8_t kindFilter = 3;
    static constexpr uint8_t kindControl = 4;

    // Each returns the position of the effect it put into the stack.
    static int32_t setEffectByDefine(Object& object, Effect::EffectDefine& define);
    static int32_t setFilterEffect(Object& object, Effect::EffectDefine& define);
    static int32_t setInputEffect(Object& object, Effect::EffectDefine& define);
    static int32_t setOutputEffect(Object& object, Effect::EffectDefine& define);
    static int32_t setControlEffect(Object& object, Effect::EffectDefine& define);
    // Drops what no longer fits the source and output, and gives a source
    // without output its default output.
    static void updateOutputEffect(Object& object);
    // Throws "invalid effect stack." unless the stack is one these operations
    // build: a source, its output and filters that fit the source; a control
    // effect alone in front of its filters; or filters only, all fitting the
    // first. A file may hold any sequence of effects; only such a stack
    // saves and reads back as it is.
    static void checkStack(const Object& object);
    // Every number item gets one value per key point of n sections.
    static void setSectionCount(Effect::EffectBase& effect, int32_t sectionCount);

    // Whether a control effect of that name makes its object act on the
    // layers below it.
    static bool isLayerControlName(const wchar_t* name);

    // What the first effect makes the object: 1 video, 2 audio, 3 both (a
    // source, by its output's media), 4 video, 5 audio, 6 both (a filter
    // object, by its own media), 7 control. Throws for an empty stack or a
    // first effect of another kind.
    static int32_t getObjectType(const Object& object);

    Effect::EffectService* effectService = nullptr;
    bool actsOnLayersBelow = false;
    EffectList effects;

protected:
    EffectManager() = default;
    ~EffectManager() = default;
};

// The position of the first effect that satisfies the predicate, -1 when none.
int32_t findEffectIndex(const EffectList& effects,
                        const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate);
int32_t findEffectIndex(const EffectList& effects, const Effect::EffectBase* effect);
void eraseEffectIf(EffectList& effects,
                   const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate);

}  // namespace Edit
