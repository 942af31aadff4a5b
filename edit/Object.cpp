#include "edit/Object.h"

#include <algorithm>
#include <atomic>

#include "edit/Group.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"

namespace Edit {

namespace {

std::atomic<uint64_t> serialCounter{0};

template <class F>
void forEachNumber(const EffectList& effects, F&& f)
{
    for (const auto& effect : effects)
        for (Effect::EffectItem* item : effect->items)
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) f(*number);
}

}  // namespace

uint64_t Object::nextSerial()
{
    return ++serialCounter;
}

Object::Object(int32_t layer, int32_t start, int32_t end) : serial(nextSerial()), start(start), end(end), layer(layer)
{
    effectService = Effect::EffectService::instance();
}

Object::~Object()
{
    // A dying member must not stay behind as a dangling pointer in its group.
    if (group) group->members.erase(this);
}

int32_t Object::keyFrame(int32_t k) const
{
    const int32_t n = midPointCount();
    if (k <= 0) return start;
    if (k > n) return end;
    return start + midPoints[k - 1];
}

int32_t Object::sectionSpan(int32_t k) const
{
    return keyFrame(k + 1) - keyFrame(k);
}

int32_t Object::getSectionIndex(int32_t frame) const
{
    const int64_t offset = int64_t{frame} - start;
    return static_cast<int32_t>(
        std::upper_bound(midPoints.begin(), midPoints.end(), offset, [](int64_t v, int32_t m) { return v < m; }) -
        midPoints.begin());
}

bool Object::canAddSectionAt(int32_t frame) const
{
    const int32_t k = getSectionIndex(frame);
    const int64_t offset = int64_t{frame} - keyFrame(k);
    return offset > 0 && offset < sectionSpan(k);
}

bool Object::canAddSection(int32_t frame) const
{
    for (int32_t k = getSectionIndex(frame); k <= midPointCount(); ++k)
        if (sectionSpan(k) >= 2) return true;
    return false;
}

void Object::addMidPoint(int32_t frame, const ItemValueMap* values)
{
    const int32_t n = midPointCount();
    int32_t k = getSectionIndex(frame);
    while (k <= n && sectionSpan(k) < 2) ++k;
    if (k > n) return;
    const int32_t s = keyFrame(k);
    const int32_t e = keyFrame(k + 1);
    if (frame <= s) frame = s + 1;
    if (frame >= e) frame = e - 1;
    midPoints.insert(midPoints.begin() + k, frame - start);
    forEachNumber(effects, [&](Effect::EffectItemNumber& number) {
        const Effect::EffectItemNumber::CapturedValue* captured = nullptr;
        if (values) {
            const auto it = values->find(&number);
            if (it != values->end()) captured = &it->second;
        }
        number.insertValue(k, captured);
    });
}

void Object::removeMidPoint(int32_t j)
{
    if (j < 1 || j > midPointCount()) return;
    midPoints.erase(midPoints.begin() + (j - 1));
    forEachNumber(effects, [&](Effect::EffectItemNumber& number) {
        if (!number.keepsValuePerKey() || (number.flags & Effect::EffectItemNumber::flagIgnoreMidPoints)) return;
        number.values.erase(number.values.begin() + number.clampValueIndex(j));
    });
}

void Object::joinGroup(const std::shared_ptr<Group>& newGroup)
{
    if (group == newGroup) return;
    leaveGroup();
    if (!newGroup) return;
    group = newGroup;
    group->members.insert(this);
}

void Object::leaveGroup()
{
    if (!group) return;
    group->members.erase(this);
    group.reset();
}

}  // namespace Edit
