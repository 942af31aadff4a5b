#pragma once
// The filters by name with their items set by name, run on pictures
// through the real shaders.
#include <gtest/gtest.h>

#include <algorithm>

#include "FilterFixture.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"

namespace FilterTest {

inline float smoothRamp(float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}

// Opaque, every neighbour different, as a half-float image holds it.
inline Picture opaquePattern(uint32_t w, uint32_t h)
{
    Picture p(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p.at(x, y) = {{0.2f + 0.6f * ((x * 3 + y) % 5) / 4.0f, 0.3f + 0.1f * (y % 4), 0.9f - 0.2f * (x % 4), 1}};
    return FilterFixture::quantised(p);
}

class ItemFixture : public FilterFixture {
protected:
    ItemFixture() { startEffects(); }
    std::shared_ptr<Effect::BuiltinEffect> make(const wchar_t* name)
    {
        auto e = std::dynamic_pointer_cast<Effect::BuiltinEffect>(effects->createEffect(name));
        EXPECT_NE(e, nullptr);
        return e;
    }
    static void set(Effect::BuiltinEffect& e, const wchar_t* item, double value)
    {
        auto* n = dynamic_cast<Effect::EffectItemNumber*>(e.findItem(item));
        ASSERT_NE(n, nullptr);
        n->setValue(value, 0);
    }
    static void tick(Effect::BuiltinEffect& e, const wchar_t* item, bool on = true)
    {
        auto* c = dynamic_cast<Effect::EffectItemCheck*>(e.findItem(item));
        ASSERT_NE(c, nullptr);
        c->value = on;
    }
    static void choose(Effect::BuiltinEffect& e, const wchar_t* item, int32_t value)
    {
        auto* s = dynamic_cast<Effect::EffectItemSelect*>(e.findItem(item));
        ASSERT_NE(s, nullptr);
        s->value = value;
    }
    static void paint(Effect::BuiltinEffect& e, const wchar_t* item, uint8_t r, uint8_t g, uint8_t b)
    {
        auto* c = dynamic_cast<Effect::EffectItemColor*>(e.findItem(item));
        ASSERT_NE(c, nullptr);
        c->red = r;
        c->green = g;
        c->blue = b;
        c->unset = false;
    }
    Picture run(Effect::BuiltinEffect& e, const Picture& p)
    {
        auto out = e.filterVideo(context, upload(p));
        EXPECT_NE(out, nullptr);
        return out ? download(*out) : Picture{};
    }
};

}  // namespace FilterTest
