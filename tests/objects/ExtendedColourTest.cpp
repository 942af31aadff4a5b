// A source's colour items take "拡張色設定" as the frame renders: the figure
// comes out in the moving colour, not its own.
#include <gtest/gtest.h>

#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemNumber.h"
#include "filters/ColorFilters.h"
#include "media/Direct2DService.h"
#include "objects/Outputs.h"
#include "objects/Sources.h"
#include "tests/render/RenderFixture.h"

namespace {

template <class Item>
Item& item(Effect::BuiltinEffect& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(effect.findItem(name));
}

struct Drawing {
    Media::Direct2DService direct2D;
};

class ExtendedColour : public Drawing, public RenderTest::RenderFixture {};

}  // namespace

TEST_F(ExtendedColour, AFigureTakesTheColourOfTheEffectAfterIt)
{
    auto figure = std::make_shared<Effect::FigureLoadEffect>();
    item<Effect::EffectItemComboFile>(*figure, L"図形の種類").index = 2;  // "四角形"
    item<Effect::EffectItemNumber>(*figure, L"サイズ").setValue(4, 0);
    auto colour = std::make_shared<Effect::ExpandedColorFilter>();
    item<Effect::EffectItemNumber>(*colour, L"R").setValue(255, 0);
    item<Effect::EffectItemNumber>(*colour, L"G").setValue(64, 0);
    item<Effect::EffectItemNumber>(*colour, L"B").setValue(0, 0);
    place(0, 0, 10, {figure, std::make_shared<Effect::VideoOutputEffect>(), colour});
    const auto coloured = renderFrame(0);
    expectNear(at(coloured, 8, 4), {1, 64 / 255.0f, 0, 1}, 3e-3f, "extended");

    // Switched off, the object task no longer asks for the extended colours.
    colour->disable = true;
    const auto plain = renderFrame(1);
    expectNear(at(plain, 8, 4), {1, 1, 1, 1}, 3e-3f, "own");
}
