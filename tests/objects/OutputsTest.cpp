// The output effects drawn through the render workers into a tiny frame,
// against pixels computed here from the placement and blend formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "objects/ObjectConstructors.h"
#include "objects/Outputs.h"
#include "render/AnchorEvent.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "tests/render/RenderFixture.h"

namespace {

using RenderTest::Px;
namespace Gpu = Platform::Gpu;

constexpr float tolerance = 2e-3f;  // half floats around 1

// An image given pixel by pixel (premultiplied), rows top first.
class PatternSource : public RenderTest::TestEffect {
public:
    PatternSource(uint32_t w, uint32_t h, std::vector<Px> pixels)
        : TestEffect(L"画像", kindInput, mediaVideo, "pattern", nullptr), w(w), h(h), pixels(std::move(pixels))
    {
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext&) override
    {
        std::vector<uint16_t> halves;
        for (const Px& p : pixels)
            for (float c : p) halves.push_back(Half::fromFloat(c));
        Gpu::GpuLock lock;
        auto image = std::make_unique<Media::ResourceBuffer>(w, h);
        auto& context = *Media::Direct3DService::Get().context;
        context.updateSubresource(image->texture, nullptr, halves.data(), w * 8);
        if (markedOpaque) image->markOpaque();
        if (poke) {
            const uint16_t white[4] = {Half::fromFloat(1), Half::fromFloat(1), Half::fromFloat(1), Half::fromFloat(1)};
            const Gpu::Box box{1, 1, 0, 2, 2, 1};
            context.updateSubresource(image->texture, &box, white, 8);
        }
        return image;
    }
    uint32_t w, h;
    std::vector<Px> pixels;
    // Said to be opaque as an image file's texture is; poke then writes one pixel.
    bool markedOpaque = false, poke = false;
};

// An image cleared to one colour, as filled figures are made; poke, when
// set, then writes one pixel after the clear.
class ClearedSource : public RenderTest::TestEffect {
public:
    ClearedSource(uint32_t w, uint32_t h, Px colour, bool poke = false)
        : TestEffect(L"画像", kindInput, mediaVideo, "cleared", nullptr), w(w), h(h), colour(colour), poke(poke)
    {
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext&) override
    {
        Gpu::GpuLock lock;
        auto image = std::make_unique<Media::ResourceBuffer>(w, h);
        image->clear(colour.data());
        if (poke) {
            const uint16_t white[4] = {Half::fromFloat(1), Half::fromFloat(1), Half::fromFloat(1), Half::fromFloat(1)};
            const Gpu::Box box{1, 1, 0, 2, 2, 1};
            Media::Direct3DService::Get().context->updateSubresource(image->texture, &box, white, 8);
        }
        return image;
    }
    uint32_t w, h;
    Px colour;
    bool poke;
};

// A camera whose matrix moves everything far to the right, so that an
// object drawn through it would leave the frame.
class ShiftingCamera : public RenderTest::RangeControl, public Render::CameraControlState {
public:
    explicit ShiftingCamera(int32_t range) : RangeControl(Render::ControlName::camera, "camera", nullptr, range)
    {
        viewProjection = Platform::Math::Matrix4::scaling(2.0f / 16, -2.0f / 8, 0) *
                         Platform::Math::Matrix4::translation(1.5f, 0, 0.5f);
    }
};

Px gradientPixel(int x, int y)
{
    return {0.1f + 0.2f * static_cast<float>(x), 0.1f + 0.3f * static_cast<float>(y), 0.5f, 1.0f};
}

std::vector<Px> gradient(int w, int h)
{
    std::vector<Px> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(gradientPixel(x, y));
    return px;
}

// Frame pixel (x, y) of the 16 x 8 frame -> pixel (u, v) of a w x h image
// centred on it and moved by (dx, dy), or none.
std::function<bool(int x, int y, int& u, int& v)> centredOnFrame(int w, int h, int dx, int dy)
{
    return [=](int x, int y, int& u, int& v) {
        u = x - (16 - w) / 2 - dx;
        v = y - (8 - h) / 2 - dy;
        return u >= 0 && u < w && v >= 0 && v < h;
    };
}

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value)
{
    auto* item = dynamic_cast<Effect::EffectItemNumber*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
    ASSERT_NE(item, nullptr);
    item->setValue(value, 0);
}

void setBlend(Effect::EffectBase& effect, int32_t mode)
{
    dynamic_cast<Effect::EffectItemSelect*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(L"合成モード"))
        ->value = mode;
}

class Outputs : public RenderTest::RenderFixture {
protected:
    // Each draw on frames of its own (16 x 8), with the objects of below
    // (bottom first) on the layers under it.
    Result draw(std::shared_ptr<Effect::EffectBase> output, uint32_t w, uint32_t h, std::vector<Px> pixels,
                std::vector<std::vector<std::shared_ptr<Effect::EffectBase>>> below = {})
    {
        const int32_t start = next_;
        next_ += 10;
        int32_t layer = 0;
        for (auto& b : below) place(layer++, start, start + 9, b);
        place(layer, start, start + 9, {std::make_shared<PatternSource>(w, h, std::move(pixels)), output});
        return renderFrame(start);
    }
    int32_t next_ = 0;

    static Px transparent() { return {0, 0, 0, 0}; }

    size_t covered(const Result& r)
    {
        size_t n = 0;
        for (const Px& p : r.pixels) n += p[3] > 1e-3f;
        return n;
    }
};

TEST_F(Outputs, PlacementMovesRotatesAndCollapsesTheImage)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, double>> items;
        // Frame pixel (x, y) -> image pixel, or none.
        std::function<bool(int x, int y, int& u, int& v)> map;
    };
    const auto centred = [](int dx, int dy) { return centredOnFrame(4, 2, dx, dy); };
    const auto none = [](int, int, int&, int&) { return false; };
    const std::vector<Case> cases = {
        {"centred", {}, centred(0, 0)},
        {"moved", {{L"X", 3}, {L"Y", -2}}, centred(3, -2)},
        {"centre moves the other way", {{L"中心X", 1}, {L"中心Y", 1}}, centred(-1, -1)},
        // 90 degrees about Z turns +x to +y (down): frame offset (-v', u').
        {"quarter turn",
         {{L"Z軸回転", 90}},
         [](int x, int y, int& u, int& v) {
             // Frame pixel centre relative to the frame centre.
             const float fx = static_cast<float>(x) + 0.5f - 8, fy = static_cast<float>(y) + 0.5f - 4;
             const float iu = fy, iv = -fx;  // image offset from its centre
             u = static_cast<int>(std::floor(iu + 2));
             v = static_cast<int>(std::floor(iv + 1));
             return iu > -2 && iu < 2 && iv > -1 && iv < 1;
         }},
        {"zoom 0", {{L"拡大率", 0}}, none},
        {"aspect 100", {{L"縦横比", 100}}, none},
        {"aspect -100", {{L"縦横比", -100}}, none},
        {"transparency 100", {{L"透明度", 100}}, none},
    };
    for (const Case& c : cases) {
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        for (const auto& [name, value] : c.items) setNumber(*output, name, value);
        const Result r = draw(output, 4, 2, gradient(4, 2));
        ASSERT_EQ(r.pixels.size(), 128u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                int u = 0, v = 0;
                const Px expected = c.map(x, y, u, v) ? gradientPixel(u, v) : transparent();
                expectNear(at(r, x, y), expected, tolerance,
                           std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
}

// The blend modes as the object program composes s (alpha av) over d.
Px composed(int mode, const Px& s, const Px& d, float av)
{
    Px r{};
    const float sa = s[3];
    auto channel = [&](int c) {
        const float sc = s[c], b = d[c];
        switch (mode) {
            case 1:
                return b * sa + sc;
            case 2:
                return b * sa - sc;
            case 3:
                return b * sc;
            case 4:
                return b * (sa - sc) + sc;
            case 5:
                return b < 0.5f ? 2 * b * sc : 2 * (b * (sa - sc) + sc) - sa;
            case 6:
                return std::max(sc, sa * b);
            case 7:
                return std::min(sc, sa * b);
            case 10:
                return std::min(sa, std::max(b * sa + sc - sa, 0.0f));
            case 11:
                return std::min(sa, std::max(2 * sc + b * sa - sa, 0.0f));
            case 12:
                return std::fabs(b * sa - sc);
            default:
                return sc;
        }
    };
    if (mode == 8 || mode == 9) {
        Px t{d[0] * sa, d[1] * sa, d[2] * sa, 0};
        const Px& luma = mode == 8 ? s : t;
        const Px& chroma = mode == 8 ? t : s;
        const float y = luma[0] * 0.299f + luma[1] * 0.587f + luma[2] * 0.114f;
        const float cb = chroma[0] * -0.169f + chroma[1] * -0.331f + chroma[2] * 0.5f;
        const float cr = chroma[0] * 0.5f + chroma[1] * -0.419f + chroma[2] * -0.081f;
        r = {y + 1.402f * cr, y - 0.344f * cb - 0.714f * cr, y + 1.772f * cb, sa};
    } else {
        for (int c = 0; c < 3; ++c) r[c] = channel(c);
        r[3] = sa;
    }
    if (mode >= 20) {
        const float a0 = sa * av;
        Px c{};
        float a = 0;
        for (int i = 0; i < 4; ++i) c[i] = mode == 23 ? d[i] : s[i] * av + d[i] * (mode == 21 ? 1 - a0 : 1.0f);
        a = mode == 22 ? std::max(d[3], a0) : mode == 23 ? std::max(d[3] - a0, 0.0f) : std::min(a0 + d[3], 1.0f);
        for (int i = 0; i < 4; ++i) r[i] = c[3] != 0 ? c[i] * a / c[3] : 0;
        return r;
    }
    // Over the frame with the premultiplied over state.
    Px out{};
    for (int i = 0; i < 4; ++i) out[i] = r[i] * av + d[i] * (1 - sa * av);
    return out;
}

std::vector<Px> readImage(Media::ResourceBuffer& image)
{
    std::vector<uint16_t> halves(size_t{image.width} * image.height * 4);
    {
        Gpu::GpuLock lock;
        Media::CpuAccessBuffer::readBack(image.texture, halves.data(), image.width * 8);
    }
    std::vector<Px> px;
    for (size_t i = 0; i < halves.size(); i += 4)
        px.push_back({Half::toFloat(halves[i]), Half::toFloat(halves[i + 1]), Half::toFloat(halves[i + 2]),
                      Half::toFloat(halves[i + 3])});
    return px;
}

TEST_F(Outputs, DrawToBufferComposesEveryBlendModeOverTheTarget)
{
    const Px s{0.3f, 0.2f, 0.45f, 0.6f}, d{0.2f, 0.7f, 0.4f, 0.8f};
    const float av = 0.75f;
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    std::vector<int> modes;
    for (int m = 0; m <= 12; ++m) modes.push_back(m);
    for (int m = 20; m <= 23; ++m) modes.push_back(m);
    for (int mode : modes) {
        PatternSource source(2, 2, std::vector<Px>(4, s));
        Render::ObjectContext ctx;
        std::unique_ptr<Media::ResourceBuffer> image = source.inputVideo(ctx), target;
        {
            Gpu::GpuLock lock;
            target = std::make_unique<Media::ResourceBuffer>(4, 4);
            const float fill[4] = {d[0], d[1], d[2], d[3]};
            target->clear(fill);
        }
        Render::OutputView view;
        view.alpha = av;
        view.blend = mode;
        output->drawToBuffer(view, *target, *image);
        const auto px = readImage(*target);
        const std::string what = "mode " + std::to_string(mode);
        expectNear(px[5], composed(mode, s, d, av), 4e-3f, what + " inside");
        expectNear(px[0], d, 1e-3f, what + " outside");
        Gpu::GpuLock lock;
        image.reset();
        target.reset();
    }
}

TEST_F(Outputs, AOneColourImageOverTheWholeFrameGivesWhatDrawingItGives)
{
    // Over a gradient below; an opaque one-colour image that covers the
    // frame unscaled replaces it, anything else composes or shows it.
    const Px opaque{0.25f, 0.5f, 0.75f, 1.0f}, half{0.1f, 0.2f, 0.3f, 0.5f};
    struct Case {
        const char* what;
        uint32_t w, h;
        Px colour;
        bool poke;
        double alpha;  // the output's 透明度
        double zoom;   // 拡大率
    };
    const Case cases[] = {
        {"opaque, frame-sized", 16, 8, opaque, false, 0, 100},
        {"opaque, larger than the frame", 20, 12, opaque, false, 0, 100},
        {"written after the clear", 16, 8, opaque, true, 0, 100},
        {"translucent colour", 16, 8, half, false, 0, 100},
        {"faded by the output", 16, 8, opaque, false, 50, 100},
        {"smaller than the frame", 8, 4, opaque, false, 0, 100},
        {"magnified over the frame", 8, 4, opaque, false, 0, 300},
    };
    for (const Case& c : cases) {
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        setNumber(*output, L"透明度", c.alpha);
        setNumber(*output, L"拡大率", c.zoom);
        const int32_t start = next_;
        next_ += 10;
        place(0, start, start + 9,
              {std::make_shared<PatternSource>(16, 8, gradient(16, 8)), std::make_shared<Effect::VideoOutputEffect>()});
        place(1, start, start + 9, {std::make_shared<ClearedSource>(c.w, c.h, c.colour, c.poke), output});
        const Result r = renderFrame(start);
        ASSERT_EQ(r.pixels.size(), 16u * 8u) << c.what;
        const float a = static_cast<float>(1.0 - c.alpha / 100);
        const auto k = static_cast<float>(c.zoom / 100);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const Px below = gradientPixel(x, y);
                const bool inside = std::abs(x + 0.5f - 8) < c.w * k / 2 && std::abs(y + 0.5f - 4) < c.h * k / 2;
                // The poked pixel of a frame-sized image lies at frame pixel (1, 1).
                const Px top = c.poke && x == 1 && y == 1 ? Px{1, 1, 1, 1} : c.colour;
                Px want = below;
                if (inside)
                    for (int i = 0; i < 4; ++i) want[i] = top[i] * a + below[i] * (1 - top[3] * a);
                expectNear(r.pixels[static_cast<size_t>(y) * 16 + x], want, tolerance,
                           std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
}

TEST_F(Outputs, AnOpaqueImageGivesWhatDrawingItGives)
{
    // A gradient said to be opaque over another one below: upright at whole
    // pixels its texels replace the frame's, in part off the frame too;
    // turned, written after it was said, or faded, it is drawn as before.
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, double>> items;
        bool poke;
        // Frame pixel -> image pixel, or none.
        std::function<bool(int x, int y, int& u, int& v)> map;
    };
    const auto moved = [](int dx, int dy) { return centredOnFrame(8, 4, dx, dy); };
    const Case cases[] = {
        {"centred", {}, false, moved(0, 0)},
        {"partly off the frame", {{L"X", -7}, {L"Y", 3}}, false, moved(-7, 3)},
        {"written after", {}, true, moved(0, 0)},
        {"faded", {{L"透明度", 50}}, false, moved(0, 0)},
        {"half turn",
         {{L"Z軸回転", 180}},
         false,
         [](int x, int y, int& u, int& v) {
             u = 11 - x;
             v = 5 - y;
             return u >= 0 && u < 8 && v >= 0 && v < 4;
         }},
    };
    for (const Case& c : cases) {
        auto output = std::make_shared<Effect::VideoOutputEffect>();
        double alpha = 1;
        for (const auto& [name, value] : c.items) {
            setNumber(*output, name, value);
            if (std::wstring(name) == L"透明度") alpha = 1 - value / 100;
        }
        const int32_t start = next_;
        next_ += 10;
        std::vector<Px> below(16 * 8, Px{0.3f, 0.1f, 0.2f, 0.5f});
        place(0, start, start + 9,
              {std::make_shared<PatternSource>(16, 8, below), std::make_shared<Effect::VideoOutputEffect>()});
        auto source = std::make_shared<PatternSource>(8, 4, gradient(8, 4));
        source->markedOpaque = true;
        source->poke = c.poke;
        place(1, start, start + 9, {source, output});
        const Result r = renderFrame(start);
        ASSERT_EQ(r.pixels.size(), 16u * 8u) << c.what;
        const auto a = static_cast<float>(alpha);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const Px d = below[static_cast<size_t>(y) * 16 + x];
                int u = 0, v = 0;
                Px want = d;
                if (c.map(x, y, u, v)) {
                    const Px top = c.poke && u == 1 && v == 1 ? Px{1, 1, 1, 1} : gradientPixel(u, v);
                    for (int i = 0; i < 4; ++i) want[i] = top[i] * a + d[i] * (1 - top[3] * a);
                }
                expectNear(r.pixels[static_cast<size_t>(y) * 16 + x], want, tolerance,
                           std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
}

TEST_F(Outputs, AnOpaqueImageHalvedIsTheMeanOfItsTexelsAndLeavesTheRestOfTheFrame)
{
    std::vector<Px> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            texels.push_back({static_cast<float>((x * 5 + y * 3) % 7) / 6, static_cast<float>((x * x + y) % 5) / 4,
                              (x + y) % 2 ? 0.9f : 0.1f, 1.0f});
    const Px background{0.3f, 0.1f, 0.2f, 0.5f};
    auto source = std::make_shared<PatternSource>(8, 4, texels);
    source->markedOpaque = true;
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    setNumber(*output, L"拡大率", 50);
    const int32_t start = next_;
    next_ += 10;
    place(0, start, start + 9,
          {std::make_shared<PatternSource>(16, 8, std::vector<Px>(16 * 8, background)),
           std::make_shared<Effect::VideoOutputEffect>()});
    place(1, start, start + 9, {source, output});
    const Result r = renderFrame(start);
    ASSERT_EQ(r.pixels.size(), 16u * 8u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            Px want = background;
            // Centred: 4 x 2 pixels from (6, 3).
            if (x >= 6 && x < 10 && y >= 3 && y < 5)
                for (int i = 0; i < 4; ++i) {
                    want[i] = 0;
                    for (int k = 0; k < 4; ++k)
                        want[i] += texels[static_cast<size_t>((y - 3) * 2 + k / 2) * 8 + (x - 6) * 2 + k % 2][i] / 4;
                }
            expectNear(at(r, x, y), want, tolerance, "at " + std::to_string(x) + "," + std::to_string(y));
        }
}

TEST_F(Outputs, AlphaModesDrawAsNormalThroughTheFrameAndTheItemKeepsAScriptMode)
{
    const Px s{0.3f, 0.2f, 0.45f, 0.6f}, background{0.2f, 0.7f, 0.4f, 1.0f};
    const auto fill = [&] {
        std::vector<std::shared_ptr<Effect::EffectBase>> stack{
            std::make_shared<PatternSource>(16, 8, std::vector<Px>(128, background)),
            std::make_shared<Effect::VideoOutputEffect>()};
        return stack;
    };
    // Mode 21 set on the item (as a script sets the view) draws as mode 0.
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    setBlend(*output, 21);
    Result r = draw(output, 2, 2, std::vector<Px>(4, s), {fill()});
    expectNear(at(r, 7, 3), composed(0, s, background, 1), 3e-3f, "mode 21 as normal");
    expectNear(at(r, 0, 0), background, 1e-3f, "outside");
    auto added = std::make_shared<Effect::VideoOutputEffect>();
    setBlend(*added, 1);
    setNumber(*added, L"透明度", 50);
    r = draw(added, 2, 2, std::vector<Px>(4, s), {fill()});
    expectNear(at(r, 8, 4), composed(1, s, background, 0.5f), 3e-3f, "add at half");
}

TEST_F(Outputs, ShrunkImagesAverageTheirFootprint)
{
    // Columns of one white texel and three black ones, shrunk to a quarter:
    // each frame pixel covers four columns, an area average of 0.25.
    std::vector<Px> stripes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) stripes.push_back(x % 4 == 0 ? Px{1, 1, 1, 1} : Px{0, 0, 0, 1});
    auto output = std::make_shared<Effect::VideoOutputEffect>();
    setNumber(*output, L"拡大率", 25);
    const Result r = draw(output, 8, 8, stripes);
    for (int y = 3; y <= 4; ++y)
        for (int x = 7; x <= 8; ++x) {
            EXPECT_NEAR(at(r, x, y)[0], 0.25f, 0.04f) << x << "," << y;
            EXPECT_NEAR(at(r, x, y)[3], 1.0f, 2e-3f) << x << "," << y;
        }
    EXPECT_EQ(covered(r), 4u);
}

TEST_F(Outputs, SimpleOutputCopiesWholePixelsAndResamplesOtherwise)
{
    // A 3 x 3 image in a 16 x 8 frame lies half a pixel off the grid: the
    // offsets -6.5 and -2.5 round away from zero, so its top left is (7, 3).
    const auto image = gradient(3, 3);
    struct Case {
        const char* what;
        double zoom;
        int x;
    };
    for (const Case& c : {Case{"exact", 100, 0}, Case{"moved", 100, -2}}) {
        auto output = std::make_shared<Effect::SimpleOutputEffect>();
        setNumber(*output, L"拡大率", c.zoom);
        setNumber(*output, L"X", c.x + 0.4);  // taken to whole pixels
        const Result r = draw(output, 3, 3, image);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const int u = x - 7 - c.x, v = y - 3;
                const Px expected = u >= 0 && u < 3 && v >= 0 && v < 3 ? gradientPixel(u, v) : transparent();
                expectNear(at(r, x, y), expected, tolerance,
                           std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
    // 100.001 resamples: the image centred on the half pixel blends neighbours.
    auto output = std::make_shared<Effect::SimpleOutputEffect>();
    setNumber(*output, L"拡大率", 100.001);
    const Result r = draw(output, 3, 3, image);
    const Px p = at(r, 7, 3);
    EXPECT_GT(std::fabs(p[0] - gradientPixel(0, 0)[0]), 0.05f) << "resampled, not copied";
}

TEST_F(Outputs, SimpleOutputIgnoresCameraAndGroup)
{
    const Px white{1, 1, 1, 1};
    auto camera = std::make_shared<ShiftingCamera>(1);
    auto simple = std::make_shared<Effect::SimpleOutputEffect>();
    setNumber(*simple, L"拡大率", 200);
    Result r = draw(simple, 2, 2, std::vector<Px>(4, white), {{camera}});
    expectNear(at(r, 8, 4), white, tolerance, "under a camera, drawn at its own place");
    EXPECT_EQ(covered(r), 16u);
    r = draw(std::make_shared<Effect::VideoOutputEffect>(), 2, 2, std::vector<Px>(4, white), {{camera}});
    EXPECT_EQ(covered(r), 0u) << "the full output goes through the camera";
    auto group = std::make_shared<RenderTest::GroupControl>("group", nullptr, 1, 5, 0);
    auto output = std::make_shared<Effect::SimpleOutputEffect>();
    setNumber(*output, L"拡大率", 200);  // resampled: drawn through drawObject
    r = draw(output, 2, 2, std::vector<Px>(4, white), {{group}});
    expectNear(at(r, 8, 4), white, tolerance, "in a group, drawn at its own place");
    EXPECT_EQ(covered(r), 16u);
    // The full output follows the group.
    r = draw(std::make_shared<Effect::VideoOutputEffect>(), 2, 2, std::vector<Px>(4, white), {{group}});
    expectNear(at(r, 13, 4), white, tolerance, "the full output moves with the group");
}

TEST_F(Outputs, TheEffectServiceMakesTheWorkingClassesOfTheInstalledTable)
{
    effects.reset();
    Effect::setBuiltinConstructors(Objects::constructors());
    {
        Effect::EffectService service;
        struct Case {
            const wchar_t* name;
            std::function<bool(Effect::EffectBase*)> is;
        };
        const Case cases[] = {
            {L"標準描画", [](Effect::EffectBase* e) { return dynamic_cast<Effect::VideoOutputEffect*>(e) != nullptr; }},
            {L"映像再生", [](Effect::EffectBase* e) { return dynamic_cast<Effect::MovieOutputEffect*>(e) != nullptr; }},
            {L"基本出力",
             [](Effect::EffectBase* e) { return dynamic_cast<Effect::SimpleOutputEffect*>(e) != nullptr; }},
            {L"音声再生", [](Effect::EffectBase* e) { return dynamic_cast<Effect::AudioOutputEffect*>(e) != nullptr; }},
        };
        for (const Case& c : cases) {
            Effect::EffectDefine& define = service.findEffect(c.name);
            EXPECT_TRUE(c.is(&define.getPrototype()));
            EXPECT_TRUE(c.is(service.createEffect(c.name).get()));
        }
        // Entries without a working class keep their data-only form.
        EXPECT_NE(dynamic_cast<Effect::ItemOnly::BokashiFilter*>(&service.findEffect(L"ぼかし").getPrototype()),
                  nullptr);
    }
    Effect::setBuiltinConstructors({});
    effects = std::make_unique<Effect::EffectService>();
}

namespace {

// The 16 x 8 video shown 1:1.
struct OneToOne : Anchor::AnchorControl {
    Anchor::VideoRect getVideoRect() const override { return {0, 0, 16, 8}; }
    const Anchor::AnchorList& getAnchorList() const override { return *list; }
    std::span<const Anchor::SnapPoint> getSnapPoints() const override { return {}; }
    const Anchor::AnchorList* list = nullptr;
};

}  // namespace

TEST_F(Outputs, TheMovingOutputsShowTheirObjectsAreaInThePreviewAndADragMovesIt)
{
    const std::function<std::shared_ptr<Effect::EffectBase>()> makers[] = {
        [] { return std::make_shared<Effect::VideoOutputEffect>(); },
        [] { return std::make_shared<Effect::MovieOutputEffect>(); },
    };
    Media::RenderBuffer target(10);
    target.width = 16;
    target.height = 8;
    int32_t layer = 0;
    for (const auto& make : makers) {
        auto output = make();
        setNumber(*output, L"X", 3);
        auto o = place(layer, 0, 9, {std::make_shared<PatternSource>(4, 2, gradient(4, 2)), output});
        scene().focusObject = o;
        Anchor::AnchorList list;
        Render::ObjectContext ctx;
        ctx.scene = &scene();
        ctx.layer = layer++;
        ctx.frame = 4;
        ctx.time = 4;
        ctx.setObject(o);
        ctx.view.target = &target;
        ctx.anchors = &list;
        output->collectAnchor(ctx, 4, 2);
        ASSERT_FALSE(list.empty()) << layer;
        const Anchor::AnchorItem& area = list[0];
        EXPECT_EQ(area.type, Anchor::AnchorItem::typeRectangle);
        EXPECT_EQ(area.index, Anchor::AnchorItem::indexWholeObject);
        const auto p = list.points(area);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_NEAR(p[0].x, 1 / 8.0f, 1e-5f);
        EXPECT_NEAR(p[2].x, 5 / 8.0f, 1e-5f);
        OneToOne control;
        control.list = &list;
        auto e = Anchor::AnchorEvent::fromItem(area, &control, Anchor::AnchorEvent::codeDrag);
        e.lastX = 2;
        EXPECT_TRUE(output->anchorEvent(e));
        auto* x = dynamic_cast<Effect::EffectItemNumber*>(dynamic_cast<Effect::BuiltinEffect&>(*output).findItem(L"X"));
        EXPECT_NEAR(x->valueAt(0), 5, 1e-9) << layer;
    }
    // "基本出力" has no anchors of its own.
    auto simple = std::make_shared<Effect::SimpleOutputEffect>();
    auto o = place(layer, 0, 9, {std::make_shared<PatternSource>(4, 2, gradient(4, 2)), simple});
    scene().focusObject = o;
    Anchor::AnchorList list;
    Render::ObjectContext ctx;
    ctx.scene = &scene();
    ctx.layer = layer;
    ctx.frame = 4;
    ctx.setObject(o);
    ctx.view.target = &target;
    ctx.anchors = &list;
    simple->collectAnchor(ctx, 4, 2);
    EXPECT_TRUE(list.empty());
}

// ---------------------------------------------------------------------------

struct Block {
    Media::AudioBuffer buffer;
    Block(int samples, std::vector<std::vector<float>> channels)
    {
        buffer.allocate(samples, static_cast<int>(channels.size()));
        for (int c = 0; c < static_cast<int>(channels.size()); ++c)
            for (int i = 0; i < samples; ++i) buffer.getChannel(c)[i] = channels[c][i % channels[c].size()];
    }
};

TEST(OutputAudio, MixAddsWithTheGainsOverTheShorterLength)
{
    struct Case {
        const char* what;
        int outSamples, outChannels;
        int inSamples;
        std::vector<std::vector<float>> in;
        float gl, gr;
        std::vector<float> left, right;  // expected at samples 0, 1 and the last output one
    };
    const std::vector<Case> cases = {
        {"stereo", 19, 2, 19, {{0.5f}, {-0.25f}}, 2, 3, {2.0f, 2.0f, 2.0f}, {0.25f, 0.25f, 0.25f}},
        {"mono source feeds both", 19, 2, 19, {{0.5f}}, 2, 3, {2.0f, 2.0f, 2.0f}, {2.5f, 2.5f, 2.5f}},
        {"mono output sums", 19, 1, 19, {{0.5f}, {-0.25f}}, 2, 3, {1.25f, 1.25f, 1.25f}, {}},
        {"longer source adds only the output's length",
         9,
         2,
         40,
         {{0.5f}, {0.5f}},
         1,
         1,
         {1.5f, 1.5f, 1.5f},
         {1.5f, 1.5f, 1.5f}},
        {"volume 0 adds nothing", 19, 2, 19, {{0.5f}, {0.5f}}, 0, 0, {1, 1, 1}, {1, 1, 1}},
        {"gain 10 does not clip", 19, 2, 19, {{0.5f}, {0.5f}}, 10, 10, {6, 6, 6}, {6, 6, 6}},
    };
    for (const Case& c : cases) {
        Block out(c.outSamples, std::vector<std::vector<float>>(c.outChannels, {1.0f}));
        Block in(c.inSamples, c.in);
        Render::AudioObjectContext ctx;
        ctx.gainLeft = c.gl;
        ctx.gainRight = c.gr;
        Effect::OutputAudioEffect::mixAudio(ctx, out.buffer, in.buffer);
        const int last = c.outSamples - 1;
        const int at[3] = {0, 1, last};
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(out.buffer.getChannel(0)[at[k]], c.left[k]) << c.what << " left " << at[k];
            if (!c.right.empty()) {
                EXPECT_FLOAT_EQ(out.buffer.getChannel(1)[at[k]], c.right[k]) << c.what << " right " << at[k];
            }
        }
    }
    // A shorter source leaves the rest of the output as it was.
    Block out(20, {{1.0f}, {1.0f}});
    Block in(11, {{0.5f}, {0.5f}});
    Render::AudioObjectContext ctx;
    Effect::OutputAudioEffect::mixAudio(ctx, out.buffer, in.buffer);
    EXPECT_FLOAT_EQ(out.buffer.getChannel(0)[10], 1.5f);
    for (int i = 11; i < 20; ++i) EXPECT_FLOAT_EQ(out.buffer.getChannel(1)[i], 1.0f) << i;
}

}  // namespace
