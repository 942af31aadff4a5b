#pragma once
// Objects of the real outputs over the render fixture, for the tests of the
// controls that act on the layers below them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "filters/BuiltinFilters.h"
#include "objects/ObjectConstructors.h"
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

// An image given by a function of the pixel (premultiplied), rows top first.
class PictureSource : public RenderTest::TestEffect {
public:
    using Pixel = std::function<Px(int x, int y)>;
    PictureSource(uint32_t w, uint32_t h, Pixel pixel)
        : TestEffect(L"画像", kindInput, mediaVideo, "picture", nullptr), w(w), h(h), pixel(std::move(pixel))
    {
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext&) override
    {
        std::vector<uint16_t> halves;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (float c : pixel(static_cast<int>(x), static_cast<int>(y))) halves.push_back(Half::fromFloat(c));
        Platform::Gpu::GpuLock lock;
        auto image = std::make_unique<Media::ResourceBuffer>(w, h);
        Media::Direct3DService::Get().context->updateSubresource(image->texture, nullptr, halves.data(), w * 8);
        return image;
    }
    uint32_t w, h;
    Pixel pixel;
};

class Fixture : public RenderTest::RenderFixture {
protected:
    ~Fixture() override
    {
        if (!builtins_) return;
        Filters::withdrawHooks();
        {
            Platform::Gpu::GpuLock lock;
            for (const auto& entry : scene().layers)
                for (const auto& o : entry->objects) o->effects.clear();
            effectsKept.clear();
            effects.reset();
        }
        Effect::setBuiltinConstructors({});
    }
    // The effect service with every built-in class of the objects and filters,
    // whose prototypes the controls reuse (the blurs).
    void useBuiltinEffects()
    {
        Effect::BuiltinConstructorTable table = Objects::constructors();
        table.merge(Filters::builtinConstructors());
        {
            Platform::Gpu::GpuLock lock;
            effects.reset();
        }
        Effect::setBuiltinConstructors(std::move(table));
        effects = std::make_unique<Effect::EffectService>();
        Filters::installHooks();
        builtins_ = true;
    }
    // A control that does not act on the layers below (the part filter, the scene change).
    std::shared_ptr<Edit::Object> placeControl(int32_t layer, int32_t start, int32_t end, Effects stack)
    {
        auto& object = scene().createObject(layer, start, end);
        object->effects = std::move(stack);
        for (auto& e : object->effects) effectsKept.push_back(e);
        scene().updateLayers();
        return object;
    }
    // A picture of the frame's size drawn 1:1 over the whole frame.
    std::shared_ptr<Edit::Object> picture(int32_t layer, int32_t start, int32_t end, PictureSource::Pixel pixel)
    {
        const auto w = static_cast<uint32_t>(scene().width), h = static_cast<uint32_t>(scene().height);
        return place(
            layer, start, end,
            {std::make_shared<PictureSource>(w, h, std::move(pixel)), std::make_shared<Effect::VideoOutputEffect>()});
    }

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
    bool builtins_ = false;

    // How many pixels are not transparent.
    size_t covered(const Result& r)
    {
        size_t n = 0;
        for (const Px& p : r.pixels) n += p[3] > 1e-3f;
        return n;
    }
};

}  // namespace LayerControlTest
