#include "objects/TimeControl.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/MovementDirectory.h"
#include "render/ObjectContext.h"

namespace Effect {

namespace {

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::TimeControl", "item not found.", System::String::toAnsi(name));
    return item;
}

}  // namespace

TimeControlEffect::TimeControlEffect()
    : position_(itemOf<EffectItemNumber>(*this, L"位置")),
      repeat_(itemOf<EffectItemInteger>(*this, L"繰り返し")),
      hold_(itemOf<EffectItemInteger>(*this, L"コマ落ち"))
{
}

double TimeControlEffect::remap(const Render::ObjectContextBase& ctx, int32_t hold) const
{
    if (!ctx.object) return ctx.time;
    const int64_t s = ctx.object->start;
    const int64_t length = static_cast<int64_t>(ctx.object->end) - s;
    const int64_t t = ctx.frame - s;
    // Items and stored files keep them at 1 or more; a 0 must not divide.
    const int64_t repeat = std::max(repeat_->value, 1);
    const int64_t d = std::max<int64_t>(hold, 1);
    int64_t t2 = repeat * (t - t % d);
    if (length >= 0) t2 %= length + 1;
    const double p = position_->getValueAtFrame(ctx.valueContext(), static_cast<int32_t>(s + t2));
    return static_cast<double>(s) + p * 0.01 * static_cast<double>(length);
}

void TimeControlEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    const double r = remap(ctx, hold_->value);
    ctx.frame = static_cast<int32_t>(r);
    ctx.time = r;
}

void TimeControlEffect::preLoadAudio(Render::AudioObjectContext& ctx)
{
    const double r = remap(ctx, 1);
    ctx.frame = static_cast<int32_t>(r);
    ctx.time = r;
    // The sample position follows the fractional frame.
    ctx.setRange();
}

void TimeControlEffect::initializeValue()
{
    if (MovementBase* linear = MovementDirectory::linearSpeed()) position_->setMovement(*linear);
    position_->resizeValues(2);
    position_->setValue(0, 0);
    position_->setValue(100, 1);
}

std::shared_ptr<EffectBase> TimeControlEffect::create()
{
    return std::make_shared<TimeControlEffect>();
}

}  // namespace Effect
