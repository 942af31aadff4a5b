// The part filter through the render walks: the filters of its object run
// on a copy of the frame composed so far and come back through its mask.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "edit/Project.h"
#include "effect/EffectItemMaskSelect.h"
#include "media/Direct2DService.h"
#include "objects/GroupControl.h"
#include "objects/PartFilter.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/objects/LayerControlFixture.h"

namespace {

using namespace LayerControlTest;

constexpr int W = 32, H = 16;
const float green[4] = {0, 1, 0, 1};
const Px greenPx{0, 1, 0, 1};

Px original(int x, int y)
{
    return {static_cast<float>(x) / W, static_cast<float>(y) / H, 0.25f, 1};
}

// Pads the image (left, top, right, bottom) and keeps the picture in place
// by the centre offset, as a filter that grows its canvas does.
class PadFilter : public RenderTest::TestEffect {
public:
    PadFilter(int32_t l, int32_t t, int32_t r, int32_t b)
        : TestEffect(L"pad", kindFilter, mediaVideo, "pad", nullptr), l(l), t(t), r(r), b(b)
    {
    }
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override
    {
        Platform::Gpu::GpuLock lock;
        auto out = Media::ResourceBuffer::create(input->width + l + r, input->height + t + b, input->format);
        const int32_t offset[2] = {-l, -t};
        auto& shaders = Resource::ResourceService::Get().shaders;
        std::copy_n(reinterpret_cast<const float*>(offset), 2, shaders.constantValues);
        shaders.updateConstantBuffer();
        shaders.pixelShaders[Resource::ShaderList::copyOffset].draw(
            *out, *input, shaders.constantBuffer, Resource::ResourceService::Get().blendStates.get(4));
        ctx.view.cx -= static_cast<float>(r - l) / 2;
        ctx.view.cy -= static_cast<float>(b - t) / 2;
        return out;
    }
    int32_t l, t, r, b;
};

// Notes whether its context carries a group or a camera.
class FlatProbe : public RenderTest::TestEffect {
public:
    FlatProbe() : TestEffect(L"probe", kindFilter, mediaVideo, "probe", nullptr) {}
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override
    {
        sawGroup = ctx.view.group != nullptr || ctx.view.camera != nullptr;
        ++calls;
        return input;
    }
    bool sawGroup = false;
    int calls = 0;
};

struct With2D {
    Media::Direct2DService direct2D;
};

class PartFilters : private With2D, public Fixture {
protected:
    PartFilters()
    {
        scene().width = W;
        scene().height = H;
        useBuiltinEffects();
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = std::make_unique<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input.get());
        caches->attach(render->video, *edit, &render->audio);
    }
    ~PartFilters() override
    {
        caches->detach();
        caches.reset();
        input.reset();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }
    // The picture on layer 0 and a part filter filling with green on layer 1, over frames base to base + 9.
    std::shared_ptr<Effect::PartFilterEffect> part(int32_t base, int32_t figure, Effects filters = {})
    {
        picture(0, base, base + 9, original);
        auto p = std::make_shared<Effect::PartFilterEffect>();
        item<Effect::EffectItemMaskSelect>(*p, L"マスクの種類").figure = figure;
        Effects stack{p};
        if (filters.empty()) filters.push_back(std::make_shared<RenderTest::FillFilter>("fill", &journal, green));
        for (auto& f : filters) stack.push_back(f);
        placeControl(1, base, base + 9, std::move(stack));
        return p;
    }
    // Whether the pixel shows the filtered (green) or the original picture.
    bool isGreen(const Result& r, int x, int y) { return near(at(r, x, y), greenPx); }
    bool isOriginal(const Result& r, int x, int y) { return near(at(r, x, y), original(x, y)); }
    static bool near(const Px& a, const Px& b)
    {
        for (int c = 0; c < 4; ++c)
            if (std::abs(a[c] - b[c]) > 3e-3f) return false;
        return true;
    }
    // Every pixel green, or every pixel the original.
    bool all(const Result& r, bool green)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!(green ? isGreen(r, x, y) : isOriginal(r, x, y))) return false;
        return true;
    }

    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::CacheService> caches;
};

constexpr int32_t background = 0, square = 2;

}  // namespace

TEST_F(PartFilters, TheBackgroundFiltersTheWholeFrameAndInvertedNothing)
{
    part(0, background);
    EXPECT_TRUE(all(renderFrame(5), true));
    auto inverted = part(20, background);
    item<Effect::EffectItemCheck>(*inverted, L"マスクの反転").value = true;
    EXPECT_TRUE(all(renderFrame(25), false));
}

TEST_F(PartFilters, TheMaskSizeAndAspectShapeThePartAndAnEmptyMaskInvertsToEverything)
{
    struct Case {
        const char* what;
        double size, aspect;
        bool invert;
        // A pixel inside the part and one outside it, or every pixel when one is -1.
        int inX, inY, outX, outY;
        bool allGreen, allOriginal;
    };
    const Case cases[] = {
        {"square 8", 8, 0, false, 13, 5, 10, 8, false, false},
        {"half the width", 8, 50, false, 15, 5, 13, 8, false, false},
        {"half the height", 8, -50, false, 13, 7, 16, 5, false, false},
        {"inverted", 8, 0, true, 10, 8, 16, 8, false, false},
        {"size 0", 0, 0, false, -1, -1, -1, -1, false, true},
        {"size 0 inverted", 0, 0, true, -1, -1, -1, -1, true, false},
        {"aspect 100", 8, 100, false, -1, -1, -1, -1, false, true},
        {"aspect -100", 8, -100, false, -1, -1, -1, -1, false, true},
        {"aspect -100 inverted", 8, -100, true, -1, -1, -1, -1, true, false},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = part(base, square);
        setNumber(*p, L"サイズ", c.size);
        setNumber(*p, L"縦横比", c.aspect);
        item<Effect::EffectItemCheck>(*p, L"マスクの反転").value = c.invert;
        const Result r = renderFrame(base + 5);
        if (c.allGreen) {
            EXPECT_TRUE(all(r, true));
        }
        if (c.allOriginal) {
            EXPECT_TRUE(all(r, false));
        }
        if (c.inX >= 0) {
            EXPECT_TRUE(isGreen(r, c.inX, c.inY));
            EXPECT_TRUE(isOriginal(r, c.outX, c.outY));
            EXPECT_TRUE(isOriginal(r, c.invert ? 13 : 0, c.invert ? 5 : 0));
        }
        base += 20;
    }
}

TEST_F(PartFilters, ABlurWidensTheMaskBeforeItIsScaled)
{
    for (int32_t blur : {0, 20}) {
        SCOPED_TRACE(blur);
        const int32_t base = blur * 2;
        auto p = part(base, square);
        setNumber(*p, L"サイズ", 8);
        setNumber(*p, L"ぼかし", blur);
        const Result r = renderFrame(base + 5);
        // Four pixels right of the square's edge.
        EXPECT_EQ(isOriginal(r, 24, 8), blur == 0);
        EXPECT_GT(at(r, 24, 8)[1], blur == 0 ? 0.49f : 0.52f);
    }
}

TEST_F(PartFilters, AFilterThatGrowsTheCanvasStaysAlignedWithTheFrame)
{
    part(0, background, {std::make_shared<PadFilter>(6, 0, 0, 2)});
    EXPECT_TRUE(all(renderFrame(5), false));
    part(20, background, {std::make_shared<PadFilter>(1, 3, 5, 0)});
    EXPECT_TRUE(all(renderFrame(25), false));
}

TEST_F(PartFilters, TheFiltersOfAPartFilterInsideAGroupRunFlat)
{
    auto group = std::make_shared<Effect::GroupControlEffect>();
    setNumber(*group, L"X", 4);
    place(0, 0, 9, {group});
    picture(1, 0, 9, original);
    auto probe = std::make_shared<FlatProbe>();
    auto p = std::make_shared<Effect::PartFilterEffect>();
    item<Effect::EffectItemMaskSelect>(*p, L"マスクの種類").figure = background;
    placeControl(2, 0, 9, {p, probe});
    renderFrame(5);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_FALSE(probe->sawGroup);
}

TEST_F(PartFilters, ASceneMaskIsSavedAndReadBack)
{
    // Scene 2: a white 8 x 8 square in the middle of a frame of the same size.
    auto two = edit->getProject().getScene(2);
    two->width = W;
    two->height = H;
    two->name = L"mask scene";
    const float white[4] = {1, 1, 1, 1};
    auto& o = two->createObject(0, 0, 99);
    o->effects = {std::make_shared<RenderTest::ImageSource>("two", &journal, 8, 8, white),
                  std::make_shared<RenderTest::RectOutput>("two", &journal)};
    for (auto& e : o->effects) effectsKept.push_back(e);
    two->updateLayers();

    auto p = part(0, 1);
    item<Effect::EffectItemMaskSelect>(*p, L"マスクの種類").setScene(2);
    setNumber(*p, L"サイズ", W);
    System::IniFile::Save save(L"unused.tvp2");
    save.writeSection("Effect.0");
    p->saveIniSectionParameter(save);
    System::IniFile file;
    file.loadMemory(save.release().c_str());
    auto loaded = std::make_shared<Effect::PartFilterEffect>();
    loaded->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
    EXPECT_EQ(item<Effect::EffectItemMaskSelect>(*loaded, L"マスクの種類").scene, 2);

    picture(0, 20, 29, original);
    placeControl(1, 20, 29, {loaded, std::make_shared<RenderTest::FillFilter>("fill", &journal, green)});
    for (int32_t frame : {5, 25}) {
        SCOPED_TRACE(frame);
        const Result r = renderFrame(frame);
        EXPECT_TRUE(isGreen(r, 13, 5));
        EXPECT_TRUE(isGreen(r, 18, 10));
        EXPECT_TRUE(isOriginal(r, 10, 8));
        EXPECT_TRUE(isOriginal(r, 16, 2));
    }
}

TEST_F(PartFilters, OnlyAShapedMaskShowsAHandleInThePreview)
{
    part(0, background);
    part(20, square);
    picture(0, 40, 49, original);
    const size_t pictureAlone = renderFrame(45, Render::RenderTaskType::Preview).anchors;
    EXPECT_EQ(renderFrame(5, Render::RenderTaskType::Preview).anchors, pictureAlone);
    EXPECT_GT(renderFrame(25, Render::RenderTaskType::Preview).anchors, pictureAlone);
}
