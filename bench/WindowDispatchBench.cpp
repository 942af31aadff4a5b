// A pointer move through the input dispatch over 200 targets against a plain
// loop that finds the top target under the point; and the allocations the
// dispatch makes (none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/WindowMouse.h"

using namespace Platform::Ui;

namespace {

constexpr int targetCount = 200;

struct Target : Window::WindowMouse {
    Target(Window::WindowMouseService& s, Hwnd w, Window::MouseRect r, int d) : WindowMouse(s, w, &area, d), area(r) {}
    void mouseMove(int x, int y) override { benchmark::DoNotOptimize(x + y); }
    Window::MouseRect area;
};

// Rectangles of a panel layout: rows of controls at several depths.
std::vector<Window::MouseRect> layout()
{
    std::vector<Window::MouseRect> r;
    for (int i = 0; i < targetCount; ++i) r.push_back({(i % 20) * 96, (i / 20) * 100, 120, 110});
    return r;
}

struct Fixture {
    Fixture()
    {
        setHeadless(true);
        hwnd = createWindow(L"bench", {0, 0, 1920, 1080}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
        service = std::make_unique<Window::WindowMouseService>();
        const auto rects = layout();
        for (int i = 0; i < targetCount; ++i)
            targets.push_back(std::make_unique<Target>(*service, hwnd, rects[i], 100 + i % 3));
        showWindow(hwnd, SwShow);
        // The pointer is inside the window, as for real moves.
        Headless::pointerMove(hwnd, 1, 1);
        Msg msg;
        while (peekMessage(msg, true)) {
        }
    }
    Hwnd hwnd = 0;
    std::unique_ptr<Window::WindowMouseService> service;
    std::vector<std::unique_ptr<Target>> targets;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_DispatchPointerMove(benchmark::State& state)
{
    Fixture& f = fixture();
    int i = 0;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const int x = (i * 37) % 1900, y = (i * 53) % 1000;
        ++i;
        benchmark::DoNotOptimize(f.service->dispatchMessage(f.hwnd, WmMouseMove, 0, makeLParam(x, y)));
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(Bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DispatchPointerMove);

// The reference: the same targets, the topmost one under the point by depth
// and centre distance, then its move.
void BM_PlainTopHitLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    int i = 0;
    for (auto _ : state) {
        const int x = (i * 37) % 1900, y = (i * 53) % 1000;
        ++i;
        Target* best = nullptr;
        int bestDistance = 0;
        for (const auto& t : f.targets) {
            const auto& r = t->area;
            if (!r.contains(x, y)) continue;
            const int d = std::abs(x - (r.x + r.width / 2)) + std::abs(y - (r.y + r.height / 2));
            if (!best || t->depth > best->depth || (t->depth == best->depth && d < bestDistance)) {
                best = t.get();
                bestDistance = d;
            }
        }
        if (best) best->mouseMove(x - best->area.x, y - best->area.y);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainTopHitLoop);

}  // namespace

BENCHMARK_MAIN();
