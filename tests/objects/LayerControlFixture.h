#pragma once
// Objects of the real outputs over the render fixture, for the tests of the
// controls that act on the layers below them.
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "objects/Outputs.h"
#include "tests/render/RenderFixture.h"

namespace LayerControlTest {

using Effects = std::vector<std::shared_ptr<Effect::EffectBase>>;
using RenderTest::Px;

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    auto* found = dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
    if (!found) throw std::runtime_error("no item");
    return *found;
}

inline void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value)
{
    item<Effect::EffectItemNumber>(effect, name).setValue(value, 0);
}

class Fixture : public RenderTest::RenderFixture {
protected:
    // A solid w x h image drawn by "標準描画" at (x, y, z) from the frame centre.
    std::shared_ptr<Edit::Object> member(int32_t layer, const float (&colour)[4], uint32_t w, uint32_t h, double x,
                                         double y, double z = 0, int32_t start = 0, int32_t end = 10,
                                         Effects filters = {})
    {
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        setNumber(*output, L"X", x);
        setNumber(*output, L"Y", y);
        setNumber(*output, L"Z", z);
        Effects stack{std::make_shared<RenderTest::ImageSource>("L" + std::to_string(layer), &journal, w, h, colour),
                      output};
        for (auto& f : filters) stack.push_back(f);
        return place(layer, start, end, std::move(stack));
    }

    // Moves a number linearly from a to b over its object.
    void moveLinearly(Effect::EffectBase& effect, const wchar_t* name, double a, double b)
    {
        auto& number = item<Effect::EffectItemNumber>(effect, name);
        number.setMovement(effects->findMovement(L"直線移動").getMovement());
        number.resizeValues(2);
        number.setValue(a, 0);
        number.setValue(b, 1);
    }

    // Whether every pixel of the rectangle (frame pixels) is the colour.
    bool filled(const Result& r, int x0, int y0, int x1, int y1, const Px& colour, float tolerance = 2e-3f)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Px p = at(r, x, y);
                for (int c = 0; c < 4; ++c)
                    if (std::abs(p[c] - colour[c]) > tolerance) return false;
            }
        return true;
    }
    // How many pixels are not transparent.
    size_t covered(const Result& r)
    {
        size_t n = 0;
        for (const Px& p : r.pixels) n += p[3] > 1e-3f;
        return n;
    }
};

}  // namespace LayerControlTest
