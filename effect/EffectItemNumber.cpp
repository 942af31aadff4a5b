#include "effect/EffectItemNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Curve.h"
#include "core/StringConvert.h"
#include "effect/EffectHooks.h"
#include "effect/EffectItemNumberGroup.h"
#include "effect/ItemText.h"
#include "effect/MovementBase.h"
#include "effect/MovementDirectory.h"

namespace Effect {

namespace {

// Nearest integer, halves away from zero, saturated to 64 bits; NaN gives 0.
int64_t nearest(double x)
{
    if (std::isnan(x)) return 0;
    constexpr double limit = 9.2e18;
    if (x >= limit) return static_cast<int64_t>(limit);
    if (x <= -limit) return -static_cast<int64_t>(limit);
    return std::llround(x);
}

int32_t saturate32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t decimalsOf(int32_t scale)
{
    int32_t d = 0;
    for (int64_t s = scale; s >= 10; s /= 10) ++d;
    return d;
}

}  // namespace

EffectItemNumber::EffectItemNumber(EffectBase& owner, std::wstring name, double defaultValue, double minimum,
                                   double maximum, double step, uint8_t type)
    : EffectItem(owner, type, std::move(name)),
      defaultValue(saturate32(nearest(defaultValue / step))),
      minimum(saturate32(nearest(minimum / step))),
      maximum(saturate32(nearest(maximum / step))),
      scale(std::max<int32_t>(1, saturate32(nearest(1.0 / step)))),
      movement(nullptr)
{
    setMovement(MovementDirectory::noMove());
}

EffectItemNumber::EffectItemNumber(std::wstring name, double defaultValue, double minimum, double maximum, double step)
    : EffectItem(typeNumber, std::move(name)),
      defaultValue(saturate32(nearest(defaultValue / step))),
      minimum(saturate32(nearest(minimum / step))),
      maximum(saturate32(nearest(maximum / step))),
      scale(std::max<int32_t>(1, saturate32(nearest(1.0 / step)))),
      movement(nullptr)
{
    setMovement(MovementDirectory::noMove());
}

EffectItemNumber::~EffectItemNumber() = default;

void EffectItemNumber::copyMovementSetup(const EffectItemNumber& source, EffectItemNumber& target)
{
    target.values.resize(source.values.size(), 0);
    target.movement = source.movement;
    target.curveParams = source.curveParams;
    target.movementParams = source.movementParams;
    target.flags = source.flags;
}

void EffectItemNumber::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemNumber>(other, "Effect::EffectItemNumber::copyFrom");
    values = o.values;
    defaultValue = o.defaultValue;
    minimum = o.minimum;
    maximum = o.maximum;
    scale = o.scale;
    movement = o.movement;
    curveParams = o.curveParams;
    movementParams = o.movementParams;
    flags = o.flags;
}

bool EffectItemNumber::isEqual(const EffectItem& other) const
{
    const auto& o = same<EffectItemNumber>(other, "Effect::EffectItemNumber::isEqual");
    // Element-wise ==, so a NaN parameter never equals.
    return values == o.values && curveParams == o.curveParams && movementParams == o.movementParams &&
           defaultValue == o.defaultValue && minimum == o.minimum && maximum == o.maximum && scale == o.scale &&
           movement == o.movement && flags == o.flags;
}

std::unique_ptr<EffectItem> EffectItemNumber::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemNumber(*this));
}

std::string EffectItemNumber::valueText(int32_t v) const
{
    const int64_t magnitude = v < 0 ? -int64_t{v} : int64_t{v};
    std::string digits = ItemText::fromInt(magnitude);
    const int32_t d = decimalsOf(scale);
    if (d > 0) {
        if (digits.size() < static_cast<size_t>(d) + 1) digits.insert(0, d + 1 - digits.size(), '0');
        digits.insert(digits.size() - d, 1, '.');
    }
    if (v < 0) digits.insert(0, 1, '-');
    return digits;
}

std::string EffectItemNumber::toString() const
{
    if (movement == MovementDirectory::noMovePointer()) return valueText(values.empty() ? defaultValue : values[0]);
    std::string text;
    for (const int32_t v : values) {
        text += valueText(v);
        text += ',';
    }
    text += System::String::wideToUtf8(movement->name);
    text += ',';
    text += ItemText::fromInt(flags);
    // A reader takes the part after the first "|" as the parameters exactly
    // when the movement has defaults; before a curve, parameters that the
    // reader would not expect (or miss) would shift the curve, so the
    // parameters in force are written there.
    const std::vector<double>& params = curveParams.empty() ? movementParams : getMovementParams();
    if (!params.empty()) {
        text += '|';
        for (size_t i = 0; i < params.size(); ++i) {
            if (i) text += ',';
            text += ItemText::fromDouble(params[i]);
        }
    }
    if (!curveParams.empty()) {
        text += '|';
        for (size_t i = 0; i < curveParams.size(); ++i) {
            if (i) text += ',';
            text += ItemText::fromDouble(curveParams[i]);
        }
    }
    return text;
}

void EffectItemNumber::fromString(std::string_view text)
{
    const auto parts = ItemText::split(text, '|');
    const auto fields = ItemText::split(parts[0], ',');
    if (fields.size() >= 2) {
        const int32_t count = static_cast<int32_t>(fields.size()) - 2;
        if (count <= 0)
            throw System::makeMessageException("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
        movement = &MovementDirectory::find(System::String::utf8ToWide(fields[fields.size() - 2]));
        curveParams.clear();
        movementParams.clear();
        flags = ItemText::toInt(fields.back());
        resizeValues(count);
        // A fixed count keeps fewer values: the extra ones overwrite the last.
        const int32_t last = static_cast<int32_t>(values.size()) - 1;
        for (int32_t i = 0; i < count; ++i) setValue(ItemText::toDouble(fields[i]), std::min(i, last));
        size_t curvePart = 1;
        if (parts.size() >= 2 && !movement->defaultParams.empty()) {
            for (const auto field : ItemText::split(parts[1], ',')) movementParams.push_back(ItemText::toDouble(field));
            curvePart = 2;
        }
        if (movement->timeControl && parts.size() > curvePart) {
            for (const auto field : ItemText::split(parts[curvePart], ','))
                curveParams.push_back(ItemText::toDouble(field));
        }
        return;
    }
    movement = &MovementDirectory::noMove();
    curveParams.clear();
    flags = 0;
    resizeValues(1);
    setValue(ItemText::toDouble(text), 0);
}

void EffectItemNumber::fromKmoString(std::string_view value, const std::wstring&, const std::wstring&, bool integerForm)
{
    if (integerForm) {
        fromString(value);
        return;
    }
    fromString(Hooks::convertTrackValue(value));
}

void EffectItemNumber::setMovement(MovementBase& m)
{
    movement = &m;
    const int32_t count = std::max(m.valueCount, 1);
    values.resize(count, defaultValue);
}

bool EffectItemNumber::keepsValuePerKey() const
{
    return !movement->hasValueCount();
}

int32_t EffectItemNumber::resizeValues(int32_t count)
{
    int32_t target = movement->hasValueCount() ? movement->valueCount : (flags & flagIgnoreMidPoints) ? 2 : count;
    // A number always keeps at least one value.
    target = std::max(target, 1);
    if (values.empty()) values.push_back(defaultValue);
    while (static_cast<int32_t>(values.size()) > target) {
        values[values.size() - 2] = values.back();
        values.pop_back();
    }
    while (static_cast<int32_t>(values.size()) < target) values.push_back(values.back());
    return static_cast<int32_t>(values.size());
}

void EffectItemNumber::applyMovementSettings(int32_t midPointCount)
{
    const auto setBit = [&](int32_t bit, bool on) {
        const int32_t next = on ? (flags | bit) : (flags & ~bit);
        if (next == flags) return;
        flags = next;
        resizeValues(midPointCount + 2);
    };
    setBit(flagAcceleration, movement->acceleration == 1);
    setBit(flagDeceleration, movement->deceleration == 1);
    setBit(flagIgnoreMidPoints, movement->midPoints >= 1);
    if (!movement->defaultCurve.empty() || !curveParams.empty()) curveParams = movement->defaultCurve;
    movementParams = movement->defaultParams;
}

const std::vector<double>& EffectItemNumber::getMovementParams() const
{
    return movementParams.size() == movement->defaultParams.size() ? movementParams : movement->defaultParams;
}

int32_t EffectItemNumber::toSteps(double x) const
{
    return saturate32(nearest(x * scale));
}

int32_t EffectItemNumber::clampToRange(int64_t v) const
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, minimum, std::max(minimum, maximum)));
}

void EffectItemNumber::setValue(double x, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(values.size())) return;
    values[index] = clampToRange(nearest(x * scale));
}

bool EffectItemNumber::addValue(double delta, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(values.size())) return false;
    const int64_t next = int64_t{values[index]} + nearest(delta * scale);
    int32_t stored;
    if (next > maximum)
        stored = maximum;
    else if (next < minimum)
        stored = minimum;
    else
        stored = static_cast<int32_t>(next);
    const bool changed = stored != values[index];
    values[index] = stored;
    return changed;
}

int32_t EffectItemNumber::clampValueIndex(int32_t index) const
{
    if (values.empty())
        throw System::makeMessageException("Effect::EffectItemNumber::clampValueIndex",
                                           "item value index out of range.");
    if (index <= 0) return 0;
    const int32_t last = static_cast<int32_t>(values.size()) - 1;
    return index >= last ? last : index;
}

double EffectItemNumber::valueAt(int32_t index) const
{
    return static_cast<double>(values[clampValueIndex(index)]) / scale;
}

double EffectItemNumber::getValue(const ValueContext& context) const
{
    if (flags & flagIgnoreMidPoints) return movement->getValue(*this, context.object.wholeTime(context.time), context);
    return movement->getValue(*this, context.sectionTime, context);
}

double EffectItemNumber::getValueAtFrame(const ValueContext& context, int32_t frame) const
{
    if (flags & flagIgnoreMidPoints) return movement->getValue(*this, context.object.wholeTime(frame), context);
    return movement->getValue(*this, context.object.sectionTime(frame, frame), context);
}

double EffectItemNumber::getValueAtTime(const ValueContext& context, double frame) const
{
    if (flags & flagIgnoreMidPoints) return movement->getValue(*this, context.object.wholeTime(frame), context);
    const auto whole = static_cast<int32_t>(std::clamp(std::floor(frame), -2147483648.0, 2147483647.0));
    return movement->getValue(*this, context.object.sectionTime(whole, frame), context);
}

double EffectItemNumber::getSectionPosition(const ValueContext& context, double frame) const
{
    const KeyFrames& o = context.object;
    if (flags & flagIgnoreMidPoints) return (frame - o.start) / std::max(o.end - o.start, 1);
    const auto whole = static_cast<int32_t>(std::clamp(std::floor(frame), -2147483648.0, 2147483647.0));
    const Render::SectionTime t = o.sectionTime(whole, frame);
    return t.index + t.offset / t.length;
}

bool EffectItemNumber::isKeyEditable(const ValueContext& context) const
{
    const auto n = static_cast<int32_t>(values.size());
    const int32_t m = context.object.midPointCount();
    int32_t a;
    if (context.frame == context.object.end) {
        a = context.sectionTime.count;
    } else if (context.sectionTime.offset != 0) {
        return n < 2;
    } else {
        a = context.sectionTime.index;
    }
    if (a < 0) return n < 2;
    if (a == 0 || a >= m + 1) return true;
    return n <= 1 || n == m + 2;
}

int32_t EffectItemNumber::keyValueIndex(int32_t key, int32_t midPointCount) const
{
    const auto n = static_cast<int32_t>(values.size());
    if (n <= 1 || key <= 0) return 0;
    if (key <= midPointCount) return n == midPointCount + 2 ? key : -1;
    return n - 1;
}

void EffectItemNumber::setValueBySection(int32_t key, int32_t midPointCount, double x)
{
    if (key == wholeObjectKey) {
        for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i)
            if (movement->isValueEditable(*this, i)) setValue(x, i);
        return;
    }
    const int32_t index = keyValueIndex(key, midPointCount);
    if (index >= 0 && movement->isValueEditable(*this, index)) setValue(x, index);
}

bool EffectItemNumber::addValueBySection(int32_t key, int32_t midPointCount, double delta)
{
    if (key == wholeObjectKey) {
        bool changed = false;
        for (int32_t i = 0; i < static_cast<int32_t>(values.size()); ++i)
            if (movement->isValueEditable(*this, i)) changed = addValue(delta, i) || changed;
        return changed;
    }
    const int32_t index = keyValueIndex(key, midPointCount);
    if (index < 0 || !movement->isValueEditable(*this, index)) return false;
    return addValue(delta, index);
}

void EffectItemNumber::insertValue(int32_t key, const CapturedValue* captured)
{
    if (!keepsValuePerKey() || (flags & flagIgnoreMidPoints)) return;
    const auto n = static_cast<int32_t>(values.size());
    const auto clampPosition = [n](int32_t p) { return std::clamp(p, 0, std::max(n - 1, 0)); };
    int32_t position = key < 0 ? 0 : clampPosition(key + 1);
    int32_t value = defaultValue;
    if (captured) {
        value = toSteps(captured->value);
        if (captured->section != -1) position = clampPosition(captured->section + 1);
    }
    values.insert(values.begin() + position, value);
}

void EffectItemNumber::resetValue(int32_t key, const CapturedValue* captured)
{
    if (!keepsValuePerKey() || (flags & flagIgnoreMidPoints)) return;
    values[clampValueIndex(key)] = captured ? toSteps(captured->value) : defaultValue;
}

const EffectItemNumber& EffectItemNumber::getGroupSibling(int32_t offset) const
{
    if (!group || !group->grouped || group->members.empty()) return *this;
    const auto& members = group->members;
    const auto it = std::find(members.begin(), members.end(), this);
    if (it == members.end()) return *this;
    const auto size = static_cast<int64_t>(members.size());
    const int64_t position = ((it - members.begin()) + int64_t{offset}) % size;
    const EffectItemNumber* sibling = members[position < 0 ? position + size : position];
    if (sibling->movement != movement || sibling->flags != flags) return *this;
    return *sibling;
}

double EffectItemNumber::getCurveValue(double x) const
{
    const size_t count = curveParams.size();
    if (!movement->timeControl || count < 4 || count % 4 != 0) return x;
    const double* c = curveParams.data();
    if (count == 4) {
        const double a = c[0], b = c[1], cc = c[2], d = c[3];
        const double t = System::Curve::solveCubicBezier(0, a, 1 - cc, 1, x, 1e-6);
        const double u = 1 - t;
        return 3 * u * u * t * b + 3 * u * t * t * (1 - d) + t * t * t;
    }
    const size_t points = count / 4;
    for (size_t k = 1; k < points; ++k) {
        const double* p0 = c + 4 * (k - 1);
        const double* p1 = c + 4 * k;
        if (p1[0] < x) continue;
        const double t = System::Curve::solveCubicBezier(p0[0], p0[0] + p0[2], p1[0] - p1[2], p1[0], x, 1e-6);
        const double u = 1 - t;
        return u * u * u * p0[1] + 3 * u * u * t * (p0[1] + p0[3]) + 3 * u * t * t * (p1[1] - p1[3]) +
               t * t * t * p1[1];
    }
    return c[4 * (points - 1) + 1];
}

int32_t EffectItemNumber::getRandomSeed() const
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char16_t unit : System::String::toUtf16(name)) {
        h = (h ^ (unit & 0xFF)) * 0x100000001b3ULL;
        h = (h ^ (unit >> 8)) * 0x100000001b3ULL;
    }
    uint32_t seed = ((((static_cast<uint32_t>(scale) << 8) ^ static_cast<uint32_t>(maximum)) << 8) ^
                     static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(minimum) ^ static_cast<uint32_t>(h));
    return static_cast<int32_t>(seed);
}

}  // namespace Effect
