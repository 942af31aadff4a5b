// The script drawing functions on both engines: an object with a standard
// drawing output and the script as its filter draws into a 16 x 8 frame or
// into the temporary buffer, and the pixels are held against the placement
// computed here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/RenderWorker.h"
#include "tests/script/ScriptDrawFixture.h"

namespace {

using namespace ScriptTest;

class ScriptDrawTest : public DrawFixture {};

// Every pixel against the colour of the pixels inside [x0, x1) x [y0, y1)
// and transparent elsewhere; pixels on the rectangle's rim are left out
// where sampling blends the image's edge.
void expectRectangle(const Picture& p, int x0, int y0, int x1, int y1, const Px& inside, bool skipRim,
                     const std::string& what)
{
    int reported = 0;
    for (int y = 0; y < static_cast<int>(p.h); ++y)
        for (int x = 0; x < static_cast<int>(p.w); ++x) {
            const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool rim = in && (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1);
            if (skipRim && rim) continue;
            const Px& want = in ? inside : none;
            for (int c = 0; c < 4; ++c)
                if (std::fabs(p.at(x, y)[c] - want[c]) > 0.004f && reported++ < 4)
                    ADD_FAILURE() << what << " at " << x << "," << y << " channel " << c << ": " << p.at(x, y)[c]
                                  << " want " << want[c];
        }
}

TEST_P(ScriptDrawTest, DrawPlacesTheImageByObjAndItsArguments)
{
    // The frame centre is (8, 4); a 2 x 2 image covers two pixels each way.
    struct DrawCase {
        const char* script;
        uint32_t w, h;
        int x0, y0, x1, y1;
        float alpha;
        bool skipRim;
    };
    const DrawCase cases[] = {
        {"obj.draw()", 2, 2, 7, 3, 9, 5, 1, false},
        {"obj.ox = 3 obj.oy = -1 obj.draw(1)", 2, 2, 11, 2, 13, 4, 1, false},
        {"obj.alpha = 0.5 obj.draw(0, 0, 0, 1, 0.5)", 2, 2, 7, 3, 9, 5, 0.25f, false},
        {"obj.draw(0, 0, 0, 2)", 2, 2, 6, 2, 10, 6, 1, true},
        // Rotated a quarter turn about z: 4 x 2 stands upright.
        {"obj.draw(0, 0, 0, 1, 1, 0, 0, 90)", 4, 2, 7, 2, 9, 6, 1, false},
    };
    for (const DrawCase& c : cases) {
        EXPECT_EQ(run(c.script, solid(c.w, c.h, red)), "") << c.script;
        // A drawn object hands no image on: the output does not draw it again.
        EXPECT_EQ(output, nullptr) << c.script;
        expectRectangle(framePixels(), c.x0, c.y0, c.x1, c.y1, scaled(red, c.alpha), c.skipRim, c.script);
    }
    // Without an image nothing is drawn and nothing fails.
    EXPECT_EQ(run("obj.draw() out = 'done'"), "done");
    expectRectangle(framePixels(), 0, 0, 0, 0, none, false, "no image");
}

TEST_P(ScriptDrawTest, TheTemporaryBufferTakesTheDrawingByItsOwnArgumentsOnly)
{
    const std::string drawn =
        run("obj.setoption('drawtarget', 'tempbuffer', 8, 4) obj.ox = 50 obj.zoom = 3 "
            "obj.draw(1, 0, 0, 1, 0.5)",
            solid(2, 2, red));
    EXPECT_EQ(drawn, "");
    // Nothing went into the frame and the image goes on to the output.
    expectRectangle(framePixels(), 0, 0, 0, 0, none, false, "frame");
    ASSERT_NE(output, nullptr);
    const auto temp = cache->find("tempbuffer");
    ASSERT_NE(temp, nullptr);
    expectRectangle(download(*temp), 4, 1, 6, 3, scaled(red, 0.5f), false, "tempbuffer");

    // A second run draws into the kept buffer; a new size clears it.
    run("obj.setoption('dst', 'tmp') obj.draw(-2, 0)", solid(2, 2, blue));
    const Picture both = download(*cache->find("tempbuffer"));
    for (const auto& [x, colour] : {std::pair{1u, blue}, {2u, blue}, {3u, none}, {4u, scaled(red, 0.5f)}})
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(both.at(x, 1)[c], colour[c], 0.004f) << "kept, column " << x;
    run("obj.setoption('dst', 'tmp', 4, 2) obj.draw()", solid(2, 2, blue));
    expectRectangle(download(*cache->find("tempbuffer")), 1, 0, 3, 2, blue, false, "resized");

    // Back to the frame, and without any temporary buffer the frame too.
    run("obj.setoption('drawtarget', 'tempbuffer') obj.setoption('drawtarget', 'frm') obj.draw()", solid(2, 2, red));
    expectRectangle(framePixels(), 7, 3, 9, 5, red, false, "framebuffer");
    context.cache = nullptr;
    run("obj.setoption('drawtarget', 'tempbuffer') obj.draw()", solid(2, 2, red));
    expectRectangle(framePixels(), 7, 3, 9, 5, red, false, "no cache");
    context.cache = cache.get();

    // A copy into the buffer (of another size: a new entry) moves the draw target with it.
    run("obj.setoption('drawtarget', 'tempbuffer', 2, 2) obj.copybuffer('tmp', 'obj') "
        "obj.clearbuffer('tempbuffer') obj.draw(0, 0, 0, 1, 0.5)",
        solid(4, 2, red));
    expectRectangle(download(*cache->find("tempbuffer")), 0, 0, 4, 2, scaled(red, 0.5f), false, "after a copy");

    expectCases({{"obj.setoption('drawtarget', 'object')", "error: invalid drawtarget type"}});
}

TEST_P(ScriptDrawTest, PolygonsInEveryForm)
{
    // 8 x 2 image: red left half, blue right half; a 4 x 4 square around the centre.
    struct PolyCase {
        const char* what;
        std::string script;
        bool withImage;
        Px colour;
    };
    const PolyCase cases[] = {
        {"twelve numbers with texture positions", "obj.drawpoly(-2,-2,0, 2,-2,0, 2,2,0, -2,2,0, 0,0, 4,0, 4,2, 0,2)",
         true, red},
        {"texture positions clamped to the image",
         "obj.drawpoly(-2,-2,0, 2,-2,0, 2,2,0, -2,2,0, 8,0, 99,0, 99,2, 8,2, 0.5)", true, scaled(blue, 0.5f)},
        {"two triangles of five numbers",
         "obj.drawpoly({{-2,-2,0,0,0}, {2,-2,0,0.5,0}, {2,2,0,0.5,1}, {-2,-2,0,0,0}, {2,2,0,0.5,1}, {-2,2,0,0,1}}, 3)",
         true, red},
        {"one quad of twenty numbers", "obj.drawpoly({{-2,-2,0, 2,-2,0, 2,2,0, -2,2,0, 4,0, 8,0, 8,2, 4,2}})", true,
         blue},
        {"vertices of eight numbers (normals)",
         "obj.drawpoly({{-2,-2,0,0.5,0,0,0,-1}, {2,-2,0,1,0,0,0,-1}, {2,2,0,1,1,0,0,-1}, {-2,2,0,0.5,1,0,0,-1}})", true,
         blue},
        {"a colour quad without an image",
         "obj.drawpoly({{-2,-2,0, 2,-2,0, 2,2,0, -2,2,0, 0,1,0,1, 0,1,0,1, 0,1,0,1, 0,1,0,1}}, 0.5)", false,
         Px{{0, 0.5f, 0, 0.5f}}},
        {"colour vertices with normals",
         "obj.drawpoly({{-2,-2,0,0,1,0,1,0,0,-1}, {2,-2,0,0,1,0,1,0,0,-1}, {2,2,0,0,1,0,1,0,0,-1}, "
         "{-2,2,0,0,1,0,1,0,0,-1}}, 4, 0.5)",
         false, Px{{0, 0.5f, 0, 0.5f}}},
    };
    for (const PolyCase& c : cases) {
        // The clamp sampler of drawn geometry keeps the image's edges sharp.
        EXPECT_EQ(run(c.script, c.withImage ? solid(8, 2, red, blue) : nullptr), "") << c.what;
        expectRectangle(framePixels(), 6, 2, 10, 6, c.colour, false, c.what);
    }

    // Textured polygons without an image draw nothing and raise nothing.
    EXPECT_EQ(run("obj.drawpoly({{-2,-2,0,0,0}, {2,-2,0,1,0}, {2,2,0,1,1}}, 3) "
                  "obj.drawpoly(-2,-2,0, 2,-2,0, 2,2,0, -2,2,0) out = 'done'"),
              "done");
    expectRectangle(framePixels(), 0, 0, 0, 0, none, false, "no image");

    // Into the temporary buffer, placed at its centre.
    run("obj.setoption('drawtarget', 'tempbuffer', 8, 8) "
        "obj.drawpoly({{-2,-2,0, 2,-2,0, 2,2,0, -2,2,0, 0,0,1,1, 0,0,1,1, 0,0,1,1, 0,0,1,1}})");
    expectRectangle(download(*cache->find("tempbuffer")), 2, 2, 6, 6, blue, false, "tempbuffer");
}

TEST_P(ScriptDrawTest, PolygonTablesThatDoNotFit)
{
    const std::string five = "{0,0,0,0,0}";
    std::string sixOfFive = "{";
    for (int i = 0; i < 6; ++i) sixOfFive += five + ",";
    sixOfFive += "}";
    expectCases({
        {"obj.drawpoly({})", "error: argument not table"},
        {"obj.drawpoly({1, 2})", "error: argument not table"},
        {("obj.drawpoly(" + sixOfFive + ")").c_str(), "error: invalid vertex num (6/4)"},
        {("obj.drawpoly(" + sixOfFive + ", 5)").c_str(), "error: invalid vertex num (6/5)"},
        {("obj.drawpoly(" + sixOfFive + ", 0/0)").c_str(), "error: invalid vertex num (6/0)"},
        {"obj.drawpoly({{0,0,0,0,0,0}, {0,0,0,0,0,0}, {0,0,0,0,0,0}}, 3)", "error: invalid number of argument"},
        {"obj.drawpoly({{0,0,0,0,0}, {0,0,0,0,0,0}, {0,0,0,0,0}}, 3)", "error: invalid number of argument"},
        {"obj.drawpoly({{0,0,0,0,0}, 7, {0,0,0,0,0}}, 3)", "error: invalid number of argument"},
        {"obj.drawpoly({{0,0,0,0,0}, {0,0,0,0}, {0,0,0,0,0}}, 3)", "error: invalid number of argument"},
        {"obj.drawpoly({{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21}})",
         "error: invalid number of argument"},
        {"obj.drawpoly(1, 2, 3)", "error: bad argument"},
    });
}

TEST_P(ScriptDrawTest, DrawingOptionsGoIntoTheContext)
{
    struct BlendCase {
        const char* value;
        int32_t mode;
    };
    for (const BlendCase& c :
         {BlendCase{"99", 23}, BlendCase{"-1", 0}, BlendCase{"'overlay'", 5}, BlendCase{"'alpha_sub'", 23},
          BlendCase{"4.9", 4}, BlendCase{"'none'", 0}, BlendCase{"0/0", 0}}) {
        EXPECT_EQ(run(std::string("obj.setoption('blend', ") + c.value + ")"), "") << c.value;
        EXPECT_EQ(context.view.blend, c.mode) << c.value;
    }
    expectCases({{"obj.setoption('blend', 'over')", "error: invalid blend type"}});

    run("obj.setoption('sampler', 'loop') obj.setoption('culling', 1) obj.setoption('billboard', 3) "
        "obj.setoption('focus_mode', 'fixed_size') obj.setoption('antialias', 1) obj.setoption('shadow', 1)");
    EXPECT_EQ(context.view.samplerOverride, resources->samplerStates.get(2));
    EXPECT_TRUE(context.view.hideBackFace);
    EXPECT_EQ(context.view.orientation, 3);
    EXPECT_TRUE(context.fixedSize);
    EXPECT_TRUE(logged.empty());
    run("obj.setoption('sampler', 'mirror') obj.setoption('focus_mode', 'other') obj.setoption('culling', 0)");
    EXPECT_EQ(context.view.samplerOverride, nullptr);
    EXPECT_FALSE(context.fixedSize);
    EXPECT_FALSE(context.view.hideBackFace);

    // An unknown name logs once and the script goes on; draw_state stops
    // the image going on.
    EXPECT_EQ(run("obj.setoption('nope', 1) obj.setoption('draw_state', true) out = 'on'", solid(2, 2, red)), "on");
    EXPECT_EQ(scriptLines("invalid set option name=nope"), 1u);
    EXPECT_EQ(output, nullptr);
}

TEST_P(ScriptDrawTest, OptionsReadTheRunAndTheCamera)
{
    expectCases({
        {"obj.getoption('multi_object'), obj.getoption('camera_mode'), obj.getoption('gui')", "false,false,false"},
        {"obj.getoption('section_num')", "1"},
        {"obj.getoption('track_mode', 0), obj.getoption('track_mode', '0')", "0,0"},
        {"obj.getoption('track_mode', 1)", "error: invalid track name"},
        {"obj.getoption('script_name'), obj.getoption('script_name', 1), obj.getoption('script_name', -1)", "Probe,,"},
        {"obj.getoption('camera_param')", "error: no camera control"},
        {"obj.setoption('camera_param', {})", "error: no camera control"},
        {"obj.getoption('nope')", "error: invalid get option name"},
    });

    // A script filter two places on, one disabled effect between.
    auto second = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Next");
    auto disabled = Effect::ScriptEffect::construct(Effect::scriptFilterClass.className, L"Off");
    disabled->disable = true;
    object->effects.push_back(disabled);
    object->effects.push_back(second);
    expectCases({
        {"obj.getoption('script_name', 1), obj.getoption('script_name', 2)", "Off,Next"},
        {"obj.getoption('script_name', 1, true), obj.getoption('script_name', 2, true)", "Next,"},
        {"obj.getoption('script_name', -2, true)", ""},
    });

    auto camera = std::make_shared<CameraStub>();
    auto cameraObject = std::make_shared<Edit::Object>(0, 0, 9);
    cameraObject->effects = {camera};
    const auto withCamera = [&](const std::string& script) {
        context.resetView(frame.get());
        effect->setScriptText({L"Probe", header() + ScriptTest::joinResults + script});
        context.view.camera = cameraObject;
        output = effect->filterVideo(context, nullptr);
        return ScriptTest::listText(ScriptTest::globalText(*engine, "out"));
    };
    EXPECT_EQ(withCamera("local c = obj.getoption('camera_param') "
                         "out = join(obj.getoption('camera_mode'), c.x, c.y, c.z, c.d, c.tx, c.ty, c.tz, c.rz, "
                         "c.ux, c.uy, c.uz)"),
              "true,0,0,-1024,1024,0,0,0,0,0,-1,0");
    // Keys not given are written as 0; up is stored negated.
    withCamera("obj.setoption('camera_param', {x = 5, uy = -1})");
    const Effect::CameraView expected{{5, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}};
    for (size_t i = 0; i < expected.values.size(); ++i)
        if (i != 3 && i != 7 && i != 11) {
            EXPECT_EQ(camera->effectCamera.values[i], expected.values[i]) << i;
        }
}

TEST_P(ScriptDrawTest, AScriptedSceneChangeDrawsThroughItsOwnDrawing)
{
    auto change = Effect::ScriptEffect::construct(Effect::sceneChangeScriptClass.className, L"Change");
    change->setScript({L"Change", header() + "obj.draw(0, 0, 0, 1, 0.5) obj.setoption('dst', 'tmp', 16, 8) "
                                             "obj.draw(4, 0, 0, 0.5)\n"},
                      L"", L"", nullptr, nullptr);
    auto changeObject = std::make_shared<Edit::Object>(0, 0, 9);
    changeObject->effects = {change};
    context.setObject(changeObject);
    context.targets.reset();
    // The frame before the change: its run's object image.
    {
        Platform::Gpu::GpuLock lock;
        auto before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>(direct3D->pixelFormat);
        before->createTexture2D(frameWidth, frameHeight);
        before->createRenderTargetView();
        const float colour[4] = {1, 0, 0, 1}, clear[4] = {0, 0, 0, 0};
        direct3D->context->clearRenderTargetView(before->renderTargetView, colour);
        context.preInput = before;
        direct3D->context->clearRenderTargetView(frame->renderTargetView, clear);
    }
    context.resetView(frame.get());
    TestSupport::LogCapture log;
    change->controlVideo(context);
    EXPECT_EQ(log.count("WARN") + log.count("SCRIPT"), 0u);
    expectRectangle(framePixels(), 0, 0, frameWidth, frameHeight, scaled(red, 0.5f), false, "frame");
    // Into the temporary buffer at half size, 4 pixels right of its centre.
    expectRectangle(download(*cache->find("tempbuffer")), 8, 2, 16, 6, red, true, "tempbuffer");
    Platform::Gpu::GpuLock lock;
    context.preInput.reset();
}

TEST_P(ScriptDrawTest, DrawingNeedsAnEffectRun)
{
    auto& lua = static_cast<Plugin::LuaBase&>(*engine);
    for (const char* call : {"obj.draw()", "obj.drawpoly(0,0,0, 1,0,0, 1,1,0, 0,1,0)", "obj.drawpoly({{0,0,0,0,0}})",
                             "obj.setoption('blend', 1)", "obj.getoption('gui')", "obj.getoption('script_name')"}) {
        TestSupport::LogCapture log;
        EXPECT_THROW(lua.createPlainInstance()->executeEffect(call), std::exception) << call;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptDrawTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
