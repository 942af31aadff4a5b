// The loads that need the render walk, on both engines: the previous
// object's image, another layer's source and the scene's sound, which the
// video object worker waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/Sync.h"
#include "effect/ScriptEffect.h"
#include "objects/Camera.h"
#include "script/LuaHost.h"
#include "script/ScriptEffects.h"
#include "tests/render/RenderFixture.h"
#include "tests/script/ScriptResults.h"

namespace {

class ScriptWalkTest : public RenderTest::RenderFixture, public ::testing::WithParamInterface<const char*> {
protected:
    ScriptWalkTest()
    {
        Effect::ScriptEffect::setConstructors(Script::scriptEffectConstructors());
        Effect::ScriptEffect::setEngineFinder([this](const std::wstring& key) {
            return std::static_pointer_cast<Effect::ScriptEffectEngine>(service.findScriptPlugin(key));
        });
        scene().audioRate = 48000;
    }
    ~ScriptWalkTest() override
    {
        Effect::ScriptEffect::setEngineFinder({});
        Effect::ScriptEffect::setConstructors(Effect::ScriptEffect::defaultConstructors());
    }

    std::shared_ptr<Effect::ScriptEffect> script(const char* className, const std::string& text)
    {
        auto effect = Effect::ScriptEffect::construct(className, L"Probe");
        effect->setScript({L"Probe", "--script:" + std::string(GetParam()) + "\n" + ScriptTest::joinResults + text},
                          L"", L"", nullptr, nullptr);
        return effect;
    }
    // A custom object on the layer whose script sets out.
    void customObject(int32_t layer, const std::string& text)
    {
        auto source = script(Effect::scriptInputClass.className, text);
        place(layer, 0, 9, {source, std::make_shared<RenderTest::RectOutput>("custom", &journal)});
    }
    std::string out()
    {
        std::string text = ScriptTest::globalText(*service.findScriptPlugin(std::string(GetParam())), "out");
        return ScriptTest::listText(text);
    }

    Plugin::ScriptService service;
};

const float red[4] = {1, 0, 0, 1};
const float green[4] = {0, 1, 0, 1};

TEST_P(ScriptWalkTest, BeforeTakesThePreviousObjectsImageOnce)
{
    sprite(0, 0, 9, red, 3, 2);
    customObject(1,
                 "local a = obj.load('before') local w, h = obj.w, obj.h obj.load('before') "
                 "out = join(w, h, obj.w)");
    renderFrame(2);
    EXPECT_EQ(out(), "3,2,0");
}

TEST_P(ScriptWalkTest, LayerGivesAnotherObjectsSourceWithItsFiltersOnRequest)
{
    sprite(0, 0, 9, red, 3, 2, 0, 0, 0, 1, {std::make_shared<RenderTest::FillFilter>("fill", &journal, green)});
    customObject(2,
                 "obj.load('layer', 1) local plain = join(obj.w, obj.h, obj.getpixel(0, 0, 'rgb')) "
                 "obj.load('layer', 1, true) local filtered = join(obj.getpixel(0, 0, 'rgb')) "
                 "obj.load('layer', 2) local empty = obj.w obj.load('layer', 0) local zero = obj.w "
                 "obj.load('layer', 9999) out = join(plain, filtered, empty, zero, obj.w)");
    renderFrame(2);
    EXPECT_EQ(out(), "3,2,255,0,0,255,0,255,0,255,0,0,0");
}

TEST_P(ScriptWalkTest, TheScenesSoundIsWaitedFor)
{
    place(0, 0, 9,
          {std::make_shared<RenderTest::ConstantAudioSource>("sound", &journal, 0.25f),
           std::make_shared<RenderTest::MixOutput>("mix", &journal)});
    customObject(1,
                 "local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm', 100) out = join(n, rate, t[1], t[100])");
    renderFrame(2);
    EXPECT_EQ(out(), "100,48000,16384,16384");

    // A request the audio worker drops unrun (it stopped) ends the wait with nothing.
    render->audio.stop();
    customObject(2, "out = join(obj.getaudio(nil, 'audiobuffer', 'pcm', 100))");
    renderFrame(2);
    EXPECT_EQ(out(), "");
}

TEST_P(ScriptWalkTest, AScriptedSceneChangeDrawsTheFrameBeforeItOverTheOneAfter)
{
    const float blue[4] = {0, 0, 1, 1};
    sprite(0, 0, 4, red, 16, 8);
    sprite(0, 5, 9, blue, 16, 8);
    // A scene change governs no layers below it.
    auto change = script(Effect::sceneChangeScriptClass.className,
                         "out = join(math.floor(obj.getvalue('scenechange') * 1000 + 0.5), obj.w, obj.h) "
                         "obj.draw(0, 0, 0, 1, 0.5)");
    scene().createObject(1, 5, 9)->effects = {change};
    effectsKept.push_back(change);
    scene().updateLayers();
    const Result r = renderFrame(7);
    EXPECT_EQ(out(), "600,16,8");
    expectNear(at(r, 3, 3), {0.5f, 0, 0.5f, 1}, 0.01f, "half the red before over the blue after");
}

TEST_P(ScriptWalkTest, StoppingTheAudioWorkerDuringTheWaitEndsIt)
{
    customObject(0, "out = join(obj.getaudio(nil, 'audiobuffer', 'pcm', 100))");
    // The scene's sound queues behind a task that holds the audio worker.
    Sync::Event started, release;
    render->audio.postRequestTask(Render::RenderTaskType::Other, [&] {
        started.set();
        release.wait();
    });
    started.wait();
    std::thread frame([&] { renderFrame(2); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Stop finishes the running task and drops the queued request unrun.
    std::thread stopper([&] { render->audio.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set();
    stopper.join();
    frame.join();
    EXPECT_EQ(out(), "");
}

TEST_P(ScriptWalkTest, ACameraScriptMovesItsCameraBeforeTheMatrices)
{
    auto camera = std::make_shared<Effect::CameraControlEffect>();
    place(0, 0, 9, {camera});
    place(1, 0, 9,
          {script(Effect::cameraScriptClass.className,
                  "local c = obj.getoption('camera_param') obj.setoption('camera_param', {x = 100, y = c.y, z = c.z, "
                  "d = 2048, tx = 100, ty = 0, tz = 0, uy = -1}) out = join(obj.getoption('camera_mode'), c.d)")});
    sprite(2, 0, 9, red, 2, 2);
    renderFrame(2);
    EXPECT_EQ(out(), "true,1024");
    // What the camera looks through is what the script set.
    EXPECT_EQ(camera->effectCamera.values[0], 100.0f);
    EXPECT_EQ(camera->eye[0], 100.0f);
    EXPECT_EQ(camera->eye[2], -1024.0f);
    EXPECT_EQ(camera->focal, 2048.0f);
    EXPECT_EQ(camera->look[0], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptWalkTest, ::testing::Values("lua", "luaJIT"));

}  // namespace
