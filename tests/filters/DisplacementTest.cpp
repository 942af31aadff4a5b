// "ディスプレイスメントマップ": a map from the request's image cache moves,
// magnifies or turns the object through the real shaders; the settings
// panel shows only the chosen method's amounts.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "core/Singleton.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemMaskSelect.h"
#include "effect/EffectItemNumber.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ResourceCache.h"

using namespace FilterTest;

namespace {

Px bilinearZero(const Picture& p, float x, float y)
{
    x -= 0.5f;
    y -= 0.5f;
    const float fx = std::floor(x), fy = std::floor(y), ax = x - fx, ay = y - fy;
    const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    const Px a = p.get(ix, iy), b = p.get(ix + 1, iy), c = p.get(ix, iy + 1), d = p.get(ix + 1, iy + 1);
    Px out;
    for (int k = 0; k < 4; ++k) out[k] = (a[k] * (1 - ax) + b[k] * ax) * (1 - ay) + (c[k] * (1 - ax) + d[k] * ax) * ay;
    return out;
}

class Displacement : public ItemFixture {
protected:
    Displacement() : cache(1 << 20)
    {
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        filter = make(L"ディスプレイスメントマップ");
        // An opaque white map of 4 x 4 from the request's cache.
        Picture white(4, 4);
        for (Px& q : white.px) q = {{1, 1, 1, 1}};
        cache.insert("white", std::shared_ptr<Media::ResourceBuffer>(upload(white)));
        context.cache = &cache;
        auto& map = *dynamic_cast<Effect::EffectItemMaskSelect*>(filter->findItem(L"マップの種類"));
        map.figure = -1;
        map.path = L"*white";
        set(*filter, L"ぼかし", 0);
    }
    ~Displacement() override
    {
        filter.reset();
        context.cache = nullptr;
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        System::releaseInstance<Media::ImageService>();
    }
    bool unchanged(const Picture& src)
    {
        auto image = upload(src);
        Media::ResourceBuffer* raw = image.get();
        return filter->filterVideo(context, std::move(image)).get() == raw;
    }

    Render::ResourceCache cache;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    std::shared_ptr<Effect::BuiltinEffect> filter;
};

}  // namespace

TEST_F(Displacement, NoMapOrACollapsedOneLeavesTheVeryInput)
{
    const Picture src = pattern(6, 6);
    set(*filter, L"変形X", 5);
    struct Case {
        double size, aspect;
        bool fit;
        const char* path;
        bool same;
    };
    for (const Case& c : {Case{0, 0, false, "*white", true}, Case{0, 0, true, "*white", true},
                          Case{200, 100, false, "*white", true}, Case{200, -100, false, "*white", true},
                          Case{200, 0, false, "*missing", true}, Case{200, 100, true, "*white", false}}) {
        set(*filter, L"サイズ", c.size);
        set(*filter, L"縦横比", c.aspect);
        tick(*filter, L"元のサイズに合わせる", c.fit);
        dynamic_cast<Effect::EffectItemMaskSelect*>(filter->findItem(L"マップの種類"))->path =
            System::String::utf8ToWide(c.path);
        EXPECT_EQ(unchanged(src), c.same) << c.size << " " << c.aspect << " " << c.fit << " " << c.path;
    }
}

TEST_F(Displacement, AWhiteMapMovesMagnifiesOrTurnsWhatItCovers)
{
    const Picture src = quantised(pattern(24, 24));
    // Fitted, the map covers the object whatever "縦横比" says; its inside
    // (away from the bilinear edge of the 4 x 4 map) reads full white.
    tick(*filter, L"元のサイズに合わせる");
    set(*filter, L"縦横比", 100);
    struct Case {
        int32_t method;
        const wchar_t* item;
        double amount;
        const char* what;
    };
    for (const Case& c : {Case{0, L"変形X", 3, "move"}, Case{1, L"拡大変形", 100, "magnify"},
                          Case{1, L"拡大変形", -100, "reduce"}, Case{2, L"回転変形", 25, "quarter turn"}}) {
        choose(*filter, L"変形方法", c.method);
        set(*filter, L"変形X", 0);
        set(*filter, L"拡大変形", 0);
        set(*filter, L"回転変形", 0);
        set(*filter, c.item, c.amount);
        const Picture out = run(*filter, src);
        int checked = 0;
        for (uint32_t y = 3; y <= 19; ++y)
            for (uint32_t x = 3; x <= 19; ++x) {
                const float qx = x + 0.5f - 12, qy = y + 0.5f - 12;
                float sx, sy;  // where the pixel reads, from the map centre
                if (c.method == 0) {
                    sx = qx + 3, sy = qy;
                } else if (c.method == 1) {
                    const float k = c.amount > 0 ? 0.5f : 2.0f;
                    sx = qx * k, sy = qy * k;
                } else {
                    // The pixel's box turned by -90 degrees about the centre.
                    sx = qy, sy = -qx - 1;
                }
                const Px want = bilinearZero(src, 12 + sx, 12 + sy);
                for (int k = 0; k < 4; ++k)
                    if (std::fabs(out.at(x, y)[k] - want[k]) > 0.01f && checked++ < 5)
                        ADD_FAILURE() << c.what << " at " << x << "," << y << ": " << out.at(x, y)[k] << " want "
                                      << want[k];
            }
    }
}

TEST_F(Displacement, OutsideASmallMapThePixelsPass)
{
    const Picture src = quantised(pattern(24, 24));
    set(*filter, L"サイズ", 8);  // the 4 x 4 map drawn 8 pixels wide at the centre
    set(*filter, L"変形X", 2);
    set(*filter, L"X", -4);
    const Picture out = run(*filter, src);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 16; x < 24; ++x) EXPECT_EQ(out.at(x, y)[0], src.at(x, y)[0]) << x << "," << y;
    // Under the map's middle the picture moved by 2.
    EXPECT_NEAR(out.at(8, 12)[1], src.at(10, 12)[1], 1e-3);
}

TEST_F(Displacement, TheMethodShowsItsAmountsAndRebuildsThePanel)
{
    struct Case {
        int32_t method;
        bool move, scale, turn;
    };
    for (const Case& c : {Case{1, false, true, false}, Case{2, false, false, true}, Case{0, true, false, false}}) {
        choose(*filter, L"変形方法", c.method);
        Edit::UpdateSection scope;
        Effect::EffectBase::NotifyParam param;
        param.code = 1;
        param.scope = &scope;
        param.item = filter->findItem(L"変形方法");
        EXPECT_FALSE(filter->command(param));
        EXPECT_TRUE(scope.rebuildSettingPanel && scope.refreshTimeSetting && scope.refreshColorSetting &&
                    scope.refreshTextSetting);
        const auto shown = [&](const wchar_t* name) {
            return dynamic_cast<Effect::EffectItemNumber*>(filter->findItem(name))->shown;
        };
        EXPECT_EQ(shown(L"変形X"), c.move);
        EXPECT_EQ(shown(L"変形Y"), c.move);
        EXPECT_EQ(shown(L"拡大変形"), c.scale);
        EXPECT_EQ(shown(L"拡大縦横"), c.scale);
        EXPECT_EQ(shown(L"回転変形"), c.turn);
    }
    Effect::EffectBase::NotifyParam other;
    other.code = 2;
    EXPECT_FALSE(filter->command(other));
}

TEST_F(Displacement, ABlurredMapGrowsByTheRadiusScaledLikeTheMap)
{
    const Picture src = quantised(pattern(24, 24));
    set(*filter, L"サイズ", 8);  // the 4 x 4 map at twice its size: 8 pixels across
    set(*filter, L"変形X", 2);
    const auto moved = [&](uint32_t x) {
        const Picture out = run(*filter, src);
        return std::fabs(out.at(x, 12)[0] - src.at(x, 12)[0]) + std::fabs(out.at(x, 12)[1] - src.at(x, 12)[1]) > 1e-3f;
    };
    // 5.5 pixels right of the centre: outside the sharp map, inside the one
    // blurred by 2 map texels (4 pixels) on each side; 10.5: outside both.
    EXPECT_FALSE(moved(17));
    EXPECT_TRUE(moved(12));
    set(*filter, L"ぼかし", 2);
    EXPECT_TRUE(moved(17));
    EXPECT_FALSE(moved(22));
}
