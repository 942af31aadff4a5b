// A person's first edit in the running program (headless, every service and
// panel made by the program's start-up): a 1280 x 720 scene with a picture
// object shown in the object setting panel; one pointer step of a drag on
// its X slider, delivered to the main window as the window system delivers
// it, until the preview has painted the new frame into the window, against
// the render of that same frame asked of the render service directly and the
// same paint of the preview. The drag allocates nothing once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/AppEnvironment.h"
#include "bench/CountingAllocator.h"
#include "bench/compositions/CompositionInputs.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/Sync.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "media/resource/PreviewFrameImage.h"
#include "panels/preview/PreviewEditComponent.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "render/RenderService.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int pictureWidth = 640, pictureHeight = 360;

struct FirstEdit {
    Bench::AppEnvironment app{"first-video-bench", 1280, 1000};
    Edit::EditService& edit = *System::getInstance<Edit::EditService>();
    Render::RenderService& render = *System::getInstance<Render::RenderService>();
    Component::SettingComponent& setting = *System::getInstance<Component::SettingComponent>();
    Component::PreviewEditComponent& preview = *System::getInstance<Component::PreviewEditComponent>();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("first-video-" + std::to_string(getpid()) + ".png");
    std::shared_ptr<Edit::Object> picture;
    Component::EffectItemNumberControl* x = nullptr;
    // Preview frames painted since the count was last taken.
    int painted = 0;

    FirstEdit()
    {
        std::vector<uint8_t> pixels(size_t{pictureWidth} * pictureHeight * 3);
        for (int y = 0; y < pictureHeight; ++y)
            for (int i = 0; i < pictureWidth; ++i) {
                uint8_t* p = &pixels[(size_t{static_cast<size_t>(y)} * pictureWidth + i) * 3];
                p[0] = static_cast<uint8_t>(i * 255 / pictureWidth);
                p[1] = static_cast<uint8_t>(y * 255 / pictureHeight);
                p[2] = static_cast<uint8_t>((i / 40 + y / 40) % 2 ? 200 : 40);
            }
        BenchInputs::writePng(file.string(), pixels.data(), pictureWidth, pictureHeight, false);
        {
            // The size the new-project dialog was given.
            Edit::UpdateSection scope(edit);
            auto& scene = *edit.getCurrentScene();
            scene.width = 1280;
            scene.height = 720;
            scope.notifySceneChanged = true;
        }
        Edit::EditCommand::createObject(edit, L"画像ファイル", 0, 0,
                                        [](Edit::Object* object, Edit::UpdateSection&) { object->end = 299; });
        picture = edit.getCurrentScene()->focusObject;
        if (!picture) return;
        for (const auto& e : picture->effects)
            if (std::wcscmp(e->name, L"画像ファイル") == 0)
                for (Effect::EffectItem* i : e->items)
                    if (i->name == L"ファイル") i->fromString(file.string());
        System::getInstance<Event::EventService>()->videoRendered.add(this,
                                                                      [this](Render::RenderTaskType type, int32_t) {
                                                                          if (type == Render::RenderTaskType::Preview)
                                                                              ++painted;
                                                                      });
        edit.setFocusObject(nullptr);
        edit.setFocusObject(picture);
        settle();
        for (const auto& block : setting.blocks) {
            for (const auto& editor : block->editors)
                if (auto* number = dynamic_cast<Component::EffectItemNumberControl*>(editor.get());
                    number && number->item->name == L"X")
                    x = x ? x : number;
        }
    }
    ~FirstEdit()
    {
        System::getInstance<Event::EventService>()->videoRendered.removeOwner(this);
        std::filesystem::remove(file);
    }

    // Until the preview has painted a frame and nothing more is asked of the
    // video worker.
    void settle()
    {
        Bench::AppEnvironment::runUntil([this] { return painted > 0 && render.video.queuedRequests() == 0; });
        painted = 0;
    }
};

FirstEdit& firstEdit()
{
    static FirstEdit f;
    return f;
}

void BM_SliderDragToPreviewFrame(benchmark::State& state)
{
    FirstEdit& f = firstEdit();
    if (!f.picture || !f.x) {
        state.SkipWithError("the picture object or its X slider is missing");
        return;
    }
    const Platform::Ui::Hwnd hwnd = Bench::AppEnvironment::hwnd();
    const Window::MouseRect r = f.x->startSlider.sliderButton.controlRect;
    const int x0 = r.x + r.width / 2, y = r.y + r.height / 2;
    namespace Headless = Platform::Ui::Headless;
    // Every run (and repetition) drags from the picture in the middle.
    {
        Edit::UpdateSection scope(f.edit);
        scope.notifyObjectChanged = true;
        scope.refreshSettingPanel = true;
        scope.targetObject = f.picture;
        f.x->item->setValue(0, 0);
    }
    f.settle();
    Headless::pointerMove(hwnd, x0, y);
    Headless::button(hwnd, 1, true, x0, y);
    Bench::AppEnvironment::drain();

    Media::PreviewFrameImage image;
    Component::PreviewFrameExchange exchange(nullptr);
    Sync::Event done;
    const int32_t frame = f.edit.getCurrentScene()->cursorFrame;
    auto reference = [&] {
        done.reset();
        f.render.video.requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                                             [&](int32_t, Media::RenderBuffer& rendered, Anchor::AnchorList&) {
                                                 image.update(rendered);
                                                 done.set();
                                             });
        done.wait();
        f.preview.preview.updateFrame(image, exchange);
    };
    int step = 0;
    auto drag = [&] {
        ++step;
        Headless::pointerMove(hwnd, x0 + (step % 2 ? 20 : 40), y);
        f.settle();
    };
    // Warm: every value text of the loop laid out, every buffer made.
    for (int i = 0; i < 20; ++i) {
        drag();
        reference();
    }
    double previous = 0;
    uint64_t allocations = 0;
    int64_t renders = 0;
    double ours = 0, direct = 0;
    if (const char* trace = std::getenv("TRACE_ALLOCATIONS")) Bench::traceAllocations(trace, 400);
    for (auto _ : state) {
        previous = f.x->startSlider.value;
        const uint64_t a0 = Bench::allocationCount();
        const auto t0 = Clock::now();
        ++step;
        Headless::pointerMove(hwnd, x0 + (step % 2 ? 20 : 40), y);
        Bench::AppEnvironment::runUntil([&f] { return f.painted > 0 && f.render.video.queuedRequests() == 0; });
        const auto t1 = Clock::now();
        allocations += Bench::allocationCount() - a0;
        renders += f.painted;
        f.painted = 0;
        reference();
        const auto t2 = Clock::now();
        ours += Bench::ms(t0, t1);
        direct += Bench::ms(t1, t2);
    }
    // What the last step moved the value by (the steps go back and forth).
    const double moved = f.x->startSlider.value - previous;
    Headless::button(hwnd, 1, false, x0 + (step % 2 ? 20 : 40), y);
    Bench::AppEnvironment::drain();
    Bench::reportRatio(state, "drag_ms", ours, "render_ms", direct, 1.3);
    // The picture is in the frame: the opaque pixels of the middle row of the
    // preview's last frame (its width, unless moved partly out).
    if (Media::PreviewFrameImage* shown = f.preview.getExchange()->image(); shown && shown->image.height) {
        const Media::ImageBuffer& frameImage = shown->image;
        const uint8_t* row = frameImage.row(frameImage.height / 2);
        int opaque = 0;
        for (uint32_t i = 0; i < frameImage.width; ++i) opaque += row[i * 4 + 3] != 0;
        state.counters["picture_pixels"] = opaque;
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    // Allocations a step, as a ratio with its target so that scripts/bench lists it.
    state.counters["allocations_ratio"] = static_cast<double>(allocations) / n;
    state.counters["allocations_target"] = 0;
    state.counters["renders_per_step"] = static_cast<double>(renders) / n;
    state.counters["slider_moved"] = moved;
}
BENCHMARK(BM_SliderDragToPreviewFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
