// "マスク": figures, picture files and cached images placed, sized and
// inverted over the image, through the media caches and the real shaders.
#include <gtest/gtest.h>

#include <cmath>

#include "ItemFixture.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "effect/EffectItemMaskSelect.h"
#include "filters/ClipFilters.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "render/ResourceCache.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestSupport.h"

using namespace FilterTest;

namespace {

template <class Alpha>
Picture scaled(const Picture& src, Alpha alpha)
{
    Picture want = src;
    for (uint32_t y = 0; y < src.h; ++y)
        for (uint32_t x = 0; x < src.w; ++x)
            for (int c = 0; c < 4; ++c) want.at(x, y)[c] *= alpha(x, y);
    return want;
}

class Masks : public ItemFixture {
protected:
    Masks()
    {
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Plugin::ScratchBuffers>();
        mainSettings.loadMemory("[Input.WIC image file reader]\next=png\n");
        input = &System::acquireInstance<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input);
        mask = make(L"マスク");
    }
    ~Masks() override
    {
        mask.reset();
        caches.reset();
        System::releaseInstance<Plugin::InputService>();
        System::releaseInstance<Plugin::ScratchBuffers>();
        System::releaseInstance<Media::ImageService>();
    }
    Effect::EffectItemMaskSelect& select()
    {
        return *dynamic_cast<Effect::EffectItemMaskSelect*>(mask->findItem(L"マスクの種類"));
    }
    static Picture white(uint32_t w, uint32_t h)
    {
        Picture p(w, h);
        for (Px& q : p.px) q = {{1, 1, 1, 1}};
        return p;
    }

    TestSupport::TempDir dir;
    Plugin::InputService* input = nullptr;
    std::unique_ptr<Cache::CacheService> caches;
    std::shared_ptr<Effect::BuiltinEffect> mask;
};

}  // namespace

TEST_F(Masks, TheDefaultCircleKeepsADiscOrPunchesAHole)
{
    const Picture src = white(400, 400);
    for (bool invert : {false, true}) {
        tick(*mask, L"マスクの反転", invert);
        const Picture got = run(*mask, src);
        ASSERT_EQ(got.w, 400u);
        double covered = 0;
        int wrong = 0;
        for (uint32_t y = 0; y < 400; ++y)
            for (uint32_t x = 0; x < 400; ++x) {
                const double r = std::hypot(x + 0.5 - 200, y + 0.5 - 200);
                const float a = got.at(x, y)[3];
                covered += invert ? 1 - a : a;
                const float want = invert ? (r < 48 ? 0.0f : r > 52 ? 1.0f : a) : (r < 48 ? 1.0f : r > 52 ? 0.0f : a);
                if (std::fabs(a - want) > 2e-3f || std::fabs(got.at(x, y)[0] - a) > 2e-3f) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << invert;
        // A disc 100 pixels across (the figure list draws its circle half a
        // pixel inside the box).
        EXPECT_NEAR(covered, 3.14159265 * 49.5 * 49.5, 0.005 * 3.14159265 * 50 * 50) << invert;
    }
}

TEST_F(Masks, AnEmptyMaskClearsUnlessInvertedAndFitIgnoresTheAspect)
{
    const Picture src = opaquePattern(20, 10);
    struct Case {
        double size, aspect;
        bool fit, invert;
        bool cleared;
    };
    for (const Case& c :
         {Case{0, 0, false, false, true}, Case{0, 0, false, true, false}, Case{100, 100, false, false, true},
          Case{100, -100, false, true, false}, Case{0.4, 0, true, false, true}}) {
        set(*mask, L"サイズ", c.size);
        set(*mask, L"縦横比", c.aspect);
        tick(*mask, L"元のサイズに合わせる", c.fit);
        tick(*mask, L"マスクの反転", c.invert);
        auto image = upload(src);
        Media::ResourceBuffer* raw = image.get();
        image = mask->filterVideo(context, std::move(image));
        EXPECT_EQ(image.get(), raw);
        expectPictureNear(download(*image), c.cleared ? Picture(20, 10) : src, 0,
                          "size " + std::to_string(c.size) + " aspect " + std::to_string(c.aspect));
    }
    // Fitted, the circle becomes the ellipse inscribed in the image whatever
    // the aspect says.
    set(*mask, L"サイズ", 100);
    tick(*mask, L"元のサイズに合わせる");
    tick(*mask, L"マスクの反転", false);
    set(*mask, L"縦横比", 0);
    const Picture fitted = run(*mask, src);
    set(*mask, L"縦横比", 100);
    expectPictureNear(run(*mask, src), fitted, 0, "aspect 100 fitted");
    for (auto [x, y] : {std::pair{10u, 5u}, {2u, 5u}, {17u, 5u}, {10u, 1u}})
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(fitted.at(x, y)[c], src.at(x, y)[c], 2e-2f) << x << "," << y;
    for (auto [x, y] : {std::pair{0u, 0u}, {19u, 0u}, {0u, 9u}, {19u, 9u}}) EXPECT_LT(fitted.at(x, y)[3], 0.05f);
}

TEST_F(Masks, PicturesAndCachedImagesMaskByTheirBrightness)
{
    // Left half white, right half black: fitted over the image, the left
    // half stays.
    Fixtures::Picture half{4, 2, {}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) half.rgba.push_back(c == 3 || x < 2 ? 255 : 0);
    TestSupport::writeFile(dir.file("half.png"), Fixtures::png(half, Fixtures::PngForm::Rgba8));
    const Picture src = opaquePattern(16, 8);
    tick(*mask, L"元のサイズに合わせる");
    select().setFilePath(dir.wfile(L"half.png"));
    const Picture fromFile = run(*mask, src);
    // Stretched 4 x over the image and read bilinearly with a transparent
    // border: the edges of the picture fade too.
    const auto texel = [](double i, double j) { return i >= 0 && i < 2 && j >= 0 && j < 2 ? 1.0 : 0.0; };
    const Picture want = scaled(src, [&](uint32_t x, uint32_t y) {
        const double i = (x + 0.5) / 4 - 0.5, j = (y + 0.5) / 4 - 0.5;
        const double i0 = std::floor(i), j0 = std::floor(j), fi = i - i0, fj = j - j0;
        return static_cast<float>((texel(i0, j0) * (1 - fi) + texel(i0 + 1, j0) * fi) * (1 - fj) +
                                  (texel(i0, j0 + 1) * (1 - fi) + texel(i0 + 1, j0 + 1) * fi) * fj);
    });
    expectPictureNear(fromFile, want, 1e-2f, "file");

    // The same picture as a temporary image of the request.
    Render::ResourceCache cache(1 << 20);
    Picture halfPicture(4, 2);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) halfPicture.at(x, y) = x < 2 ? Px{{1, 1, 1, 1}} : Px{{0, 0, 0, 1}};
    cache.insert("half", std::shared_ptr<Media::ResourceBuffer>(upload(halfPicture)));
    context.cache = &cache;
    select().path = L"*half";
    expectPictureNear(run(*mask, src), fromFile, 2e-3f, "cached");
    select().path = L"*missing";
    expectPictureNear(run(*mask, src), src, 0, "missing cached");
    context.cache = nullptr;

    // A file that is not there, and no source at all, change nothing.
    select().setFilePath(dir.wfile(L"absent.png"));
    expectPictureNear(run(*mask, src), src, 0, "missing file");
    select().path.clear();
    expectPictureNear(run(*mask, src), src, 0, "no source");
}

TEST_F(Masks, TheMaskMovesTurnsSqueezesAndBlurs)
{
    // A 6 x 6 white square figure on a wide image: moved by (X, Y), then the
    // square turned by 45 degrees reaches further along the axes.
    const Picture src = white(40, 20);
    select().figure = 2;  // "四角形"
    set(*mask, L"サイズ", 6);
    set(*mask, L"X", 10);
    set(*mask, L"Y", -3);
    Picture moved = run(*mask, src);
    EXPECT_NEAR(moved.at(30, 7)[3], 1.0f, 2e-3f);
    EXPECT_NEAR(moved.at(20, 10)[3], 0.0f, 2e-3f);
    EXPECT_NEAR(moved.at(33, 7)[3], 0.0f, 2e-3f);
    set(*mask, L"回転", 45);
    Picture turned = run(*mask, src);
    EXPECT_GT(turned.at(33, 7)[3], 0.5f);
    EXPECT_LT(turned.at(32, 4)[3], 0.1f);

    // 縦横比 50 halves the width.
    set(*mask, L"回転", 0);
    set(*mask, L"縦横比", 50);
    Picture narrow = run(*mask, src);
    EXPECT_NEAR(narrow.at(30, 5)[3], 1.0f, 2e-3f);
    EXPECT_NEAR(narrow.at(32, 7)[3], 0.0f, 2e-3f);
    EXPECT_NEAR(narrow.at(30, 9)[3], 1.0f, 2e-3f);

    // The blur grows the mask by its radius and softens its edge: the
    // centre stays bright, the rim fades.
    set(*mask, L"縦横比", 0);
    set(*mask, L"ぼかし", 3);
    Picture soft = run(*mask, src);
    EXPECT_GT(soft.at(30, 7)[3], 0.8f);
    EXPECT_GT(soft.at(33, 7)[3], 0.05f);
    EXPECT_LT(soft.at(33, 7)[3], 0.6f);
}

TEST_F(Masks, ASecondFrameMakesNoTextureOrView)
{
    const Picture src = white(30, 20);
    set(*mask, L"ぼかし", 2);
    expectWarmFrameMakesNothing(*mask, src, "マスク");
}
