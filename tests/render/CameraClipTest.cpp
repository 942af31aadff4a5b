// The camera and clipping passes of the video walk: the order the objects
// under a camera are drawn in, the camera's closing call and anchor, and
// clipping objects cutting the layers below them, with the preview's tint.
#include <algorithm>

#include "render/RenderWorker.h"
#include "tests/render/RenderFixture.h"

using namespace RenderTest;
using Render::RenderTaskType;

namespace {

using Effects = std::vector<std::shared_ptr<Effect::EffectBase>>;

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};
const float blue[4] = {0, 0, 1, 1};
const float yellow[4] = {1, 1, 0, 1};

Px px(const float (&c)[4])
{
    return {c[0], c[1], c[2], c[3]};
}

// A camera looking at the frame plane as the screen does, remembering
// whether each of its calls was told to show its anchor.
class TestCamera : public RangeControl, public Render::CameraControlState {
public:
    TestCamera(std::string tag, Journal* journal, int32_t range)
        : RangeControl(Render::ControlName::camera, std::move(tag), journal, range)
    {
        Render::OutputView screen;
        viewProjection = screen.getScreenMatrix(16, 8);
    }
    void controlVideo(Render::ObjectContext& ctx) override
    {
        RangeControl::controlVideo(ctx);
        if (!ctx.view.camera) anchorShown.push_back(ctx.showCameraAnchor);
    }
    std::vector<bool> anchorShown;
};

// An output other than "基本出力": its objects are 3D under a camera.
class PlacedOutput : public TestEffect {
public:
    PlacedOutput(std::string tag, Journal* journal, float z, float alpha)
        : TestEffect(L"標準描画", kindOutput, mediaVideo, std::move(tag), journal), z(z), alpha(alpha)
    {
    }
    void getOutputView(Render::ObjectContext&, Render::OutputView& view) override
    {
        view.z += z;
        view.alpha *= alpha;
    }
    void outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer&) override { note("output", ctx); }
    float z, alpha;
};

std::vector<std::string> inputsAndControls(std::vector<std::string> lines)
{
    std::erase_if(lines, [](const std::string& l) {
        return l.find(":input@") == std::string::npos && l.find(":control") == std::string::npos;
    });
    return lines;
}

class CameraClip : public RenderFixture {
protected:
    std::shared_ptr<Edit::Object> placed(int32_t layer, const std::string& tag, float z, float alpha = 1)
    {
        return place(layer, 0, 10,
                     {std::make_shared<ImageSource>(tag, &journal, 2, 2, red),
                      std::make_shared<PlacedOutput>(tag, &journal, z, alpha)});
    }
    std::shared_ptr<Edit::Object> clipping(int32_t layer, uint32_t w, uint32_t h, float x, float y = 0)
    {
        auto object = sprite(layer, 0, 10, green, w, h, x, y, 0, 1, {}, "clip" + std::to_string(layer));
        object->clipping = true;
        return object;
    }
};

}  // namespace

TEST_F(CameraClip, ObjectsUnderACameraAreDrawnNearestFirstTransparentLastThenTheClosingCallThenTheFlatOnes)
{
    auto camera = std::make_shared<TestCamera>("cam", &journal, 6);
    place(0, 0, 10, {camera});
    placed(1, "far", 100);
    placed(2, "near", -100);
    placed(3, "middle", 0);
    placed(4, "glass", -200, 0.5f);
    placed(5, "flatByFlag", -300)->camera = false;
    sprite(6, 0, 10, red, 2, 2, 0, 0, 0, 1, {}, "flatByOutput");
    sprite(7, 0, 10, red, 2, 2, 0, 0, 0, 1, {}, "after");
    renderFrame(5);
    EXPECT_EQ(inputsAndControls(journal.lines()),
              (std::vector<std::string>{"cam:control@5", "near:input@5", "middle:input@5", "far:input@5",
                                        "glass:input@5", "cam:control+camera@5", "flatByFlag:input@5",
                                        "flatByOutput:input@5", "after:input@5"}));
}

TEST_F(CameraClip, ASecondCameraFlushesTheFirstAndOnlyTheFirstShowsItsAnchor)
{
    auto first = std::make_shared<TestCamera>("cam1", &journal, 1);
    auto second = std::make_shared<TestCamera>("cam2", &journal, 1);
    place(0, 0, 10, {first});
    placed(1, "one", 0);
    place(2, 0, 10, {second});
    placed(3, "two", 0);
    renderFrame(5, RenderTaskType::Preview);
    EXPECT_EQ(inputsAndControls(journal.lines()),
              (std::vector<std::string>{"cam1:control@5", "one:input@5", "cam1:control+camera@5", "cam2:control@5",
                                        "two:input@5", "cam2:control+camera@5"}));
    EXPECT_EQ(first->anchorShown, (std::vector<bool>{true}));
    EXPECT_EQ(second->anchorShown, (std::vector<bool>{false}));
}

TEST_F(CameraClip, AClippingObjectCutsTheLayersAfterItAndDoesNotAppearItself)
{
    sprite(0, 0, 10, blue, 16, 8);
    clipping(2, 4, 4, -4);  // covers x 2..5, y 2..5
    sprite(3, 0, 10, red, 16, 8);
    const Result r = renderFrame(5);
    expectNear(at(r, 3, 3), px(red), 1e-3f, "inside the coverage");
    expectNear(at(r, 12, 3), px(blue), 1e-3f, "outside it the frame as before");
    expectNear(at(r, 3, 1), px(blue), 1e-3f, "above it");
}

TEST_F(CameraClip, ConsecutiveClippingObjectsAddTheirCoverage)
{
    sprite(0, 0, 10, blue, 16, 8);
    clipping(2, 4, 4, -4);  // x 2..5
    clipping(3, 4, 4, 4);   // x 10..13
    sprite(4, 0, 10, red, 16, 8);
    const Result r = renderFrame(5);
    expectNear(at(r, 3, 3), px(red), 1e-3f, "first");
    expectNear(at(r, 11, 3), px(red), 1e-3f, "second");
    expectNear(at(r, 8, 3), px(blue), 1e-3f, "between");
}

TEST_F(CameraClip, AGroupAfterAClippingObjectIsCutWholeAndTheObjectAfterItIsNot)
{
    sprite(0, 0, 10, blue, 16, 8);
    clipping(2, 4, 4, -4);  // x 2..5, y 2..5
    place(3, 0, 10, {std::make_shared<GroupControl>("G", &journal, 2)});
    sprite(4, 0, 10, red, 16, 8);
    sprite(5, 0, 10, green, 16, 4, 0, -2);  // the top half
    sprite(6, 0, 10, yellow, 2, 2, 6, 0);   // x 13..14, y 3..4
    const Result r = renderFrame(5);
    expectNear(at(r, 3, 3), px(green), 1e-3f, "second member inside");
    expectNear(at(r, 3, 5), px(red), 1e-3f, "first member inside");
    expectNear(at(r, 10, 1), px(blue), 1e-3f, "both members outside");
    expectNear(at(r, 13, 3), px(yellow), 1e-3f, "the object after the group");
}

TEST_F(CameraClip, AClippingObjectLastChangesNothingVisible)
{
    sprite(0, 0, 10, blue, 16, 8);
    clipping(1, 4, 4, -4);
    const Result r = renderFrame(5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) expectNear(at(r, x, y), px(blue), 1e-3f, "everywhere");
}

TEST_F(CameraClip, PreviewFramesTintTheClippedAreaAndOtherFramesDoNot)
{
    sprite(0, 0, 10, blue, 16, 8);
    clipping(2, 4, 4, -4);
    sprite(3, 0, 10, red, 16, 8);
    const auto& tint = video().getClippingMaskColour();
    ASSERT_GT(tint[3], 0.0f);
    const Result preview = renderFrame(5, RenderTaskType::Preview);
    const Px tinted{tint[0] + (1 - tint[3]), tint[1] * 1, tint[2], tint[3] + (1 - tint[3])};
    expectNear(at(preview, 3, 3), tinted, 2e-3f, "tinted");
    expectNear(at(preview, 12, 3), px(blue), 1e-3f, "outside untinted");
    expectNear(at(renderFrame(5), 3, 3), px(red), 1e-3f, "file output");
    video().visibleClippingObject = 0;
    expectNear(at(renderFrame(5, RenderTaskType::Preview), 3, 3), px(red), 1e-3f, "tint switched off");
}
