// The wipes' mask images: growing figures drawn in 2D, the clock and edge
// wipes through the clip functions the filters install (reference functions
// here, which record what they receive), and picture wipes through the
// picture-mask pass, compared with its formula.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawingFixture.h"
#include "effect/EffectItemSelect.h"
#include "media/resource/TransitionList.h"
#include "tests/support/TestSupport.h"

using namespace DrawingTest;
using Resource::TransitionList;

namespace {

class Transitions : public Drawing {
protected:
    void SetUp() override
    {
        Drawing::SetUp();
        Resource::TransitionHooks hooks;
        hooks.fanClip = [this](Media::ResourceBuffer& image, float start, float sweep, float x, float y, int32_t blur,
                               bool centred) {
            calls.push_back({"fan", {start, sweep, x, y, static_cast<float>(blur), centred ? 1.0f : 0.0f}});
            // The two ends of the reference: a sweep of 360 clears, 0 leaves.
            if (std::fabs(sweep) >= 360) {
                const float clear[4] = {0, 0, 0, 0};
                image.clear(clear);
            }
        };
        hooks.lineClip = [this](Media::ResourceBuffer&, float angle, float band, float x, float y, int32_t blur) {
            calls.push_back({"line", {angle, band, x, y, static_cast<float>(blur)}});
        };
        hooks.blur = [this](std::unique_ptr<Media::ResourceBuffer> image, int32_t radius, float aspect, int32_t mode) {
            calls.push_back({"blur", {static_cast<float>(radius), aspect, static_cast<float>(mode)}});
            return image;
        };
        hooks.loadPicture = [this](const std::wstring& path) -> std::unique_ptr<Media::ResourceBuffer> {
            loaded.push_back(path);
            if (picture.empty()) return nullptr;
            std::vector<uint16_t> half;
            for (const Px& p : picture)
                for (int c = 0; c < 4; ++c) half.push_back(Half::fromFloat(p[c]));
            Platform::Gpu::GpuLock lock;
            auto image = Media::ResourceBuffer::create(pictureW, pictureH, 10);
            const Platform::Gpu::SubresourceData initial{half.data(), pictureW * 8, 0};
            image->createTexture2D(&initial);
            return image;
        };
        TransitionList::setHooks(std::move(hooks));
    }
    void TearDown() override
    {
        TransitionList::setHooks({});
        Drawing::TearDown();
    }
    TransitionList& list() { return resources->transitionList; }
    // A picture wipe over the current picture.
    std::unique_ptr<Media::ResourceBuffer> pictureMask(uint32_t w, uint32_t h, float p, int32_t b, bool keep)
    {
        TransitionList::Transition wipe;
        wipe.name = L"p";
        wipe.path = L"p.png";
        return wipe.createMaskImage(w, h, p, b, keep);
    }
    static float alphaAt(const std::vector<Px>& px, uint32_t w, uint32_t x, uint32_t y) { return px[y * w + x].a; }

    struct Call {
        std::string what;
        std::vector<float> args;
    };
    std::vector<Call> calls;
    std::vector<std::wstring> loaded;
    std::vector<Px> picture;
    uint32_t pictureW = 0, pictureH = 0;
};

// What the picture-mask pass gives a pixel of that luminance.
float pictureAlpha(float luminance, float p, int32_t b)
{
    const float g = (static_cast<float>(b) + 16) / 384, c = 1 - (2 * g + 1) * p + g;
    const float t = std::clamp((1 - luminance - (c - g)) / (2 * g), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

TEST_F(Transitions, TheBuiltInWipesComeFirstAndFollowTheSceneChanges)
{
    const wchar_t* names[] = {L"ワイプ(円)", L"ワイプ(四角)", L"ワイプ(時計)",  L"ワイプ(横)",
                              L"ワイプ(縦)", L"ワイプ(星型)", L"ワイプ(ハート)"};
    ASSERT_EQ(list().count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list()[i].name, names[i]);
    EXPECT_EQ(list()[0].scale, 1.4142135f);
    EXPECT_EQ(list()[2].kind, TransitionList::clock);
    EXPECT_EQ(Effect::EffectItemSelect::getTransitionList(), list().names);

    // Picture files add wipes named without their last extension, in name order.
    TestSupport::TempDir dir;
    for (const char* name : {"b.png", "a.b.png", "notes.txt"}) TestSupport::writeFile(dir.file(name), "x");
    TransitionList more;
    more.load(resources->pathData, System::String::utf8ToWide(dir.file("*.png")));
    ASSERT_EQ(more.count(), 9);
    EXPECT_EQ(more[7].name, L"a.b");
    EXPECT_EQ(more[8].name, L"b");
    EXPECT_FALSE(more[7].pathData);
    EXPECT_EQ(more.names->getValue(L"a.b"), 7);
}

TEST_F(Transitions, GrowingFiguresStartTransparentAndTheCircleReachesTheCorners)
{
    for (int i : {0, 1, 5, 6}) {
        auto empty = list()[i].createMaskImage(32, 24, 0, 0, false);
        ASSERT_TRUE(empty);
        for (const Px& p : pixels(*empty)) ASSERT_EQ(p.a, 0.0f) << i;
    }
    // At progress 1 the circle, sqrt(2) times the frame, passes through its corners.
    auto full = list()[0].createMaskImage(64, 32, 1, 0, false);
    const auto px = pixels(*full);
    dump(px, 64, 32, "wipe circle 1");
    EXPECT_NEAR(alphaAt(px, 64, 2, 1), 1, 0.01f);
    EXPECT_NEAR(alphaAt(px, 64, 32, 16), 1, 0.01f);
    EXPECT_GT(alphaAt(px, 64, 0, 0), 0.5f);
    const auto before = pixels(*list()[0].createMaskImage(64, 32, 0.9f, 0, false));
    EXPECT_EQ(alphaAt(before, 64, 0, 0), 0.0f);
    // Halfway, kept in proportion: a circle of 0.5 x 64 x sqrt(2) across.
    auto half = list()[0].createMaskImage(64, 32, 0.5f, 0, true);
    const auto hp = pixels(*half);
    dump(hp, 64, 32, "wipe circle half keep");
    EXPECT_NEAR(alphaAt(hp, 64, 32, 1), 1, 0.01f);  // radius 22.6 reaches beyond the top
    EXPECT_NEAR(alphaAt(hp, 64, 8, 16), 0, 0.01f);  // but not 24 to the side
    EXPECT_NEAR(alphaAt(hp, 64, 12, 16), 1, 0.01f);
    // A blur goes through the blur filter with aspect 0 and mode 2.
    calls.clear();
    auto blurred = list()[5].createMaskImage(16, 16, 0.5f, 7, false);
    ASSERT_TRUE(blurred);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, "blur");
    EXPECT_EQ(calls[0].args, (std::vector<float>{7, 0, 2}));
}

TEST_F(Transitions, ClockAndEdgeWipesHandTheClipsTheirArguments)
{
    auto start = list()[2].createMaskImage(20, 10, 0, 3, false);
    for (const Px& p : pixels(*start)) ASSERT_EQ(p.a, 0.0f);
    auto end = list()[2].createMaskImage(20, 10, 1, 3, false);
    for (const Px& p : pixels(*end)) ASSERT_EQ(p.a, 1.0f);
    list()[2].createMaskImage(20, 10, 0.25f, 3, false);
    list()[3].createMaskImage(20, 10, 0.25f, 4, false);
    list()[4].createMaskImage(20, 10, 0.75f, 5, false);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].args, (std::vector<float>{90, -360, 0, 0, 3, 0}));
    EXPECT_EQ(calls[2].args, (std::vector<float>{90, -270, 0, 0, 3, 0}));
    EXPECT_EQ(calls[3].what, "line");
    EXPECT_EQ(calls[3].args, (std::vector<float>{-90, 0, -5, 0, 4}));  // x = (0.25 - 0.5) x 20
    EXPECT_EQ(calls[4].args, (std::vector<float>{0, 0, 0, 2.5f, 5}));  // y = (0.75 - 0.5) x 10

    // Without the filters the wipes name the effect they need.
    TransitionList::setHooks({});
    const std::string text = failureText([&] { list()[2].createMaskImage(4, 4, 0.5f, 0, false); });
    EXPECT_NE(text.find("default effect not found"), std::string::npos) << text;
    EXPECT_NE(text.find("Effect::EffectService::getDefaultEffect"), std::string::npos) << text;
    EXPECT_FALSE(pictureMask(4, 4, 0.5f, 0, false));
}

TEST_F(Transitions, PictureWipesRevealDarkPartsFirstWithTheSoftEdgeOfTheirBlur)
{
    EXPECT_FALSE(pictureMask(0, 4, 0.5f, 0, false));
    EXPECT_FALSE(pictureMask(4, 0, 0.5f, 0, false));
    EXPECT_TRUE(loaded.empty());                      // no size: nothing read
    EXPECT_FALSE(pictureMask(4, 4, 0.5f, 0, false));  // the picture does not load
    EXPECT_EQ(loaded.size(), 1u);

    struct Case {
        float luminance, progress;
        int32_t blur;
    };
    // Blur 0: the edge spans 1/12 of the luminance range; blur 368 spans 2.
    const Case cases[] = {{0.5f, 0.5f, 0},   {0.48f, 0.5f, 0}, {0.54f, 0.5f, 0}, {0.3f, 0.5f, 368},
                          {0.9f, 0.5f, 368}, {0.0f, 0, 0},     {1.0f, 1, 0},     {0.2f, 1, 368}};
    for (const Case& c : cases) {
        pictureW = pictureH = 2;
        picture.assign(4, Px{c.luminance, c.luminance, c.luminance, 1});
        auto mask = pictureMask(4, 4, c.progress, c.blur, false);
        ASSERT_TRUE(mask);
        const auto px = pixels(*mask);
        EXPECT_NEAR(px[5].a, pictureAlpha(c.luminance, c.progress, c.blur), 0.004f)
            << "luminance " << c.luminance << " progress " << c.progress << " blur " << c.blur;
        EXPECT_EQ(px[5].r, 0.0f);
    }

    // Rows white, black, black, white: wide frames sample only the middle half
    // when the aspect is kept; frames of the picture's proportions are unchanged.
    pictureW = 1;
    pictureH = 4;
    picture = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    const auto plain = pixels(*pictureMask(8, 4, 0.5f, 0, false));
    const auto kept = pixels(*pictureMask(8, 4, 0.5f, 0, true));
    EXPECT_NEAR(alphaAt(plain, 8, 4, 0), 0, 0.01f);
    EXPECT_NEAR(alphaAt(kept, 8, 4, 0), 1, 0.01f);
    pictureW = 2;
    picture = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
               {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const auto same = pixels(*pictureMask(4, 8, 0.5f, 0, true));
    const auto unkept = pixels(*pictureMask(4, 8, 0.5f, 0, false));
    for (size_t i = 0; i < same.size(); ++i) ASSERT_EQ(same[i].a, unkept[i].a) << i;
}
