// The scene walk on the render workers: layers composing in order with their
// blend modes, what keeps an object out, filter chains, groups, time shifts,
// the recursion guard and the anchors of preview frames.
#include <algorithm>

#include "render/RenderWorker.h"
#include "tests/media/resource/ShaderReference.h"
#include "tests/render/RenderFixture.h"

using namespace RenderTest;
using Render::RenderTaskType;

namespace {

using Effects = std::vector<std::shared_ptr<Effect::EffectBase>>;

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};
const float blue[4] = {0, 0, 1, 1};
const float background[4] = {0.2f, 0.4f, 0.6f, 1};

Px px(const float (&c)[4])
{
    return {c[0], c[1], c[2], c[3]};
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

class Walk : public RenderFixture {};

}  // namespace

TEST_F(Walk, LayersComposeInOrderWithEachBlendModeOverTheObjectsOwnArea)
{
    sprite(0, 0, 10, background, 16, 8);
    const float s[4] = {0.3f, 0.1f, 0.05f, 0.5f};
    auto top = sprite(1, 0, 10, s, 4, 2, 0, 0, 0, 0.8f);
    auto& output = static_cast<RectOutput&>(*top->effects[1]);
    for (int blend : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 22, 23}) {
        output.blend = blend;
        const Result r = renderFrame(5);
        ASSERT_EQ(r.pixels.size(), 16u * 8u);
        Reference::Px out;
        const Reference::Px sp{s[0], s[1], s[2], s[3]}, dp{background[0], background[1], background[2], 1};
        ASSERT_TRUE(Reference::compose(blend, 0.8f, sp, dp, out));
        const Reference::Px expected = blend >= 20 ? out : out + dp * (1.0f - out.a);
        const std::string what = "blend " + std::to_string(blend);
        // The sprite covers x 6..9, y 3..4; everything else is the layer below.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = x >= 6 && x <= 9 && y >= 3 && y <= 4;
                expectNear(at(r, x, y), inside ? Px{expected.r, expected.g, expected.b, expected.a} : px(background),
                           3e-3f, what + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
}

TEST_F(Walk, AnEmptySceneGivesATransparentFrameOfTheScenesSize)
{
    const Result r = renderFrame(0);
    ASSERT_EQ(r.pixels.size(), 16u * 8u);
    for (const Px& p : r.pixels) expectNear(p, {0, 0, 0, 0}, 0, "empty");
}

TEST_F(Walk, HiddenLayersDisabledEffectsAndOtherMediaKeepObjectsOut)
{
    struct Case {
        const char* what;
        std::function<void(Edit::Object&, Edit::Scene&)> spoil;
    };
    const Case cases[] = {
        {"hidden layer", [](Edit::Object& o, Edit::Scene& s) { s.findLayer(o.layer)->layer->hide = true; }},
        {"disabled source", [](Edit::Object& o, Edit::Scene&) { o.effects[0]->disable = true; }},
        {"audio output", [](Edit::Object& o, Edit::Scene&) { o.effects[1]->media = Effect::EffectBase::mediaAudio; }},
        {"audio source", [](Edit::Object& o, Edit::Scene&) { o.effects[0]->media = Effect::EffectBase::mediaAudio; }},
        {"outside its frames", [](Edit::Object& o, Edit::Scene&) { o.start = o.end = 9; }},
    };
    sprite(0, 0, 10, background, 16, 8);
    for (const Case& c : cases) {
        auto object = sprite(1, 0, 10, red, 16, 8, 0, 0, 0, 1, {}, "R");
        c.spoil(*object, scene());
        scene().updateLayers();
        journal.clear();
        const Result r = renderFrame(5);
        expectNear(at(r, 3, 3), px(background), 1e-3f, c.what);
        EXPECT_FALSE(contains(journal.lines(), "R:input@5")) << c.what;
        scene().detachObject(*object);
        scene().findLayer(1)->layer->hide = false;
        scene().updateLayers();
    }
}

TEST_F(Walk, FilterObjectsBelowFilterTheObjectAboveAcrossEmptyLayersUntilAnotherObject)
{
    sprite(0, 0, 10, red, 4, 2, 0, -2);
    const float b[4] = {0, 0, 1, 1};
    auto fill = std::make_shared<FillFilter>("F", &journal, b);
    place(2, 0, 10, {fill});
    Result r = renderFrame(5);
    expectNear(at(r, 8, 1), px(blue), 1e-3f, "filtered across an empty layer");
    auto lines = journal.lines();
    EXPECT_FALSE(contains(lines, "F:input@5"));  // no task of its own
    EXPECT_EQ(countPrefix(lines, "F:filter[2]"), 1u);

    // A source between them ends the chain: the filter goes to the nearer object.
    sprite(1, 0, 10, green, 4, 2, 0, 2);
    journal.clear();
    r = renderFrame(5);
    expectNear(at(r, 8, 1), px(red), 1e-3f, "chain ended by the object between");
    expectNear(at(r, 8, 5), px(blue), 1e-3f, "the nearer object is filtered");
    EXPECT_EQ(countPrefix(journal.lines(), "F:filter"), 1u);

    fill->disable = true;
    r = renderFrame(5);
    expectNear(at(r, 8, 5), px(green), 1e-3f, "a disabled filter does nothing");
}

TEST_F(Walk, FilteringACopyRunsTheLaterFiltersWithoutAnchorsAndLeavesTheFramesAnchors)
{
    auto copier = std::make_shared<FillFilter>("C", &journal, green);
    copier->filtersACopy = true;
    auto later = std::make_shared<FillFilter>("L", &journal, blue);
    sprite(0, 0, 10, red, 4, 2, 0, 0, 0, 1, {copier, later}, "S");
    const Result r = renderFrame(5, RenderTaskType::Preview);
    // The copy first (no anchors), then the object's own pass (anchors).
    EXPECT_EQ(later->sawAnchors, (std::vector<bool>{false, true}));
    EXPECT_EQ(copier->sawAnchors, (std::vector<bool>{true}));
    EXPECT_EQ(r.anchors, 3u);  // both filters' and the output's, once each
    expectNear(at(r, 8, 4), px(blue), 1e-3f, "the object itself");
}

TEST_F(Walk, AFilterThatReturnsNothingEndsTheObjectsWorkForTheFrame)
{
    auto nothing = std::make_shared<FillFilter>("N", &journal, blue, true);
    auto later = std::make_shared<FillFilter>("G", &journal, green);
    sprite(0, 0, 10, red, 4, 2, 0, 0, 0, 1, {nothing, later}, "S");
    journal.clear();
    const Result r = renderFrame(5, RenderTaskType::Preview);
    expectNear(at(r, 8, 4), {0, 0, 0, 0}, 0, "nothing drawn");
    const auto lines = journal.lines();
    EXPECT_TRUE(contains(lines, "N:filter[0]@5"));
    EXPECT_FALSE(contains(lines, "G:filter[0]@5"));
    EXPECT_FALSE(contains(lines, "S:output@5"));
    EXPECT_EQ(r.anchors, 0u);
}

TEST_F(Walk, GroupsMoveAndFilterTheirLayersInnermostFirstAndCloseAtTheirRange)
{
    auto fill = std::make_shared<FillFilter>("F", &journal, green);
    auto outer = std::make_shared<GroupControl>("outer", &journal, 4, 2.0f);
    place(0, 0, 10, {outer, fill});
    auto inner = std::make_shared<GroupControl>("inner", &journal, 1, 3.0f);
    place(1, 0, 10, {inner});
    sprite(2, 0, 10, red, 2, 2, 0, -3);  // under both: moved 5, the outer group's filter
    sprite(3, 0, 10, red, 2, 2, 0, 0);   // inner range over: moved 2
    sprite(5, 0, 10, red, 2, 2, 0, 3);   // past the outer range
    const Result r = renderFrame(5);
    // Sprites are 2 wide, centred at 8 + offset: columns 7 + offset and 8 + offset.
    expectNear(at(r, 12, 0), px(green), 1e-3f, "inner and outer");
    expectNear(at(r, 13, 1), px(green), 1e-3f, "inner and outer");
    expectNear(at(r, 9, 3), px(green), 1e-3f, "outer only");
    expectNear(at(r, 7, 6), px(red), 1e-3f, "no group");
    expectNear(at(r, 8, 6), px(red), 1e-3f, "no group");
    EXPECT_EQ(inner->parentLayer, 0);
    EXPECT_EQ(outer->parentLayer, -1);
    // The groups' control tasks run before the objects they govern.
    const auto lines = journal.lines();
    EXPECT_LT(std::find(lines.begin(), lines.end(), "inner:control@5") - lines.begin(),
              std::find(lines.begin(), lines.end(), "L2:input@5") - lines.begin());
}

TEST_F(Walk, AHiddenGroupOpensNothing)
{
    auto group = std::make_shared<GroupControl>("g", &journal, 0, 4.0f);
    auto g = place(0, 0, 10, {group, std::make_shared<FillFilter>("F", &journal, green)});
    sprite(1, 0, 10, red, 2, 2);
    scene().findLayer(0)->layer->hide = true;
    const Result r = renderFrame(5);
    expectNear(at(r, 8, 4), px(red), 1e-3f, "ungrouped");
    EXPECT_FALSE(contains(journal.lines(), "g:control@5"));
}

TEST_F(Walk, ATimeControlShiftsItsLayersAndTheNextObjectIsLookedUpAtTheRequestedFrame)
{
    place(2, 0, 100, {std::make_shared<TimeControl>("T", &journal, 1, 50)});
    sprite(3, 50, 60, red, 2, 2, 0, 0, 0, 1, {}, "shifted");
    sprite(4, 0, 10, green, 2, 2, 0, 0, 0, 1, {}, "A");
    sprite(4, 50, 60, blue, 2, 2, 0, 0, 0, 1, {}, "B");
    sprite(6, 0, 10, green, 2, 2, 0, 0, 0, 1, {}, "C");
    renderFrame(5);
    const auto lines = journal.lines();
    EXPECT_TRUE(contains(lines, "T:shift@5"));
    EXPECT_TRUE(contains(lines, "shifted:input@55"));
    // After the range the frame is restored before the layer's object is chosen.
    EXPECT_TRUE(contains(lines, "A:input@5"));
    EXPECT_FALSE(contains(lines, "B:input@5"));
    EXPECT_FALSE(contains(lines, "B:input@55"));
    EXPECT_TRUE(contains(lines, "C:input@5"));
}

TEST_F(Walk, ASecondTimeControlRestoresTheFrameBeforeShiftingAgain)
{
    place(0, 0, 100, {std::make_shared<TimeControl>("T1", &journal, 3, 10)});
    place(1, 0, 100, {std::make_shared<TimeControl>("T2", &journal, 1, 20)});
    sprite(2, 0, 100, red, 2, 2, 0, 0, 0, 1, {}, "S");
    renderFrame(5);
    const auto lines = journal.lines();
    EXPECT_TRUE(contains(lines, "T1:shift@5"));
    EXPECT_TRUE(contains(lines, "T2:shift@5"));
    EXPECT_TRUE(contains(lines, "S:input@25"));
}

namespace {

// Walks a scene inside the walk, as scene sources do.
class NestedScene : public TestEffect {
public:
    NestedScene(Journal* journal, Edit::Scene& scene, bool nested, bool nestAgain)
        : TestEffect(L"シーン", kindInput, mediaVideo, "nest", journal),
          scene(scene),
          nested(nested),
          nestAgain(nestAgain)
    {
    }
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        auto frame = std::make_unique<Media::RenderBuffer>(Media::Direct3DService::Get().pixelFormat);
        // A before-frame: the layers above this object only.
        Render::RenderWorkerBase::RenderSection inner(*ctx.worker, scene, ctx.frame, *frame, *ctx.cache, nullptr, 0,
                                                      ctx.layer - 1, nested);
        if (nestAgain) {
            auto again = std::make_unique<Media::RenderBuffer>(Media::Direct3DService::Get().pixelFormat);
            Render::RenderWorkerBase::RenderSection innermost(*ctx.worker, scene, ctx.frame, *again, *ctx.cache,
                                                              nullptr, 0, ctx.layer - 1, true);
            ctx.worker->postObjectThreadTask([keep = std::shared_ptr<Media::RenderBuffer>(std::move(again))] {});
        }
        ctx.worker->postObjectThreadTask([keep = std::shared_ptr<Media::RenderBuffer>(std::move(frame))] {});
    }
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext&) override { return nullptr; }
    Edit::Scene& scene;
    bool nested, nestAgain;
};

}  // namespace

TEST_F(Walk, ASceneShownInsideItselfIsRefusedWithAWarningButABeforeFrameKeyIsNot)
{
    struct Case {
        bool nested, nestAgain;
        size_t warnings;
    };
    sprite(0, 0, 10, red, 2, 2);
    for (const Case c : {Case{false, false, 1}, Case{true, false, 0}, Case{true, true, 1}}) {
        auto effect = std::make_shared<NestedScene>(&journal, scene(), c.nested, c.nestAgain);
        auto object = place(1, 0, 10, {effect, std::make_shared<RectOutput>("out", &journal)});
        TestSupport::LogCapture log;
        renderFrame(5);
        EXPECT_EQ(log.count("WARN"), c.warnings) << c.nested << c.nestAgain;
        const int32_t key = c.nested ? 1000000000 : 0;
        if (c.warnings) {
            EXPECT_TRUE(log.contains(
                "WARN", "Render::RenderWorkerBase::RenderSection::RenderSection",
                "recursive scene. index=" + std::to_string(key) + " num=" + std::to_string(c.nestAgain ? 2 : 1)));
        }
        scene().detachObject(*object);
        scene().updateLayers();
    }
}

TEST_F(Walk, PreviewFramesCarryTheAnchorsOfOutputsFiltersAndControlsOthersNone)
{
    auto group = std::make_shared<GroupControl>("G", &journal, 2);
    place(0, 0, 10, {group});
    sprite(1, 0, 10, red, 4, 2, 0, 0, 0, 1, {std::make_shared<FillFilter>("F", &journal, green)}, "S");
    Result r = renderFrame(5, RenderTaskType::Preview);
    EXPECT_EQ(r.anchors, 3u);  // the group's, the filter's and the output's
    EXPECT_TRUE(contains(journal.lines(), "G:anchor+path@5"));
    EXPECT_EQ(static_cast<RectOutput&>(*scene().getLayer(1).objects[0]->effects[1]).anchorSizes.back(), 4);
    r = renderFrame(5, RenderTaskType::Other);
    EXPECT_EQ(r.anchors, 0u);
}

TEST_F(Walk, TheLastObjectImageIsTheFinalImageOfTheLastObjectDrawnUntilTheWalkEnds)
{
    size_t seenWidth = 0;
    auto second = sprite(1, 0, 10, red, 3, 2);
    sprite(0, 0, 10, red, 5, 2);
    static_cast<ImageSource&>(*second->effects[0]).during = [&](Render::ObjectContext& ctx) {
        seenWidth = ctx.worker->peekLastObjectImage() ? ctx.worker->peekLastObjectImage()->width : 0;
    };
    renderFrame(5);
    EXPECT_EQ(seenWidth, 5u);
    video().waitForObjectTasks();
    EXPECT_FALSE(video().peekLastObjectImage());  // the last task drops it
}

namespace {

class ThrowingPreLoad : public FillFilter {
public:
    explicit ThrowingPreLoad(Journal* journal) : FillFilter("X", journal, green) {}
    void preLoadVideo(Render::ObjectContext& ctx) override
    {
        FillFilter::preLoadVideo(ctx);
        if (throws) throw std::runtime_error("pre-load failed");
    }
    bool throws = true;
};

}  // namespace

TEST_F(Walk, AWalkEndedByAnExceptionLeavesNoSceneKeyAndNoTaskBehind)
{
    auto filter = std::make_shared<ThrowingPreLoad>(&journal);
    sprite(0, 0, 10, red, 4, 2, 0, 0, 0, 1, {}, "A");
    place(1, 0, 10, {filter});
    sprite(2, 0, 10, red, 4, 2, 0, 0, 0, 1, {}, "B");
    TestSupport::LogCapture log;
    bool called = false;
    video().requestRenderingFrame(RenderTaskType::Other, 5,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { called = true; });
    video().waitForRequests();
    EXPECT_FALSE(called);
    EXPECT_TRUE(
        log.contains("ERROR", "Worker::WorkerThread::processTask", "[RenderVideoWorker] exception.\npre-load failed"));
    EXPECT_TRUE(video().renderingScenes.empty());
    // The tasks posted before the failure ran; the walk posted nothing after it.
    const auto lines = journal.lines();
    EXPECT_FALSE(contains(lines, "B:input@5"));
    filter->throws = false;
    renderFrame(5);
    EXPECT_EQ(log.count("WARN"), 0u);
    EXPECT_TRUE(contains(journal.lines(), "B:input@5"));
}

TEST_F(Walk, ObjectsUnderACameraWaitForItsRangeToEndAndFollowItsClosingCall)
{
    place(0, 0, 10, {std::make_shared<RangeControl>(Render::ControlName::camera, "cam", &journal, 1)});
    sprite(1, 0, 10, red, 2, 2, 0, 0, 0, 1, {}, "under");
    sprite(2, 0, 10, green, 2, 2, 4, 0, 0, 1, {}, "after");
    const Result r = renderFrame(5);
    auto lines = journal.lines();
    std::erase_if(lines, [](const std::string& l) {
        return l.find(":input@") == std::string::npos && l.find(":control") == std::string::npos;
    });
    EXPECT_EQ(lines,
              (std::vector<std::string>{"cam:control@5", "cam:control+camera@5", "under:input@5", "after:input@5"}));
    expectNear(at(r, 8, 4), px(red), 1e-3f, "drawn flat under the camera");
    expectNear(at(r, 12, 4), px(green), 1e-3f, "after the camera's range");
}
