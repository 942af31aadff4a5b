#pragma once
// The services the built-in filters run on (settings, 2D, GPU, shared
// resources and the effect service with the filters' constructor table),
// float pictures into and out of GPU images, and the box passes of the
// blur on the CPU, as the reference the GPU results are held against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "effect/BuiltinEffects.h"
#include "effect/EffectService.h"
#include "filters/BuiltinFilters.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "tests/effect/RegistryFixture.h"
#include "tests/media/resource/Half.h"

namespace FilterTest {

struct Px {
    float c[4] = {0, 0, 0, 0};
    float& operator[](int i) { return c[i]; }
    float operator[](int i) const { return c[i]; }
};

struct Picture {
    uint32_t w = 0, h = 0;
    std::vector<Px> px;
    Picture() = default;
    Picture(uint32_t width, uint32_t height) : w(width), h(height), px(size_t{width} * height) {}
    Px& at(uint32_t x, uint32_t y) { return px[size_t{y} * w + x]; }
    const Px& at(uint32_t x, uint32_t y) const { return px[size_t{y} * w + x]; }
    // Zero outside, as integer texel loads read.
    Px get(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h) return {};
        return at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    }
};

// A premultiplied picture with no two neighbours alike, some transparent.
inline Picture pattern(uint32_t w, uint32_t h)
{
    Picture p(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float a = ((x * 7 + y * 3) % 5 == 0) ? 0.0f : 0.25f + 0.75f * ((x * 13 + y * 29) % 11) / 10.0f;
            Px& q = p.at(x, y);
            q[0] = a * ((x * 5 + y) % 9) / 8.0f;
            q[1] = a * ((x + y * 7) % 6) / 5.0f;
            q[2] = a * ((x * 3 + y * 11) % 4) / 3.0f;
            q[3] = a;
        }
    return p;
}

// One box pass as the blur defines it: mode 0 grows by 2r along the axis
// (output x over source x - r), 1 keeps the size with zero outside, 2 keeps
// it continuing the edges; the output is cut to 16384.
inline Picture boxPass(const Picture& s, int mode, bool vertical, int r)
{
    if (r == 0) return s;
    const uint32_t grow = mode == 0 ? 2u * r : 0u;
    Picture o(std::min<uint32_t>(s.w + (vertical ? 0 : grow), 16384),
              std::min<uint32_t>(s.h + (vertical ? grow : 0), 16384));
    const float divide = 1.0f / static_cast<float>(2 * r + 1);
    for (uint32_t y = 0; y < o.h; ++y)
        for (uint32_t x = 0; x < o.w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int i = -r; i <= r; ++i) {
                int64_t sx = x, sy = y;
                int64_t& along = vertical ? sy : sx;
                along += i - (mode == 0 ? r : 0);
                if (mode == 2) {
                    sx = std::clamp<int64_t>(sx, 0, s.w - 1);
                    sy = std::clamp<int64_t>(sy, 0, s.h - 1);
                }
                const Px t = s.get(sx, sy);
                for (int c = 0; c < 4; ++c) sum[c] += t[c];
            }
            for (int c = 0; c < 4; ++c) o.at(x, y)[c] = static_cast<float>(sum[c]) * divide;
        }
    return o;
}

// The four passes of the blur, with the radii split as it splits them.
inline Picture boxBlur(Picture p, int radius, float aspect, int mode)
{
    if (radius == 0) return p;
    int v = radius, h = radius;
    if (aspect > 0) v = std::max(0, static_cast<int>((1.0f - aspect) * static_cast<float>(radius)));
    if (aspect < 0) h = std::max(0, static_cast<int>((1.0f + aspect) * static_cast<float>(radius)));
    p = boxPass(p, mode, true, v - v / 2);
    p = boxPass(p, mode, false, h - h / 2);
    p = boxPass(p, mode, true, v / 2);
    return boxPass(p, mode, false, h / 2);
}

// Half-float precision of the GPU images: relative, with a floor.
inline void expectPictureNear(const Picture& got, const Picture& want, float tolerance, const std::string& what)
{
    ASSERT_EQ(got.w, want.w) << what;
    ASSERT_EQ(got.h, want.h) << what;
    int reported = 0;
    for (uint32_t y = 0; y < got.h; ++y)
        for (uint32_t x = 0; x < got.w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float g = got.at(x, y)[c], e = want.at(x, y)[c];
                if (!(std::fabs(g - e) <= tolerance * std::max(1.0f, std::fabs(e))) && reported++ < 5)
                    ADD_FAILURE() << what << " at " << x << "," << y << " channel " << c << ": " << g << " want " << e;
            }
}

class FilterFixture : public RegistryTest::RegistryFixture {
protected:
    FilterFixture()
    {
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadMemory("[Config]\nShadowBufferSize=4\n");
        systemConfig.loadFile(System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf"),
                              true);
        styleConfig.loadMemory("[Font]\nControl=13,Noto Sans CJK JP\n");
        direct2D = std::make_unique<Media::Direct2DService>();
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
    ~FilterFixture() override
    {
        Filters::withdrawHooks();
        {
            Platform::Gpu::GpuLock lock;
            effects.reset();
        }
        Effect::setBuiltinConstructors({});
        resources.reset();
        direct3D.reset();
        direct2D.reset();
    }
    // The effect service with the filters installed (or the given table).
    Effect::EffectService& startEffects(Effect::BuiltinConstructorTable table = Filters::builtinConstructors())
    {
        Effect::setBuiltinConstructors(std::move(table));
        effects = std::make_unique<Effect::EffectService>();
        Filters::installHooks();
        return *effects;
    }

    std::unique_ptr<Media::ResourceBuffer> upload(const Picture& p)
    {
        std::vector<uint16_t> half;
        half.reserve(p.px.size() * 4);
        for (const Px& q : p.px)
            for (int c = 0; c < 4; ++c) half.push_back(Half::fromFloat(q[c]));
        Platform::Gpu::GpuLock lock;
        auto image = Media::ResourceBuffer::create(p.w, p.h, direct3D->pixelFormat);
        const Platform::Gpu::SubresourceData initial{half.data(), p.w * 8, 0};
        image->createTexture2D(&initial);
        return image;
    }
    static Picture download(const Media::ResourceBuffer& image)
    {
        Platform::Gpu::GpuLock lock;
        Picture p(image.width, image.height);
        std::vector<uint16_t> half(p.px.size() * 4);
        Media::CpuAccessBuffer::readBack(image.texture, half.data(), image.width * 8);
        for (size_t i = 0; i < p.px.size(); ++i)
            for (int c = 0; c < 4; ++c) p.px[i][c] = Half::toFloat(half[i * 4 + c]);
        return p;
    }
    // A second frame of p, the first one's result still held while it is
    // uploaded, makes no texture and no view.
    void expectWarmFrameMakesNothing(Effect::EffectBase& e, const Picture& p, const std::string& label)
    {
        auto image = e.filterVideo(context, upload(p));
        image = upload(p);
        const uint64_t before = direct3D->device->createdTextures(), views = direct3D->device->createdViews();
        image = e.filterVideo(context, std::move(image));
        EXPECT_EQ(direct3D->device->createdTextures(), before) << label;
        EXPECT_EQ(direct3D->device->createdViews(), views) << label;
    }
    // What a half-float image holds of a picture.
public:
    static Picture quantised(Picture p)
    {
        for (Px& q : p.px)
            for (int c = 0; c < 4; ++c) q[c] = Half::toFloat(Half::fromFloat(q[c]));
        return p;
    }

protected:
    System::IniFile mainSettings;
    System::IniFile systemConfig;
    System::IniFile styleConfig;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Effect::EffectService> effects;
    Render::ObjectContext context;
};

}  // namespace FilterTest
