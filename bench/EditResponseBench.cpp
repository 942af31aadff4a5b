// What holding a key of the Edit menu does in the running program (headless,
// every service and panel made by the program's start-up) over a scene of
// 10,000 figure objects on 100 layers with 1,000 selected: → delivered to the
// main window as the window system delivers a key repeat, until the cursor
// has moved and the preview has painted its frame, against the render of
// that frame asked of the render service directly; and thirty repeats posted
// from another thread at 30 a second, each of which must move the cursor.
// Then the cache discard (F5) with the image cache full, and until the
// preview has painted the frame again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/AppEnvironment.h"
#include "bench/compositions/CompositionInputs.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "core/Sync.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "media/resource/PreviewFrameImage.h"
#include "menus/EditMenu.h"
#include "platform/ui/Window.h"
#include "render/CacheService.h"
#include "render/RenderService.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace Ui = Platform::Ui;

constexpr int layers = 100, objectsPerLayer = 100;
// A key repeat of 30 a second, the fastest a desktop usually sets.
constexpr double repeatInterval = 1000.0 / 30;
// A repeat's key-down: repeat count 1, the key was down before.
constexpr Ui::LParam repeatFlags = 1 | (Ui::LParam{1} << 30);

struct EditScene {
    Bench::AppEnvironment app{"edit-response-bench", 1280, 1000};
    Edit::EditService& edit = *System::getInstance<Edit::EditService>();
    Render::RenderService& render = *System::getInstance<Render::RenderService>();
    int painted = 0;
    double createMs = 0;

    EditScene()
    {
        const auto t0 = Clock::now();
        {
            Edit::UpdateSection scope(edit);
            auto& scene = *edit.getCurrentScene();
            scene.width = 1280;
            scene.height = 720;
            scope.notifySceneChanged = true;
        }
        {
            // One edit: the panels follow once, not after each object.
            Edit::UpdateSection all(edit);
            all.updateLayers = true;
            all.notifyObjectChanged = true;
            auto& scene = *edit.getCurrentScene();
            for (int32_t layer = 0; layer < layers; ++layer) {
                scene.ensureLayer(layer);
                for (int32_t i = 0; i < objectsPerLayer; ++i)
                    scene.createObjectWithEffect(L"図形", layer, i * 10, i * 10 + 8);
            }
        }
        Edit::Scene& scene = *edit.getCurrentScene();
        scene.clearSelection();
        for (const auto& entry : scene.layers)
            for (size_t i = 0; i < entry->objects.size(); i += 10) scene.addSelection(entry->objects[i]);
        edit.setFocusObject(scene.getLayer(0).objects.front());
        createMs = Bench::ms(t0, Clock::now());
        System::getInstance<Event::EventService>()->videoRendered.add(this,
                                                                      [this](Render::RenderTaskType type, int32_t) {
                                                                          if (type == Render::RenderTaskType::Preview)
                                                                              ++painted;
                                                                      });
        edit.setCursorFrame(0);
        settle();
    }
    ~EditScene() { System::getInstance<Event::EventService>()->videoRendered.removeOwner(this); }

    int32_t cursor() const { return edit.getCurrentScene()->cursorFrame; }
    size_t objectCount() const
    {
        size_t n = 0;
        for (const auto& entry : edit.getCurrentScene()->layers) n += entry->objects.size();
        return n;
    }
    // Until the preview has painted a frame and nothing more is asked of the
    // video worker.
    void settle()
    {
        Bench::AppEnvironment::runUntil([this] { return painted > 0 && render.video.queuedRequests() == 0; });
        painted = 0;
    }
    // After settle: until the render the painted frame set off, if any, has
    // run too (a request of the bench's own is taken after it).
    void quiesce()
    {
        std::atomic<bool> done{false};
        render.video.requestRenderingFrame(Render::RenderTaskType::Preview, cursor(),
                                           [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done = true; });
        Bench::AppEnvironment::runUntil([&] { return done.load(); });
        Bench::AppEnvironment::drain();
        painted = 0;
    }
    static void press(uint32_t key, Ui::LParam flags)
    {
        Ui::postMessage(Bench::AppEnvironment::hwnd(), Ui::WmKeyDown, key, flags);
    }
};

EditScene& editScene()
{
    static EditScene s;
    return s;
}

void BM_CursorKeyRepeatOver10000Objects(benchmark::State& state)
{
    EditScene& s = editScene();
    if (s.objectCount() != static_cast<size_t>(layers) * objectsPerLayer) {
        state.SkipWithError("the scene was not made");
        return;
    }
    Media::PreviewFrameImage image;
    Sync::Event done;
    auto reference = [&](int32_t frame) {
        done.reset();
        s.render.video.requestRenderingFrame(Render::RenderTaskType::Preview, frame,
                                             [&](int32_t, Media::RenderBuffer& rendered, Anchor::AnchorList&) {
                                                 image.update(rendered);
                                                 done.set();
                                             });
        done.wait();
    };
    // Within the first 100 frames and back, where every layer has an object.
    auto step = [&] {
        const bool back = s.cursor() >= 95;
        s.press(back ? Ui::VkLeft : Ui::VkRight, repeatFlags);
        return back;
    };
    for (int i = 0; i < 10; ++i) {
        step();
        s.settle();
        reference(s.cursor());
    }
    double ours = 0, direct = 0, worst = 0, ui = 0;
    int64_t moved = 0;
    for (auto _ : state) {
        const int32_t before = s.cursor();
        const auto t0 = Clock::now();
        const bool back = step();
        Bench::AppEnvironment::runUntil([&] { return s.cursor() != before; });
        Bench::AppEnvironment::drain();
        const auto t1 = Clock::now();
        s.settle();
        const auto t2 = Clock::now();
        reference(s.cursor());
        const auto t3 = Clock::now();
        moved += (s.cursor() - before) * (back ? -1 : 1);
        ui += Bench::ms(t0, t1);
        ours += Bench::ms(t0, t2);
        direct += Bench::ms(t2, t3);
        worst = std::max(worst, Bench::ms(t0, t1));
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["repeat_ms"] = ours / n;
    state.counters["render_ms"] = direct / n;
    // The UI thread's part: the key taken, the cursor moved, what that posted
    // run. Under the interval, no repeat waits for the one before.
    state.counters["ui_ms"] = ui / n;
    state.counters["worst_ui_ms"] = worst;
    state.counters["ui_ratio"] = worst / repeatInterval;
    state.counters["ui_target"] = 1;
    state.counters["repeat_interval_ms"] = repeatInterval;
    state.counters["moved_per_repeat"] = static_cast<double>(moved) / n;
    state.counters["scene_made_s"] = s.createMs / 1000;

    // Thirty repeats at 30 a second from another thread, as the window
    // system sends them while the key is held: a repeat the UI thread had
    // not taken before the next arrived would be dropped as stale.
    s.edit.setCursorFrame(0);
    s.quiesce();
    constexpr int repeats = 30;
    std::atomic<int> posted{0};
    std::thread keyboard([&] {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(static_cast<int64_t>(i * repeatInterval * 1000)));
            EditScene::press(Ui::VkRight, repeatFlags);
            ++posted;
        }
    });
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    Bench::AppEnvironment::runUntil(
        [&] { return posted == repeats && (s.cursor() == repeats || Clock::now() > deadline); });
    keyboard.join();
    s.settle();
    state.counters["held_repeats"] = repeats;
    state.counters["held_moves"] = s.cursor();
    s.painted = 0;
}
BENCHMARK(BM_CursorKeyRepeatOver10000Objects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// Pictures of 1920 x 1080 on layers above the figures, each its own file,
// all shown at frame 0: its render fills the image cache past its budget
// (the texture cache keeps what it keeps of them). The budgets are a quarter
// of the defaults (192 and 96 MB): eight builders share the machine's memory.
void BM_CacheDiscardWithFullCaches(benchmark::State& state)
{
    EditScene& s = editScene();
    constexpr int pictures = 30, width = 1920, height = 1080;
    auto& caches = *System::getInstance<Cache::CacheService>();
    caches.image.setCacheSize(192);
    caches.vram.setCacheSize(96);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("edit-response-pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::vector<uint8_t> pixels(size_t{width} * height * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 3);
        const std::filesystem::path first = folder / "0.png";
        BenchInputs::writePng(first.string(), pixels.data(), width, height, false);
        for (int i = 1; i < pictures; ++i)
            std::filesystem::copy_file(first, folder / (std::to_string(i) + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    {
        Edit::UpdateSection scope(s.edit);
        scope.updateLayers = true;
        scope.notifyObjectChanged = true;
        auto& scene = *s.edit.getCurrentScene();
        for (int i = 0; i < pictures; ++i) {
            scene.ensureLayer(layers + i);
            const auto object = scene.createObjectWithEffect(L"画像ファイル", layers + i, 0, 99);
            for (const auto& e : object->effects)
                if (std::wcscmp(e->name, L"画像ファイル") == 0)
                    for (Effect::EffectItem* item : e->items)
                        if (item->name == L"ファイル")
                            item->fromString((folder / (std::to_string(i) + ".png")).string());
        }
    }
    s.edit.setCursorFrame(0);
    s.settle();
    double discard = 0, toFrame = 0, imageFill = 0, vramFill = 0, imageEntries = 0, vramEntries = 0;
    int emptied = 0;
    for (auto _ : state) {
        imageFill += static_cast<double>(caches.image.cache.usedBytes()) / caches.image.cache.budgetBytes();
        vramFill += static_cast<double>(caches.vram.cache.usedBytes()) / caches.vram.cache.budgetBytes();
        imageEntries += static_cast<double>(caches.image.cache.entryCount());
        vramEntries += static_cast<double>(caches.vram.cache.entryCount());
        s.quiesce();
        // What F5 runs, on the UI thread; then the preview renders anew.
        const auto t0 = Clock::now();
        Menu::EditMenu::discardCaches(s.edit);
        const auto t1 = Clock::now();
        emptied += caches.image.cache.entryCount() == 0 && caches.vram.cache.entryCount() == 0;
        s.settle();
        const auto t2 = Clock::now();
        discard += Bench::ms(t0, t1);
        toFrame += Bench::ms(t0, t2);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["discard_ms"] = discard / n;
    state.counters["to_new_frame_ms"] = toFrame / n;
    state.counters["image_cache_full"] = imageFill / n;
    state.counters["vram_cache_full"] = vramFill / n;
    state.counters["image_entries"] = imageEntries / n;
    state.counters["vram_entries"] = vramEntries / n;
    state.counters["emptied"] = emptied / n;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_CacheDiscardWithFullCaches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
