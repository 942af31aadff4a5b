// The scene source: another scene fitted and played at its speed with its
// sound, and a scene shown inside itself.
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "edit/Project.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "objects/Outputs.h"
#include "objects/SceneSource.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"
#include "render/CacheService.h"
#include "tests/render/RenderFixture.h"
#include "tests/support/TestSupport.h"

namespace {

template <class Item>
Item& item(Effect::EffectBase& effect, const wchar_t* name)
{
    return *dynamic_cast<Item*>(dynamic_cast<Effect::BuiltinEffect&>(effect).findItem(name));
}

const float green[4] = {0, 1, 0, 1};

class SceneSource : public RenderTest::RenderFixture {
protected:
    SceneSource()
    {
        System::acquireInstance<Plugin::ScratchBuffers>();
        input = std::make_unique<Plugin::InputService>(mainSettings);
        caches = std::make_unique<Cache::CacheService>(mainSettings, input.get());
        caches->attach(render->video, *edit, &render->audio);
        scene().audioRate = 48000;
        Effect::InputMovieEffect::setToolTipHook([this](const std::wstring& text) { tips.push_back(text); });
    }
    ~SceneSource() override
    {
        Effect::InputMovieEffect::setToolTipHook({});
        caches->detach();
        caches.reset();
        input.reset();
        System::releaseInstance<Plugin::ScratchBuffers>();
    }

    // Scene 2: 5 s at 30 fps of a green picture and a constant sound of 0.25.
    Edit::Scene& sceneTwo()
    {
        auto two = edit->getProject().getScene(2);
        two->width = 16;
        two->height = 8;
        two->audioRate = 48000;
        two->name = L"Two";
        auto add = [&](int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> stack) {
            auto& object = two->createObject(layer, 0, 149);
            object->effects = std::move(stack);
            for (auto& e : object->effects) effectsKept.push_back(e);
        };
        add(0, {std::make_shared<RenderTest::ImageSource>("two", &journal, 16, 8, green),
                std::make_shared<RenderTest::RectOutput>("two", &journal)});
        add(1, {std::make_shared<RenderTest::ConstantAudioSource>("two", &journal, 0.25f),
                std::make_shared<RenderTest::MixOutput>("two", &journal)});
        two->updateLayers();
        return *two;
    }

    std::vector<float> renderAudio(int32_t frame)
    {
        std::vector<float> left;
        Sync::Event done;
        render->audio.requestRenderingAudio(
            Render::RenderTaskType::Other, frame, [&](int32_t, Media::AudioBuffer& buffer) {
                if (buffer.samples > 0) left.assign(buffer.getChannel(0), buffer.getChannel(0) + buffer.samples);
                done.set();
            });
        done.wait();
        render->audio.waitForRequests();
        return left;
    }

    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::CacheService> caches;
    std::vector<std::wstring> tips;
};

TEST_F(SceneSource, AChosenSceneIsFittedAtItsSpeedAndPlaysWithItsSound)
{
    sceneTwo();
    auto source = std::make_shared<Effect::SceneLoadEffect>();
    item<Effect::EffectItemNumber>(*source, L"再生速度").setValue(50, 0);
    auto& chosen = item<Effect::EffectItemInteger>(*source, L"シーン");
    auto object = place(0, 0, 9, {source, std::make_shared<Effect::MovieOutputEffect>()});
    EXPECT_EQ(source->getDisplayName(), L"シーン");

    // No scene yet: nothing to fit to.
    Effect::EffectBase::NotifyParam changed;
    changed.code = 1;
    changed.item = &chosen;
    changed.object = object;
    changed.effect = source;
    change([&](Edit::UpdateSection& section, Undo::UndoService&) {
        changed.scope = &section;
        EXPECT_FALSE(source->command(changed));
        chosen.value = 2;
        EXPECT_TRUE(source->command(changed));
    });
    EXPECT_EQ(object->end - object->start + 1, 300);
    EXPECT_EQ(source->getDisplayName(), L"Two");
    EXPECT_EQ(source->hasAudio(0), 1);
    EXPECT_EQ(source->hasAudio(1), 0);

    const auto frame = renderFrame(200);
    expectNear(at(frame, 8, 4), {0, 1, 0, 1}, 2e-3f, "scene 2 at half speed");
    const std::vector<float> left = renderAudio(200);
    ASSERT_EQ(left.size(), 1600u);
    EXPECT_NEAR(left[0], 0.25f, 1e-4f);
    EXPECT_NEAR(left[1599], 0.25f, 1e-4f);

    Effect::EffectBase::NotifyParam hover;
    hover.code = 100;
    EXPECT_TRUE(source->command(hover));
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].rfind(L"Two\nTotalTime: 00:00:05\n", 0), 0u);
}

TEST_F(SceneSource, ASceneInsideItselfShowsNothingAtTheNestedLevel)
{
    TestSupport::LogCapture log;
    // Scene 2 holds a small green picture and an object showing scene 2.
    auto two = edit->getProject().getScene(2);
    two->width = 16;
    two->height = 8;
    auto inner = std::make_shared<Effect::SceneLoadEffect>();
    item<Effect::EffectItemInteger>(*inner, L"シーン").value = 2;
    const std::vector<std::vector<std::shared_ptr<Effect::EffectBase>>> stacks = {
        {std::make_shared<RenderTest::ImageSource>("two", &journal, 4, 2, green),
         std::make_shared<RenderTest::RectOutput>("two", &journal)},
        {inner, std::make_shared<Effect::MovieOutputEffect>()}};
    for (int32_t layer = 0; layer < 2; ++layer) {
        auto& object = two->createObject(layer, 0, 10);
        object->effects = stacks[layer];
        for (auto& e : object->effects) effectsKept.push_back(e);
    }
    two->updateLayers();

    auto outer = std::make_shared<Effect::SceneLoadEffect>();
    item<Effect::EffectItemInteger>(*outer, L"シーン").value = 2;
    place(0, 0, 10, {outer, std::make_shared<Effect::MovieOutputEffect>()});
    const auto frame = renderFrame(3);
    expectNear(at(frame, 8, 4), {0, 1, 0, 1}, 2e-3f, "scene 2's picture");
    expectNear(at(frame, 1, 1), {0, 0, 0, 0}, 2e-3f, "nothing of the nested scene 2");
    bool recursive = false;
    for (const auto& line : log.lines) recursive |= line.type == "WARN" && line.text.find("recursive scene.") == 0;
    EXPECT_TRUE(recursive);
    // Its sound inside itself is silence, not a wait for the block being made.
    const std::vector<float> left = renderAudio(3);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left[0], 0.0f);
}

}  // namespace
