// The colour panel's hue circle about 400 pixels across. A ring-drag step
// (new hue: the picture remade, the colour written into the target with the
// gesture's step open, the panel's colour controls repainted) against
// computing the same ring and square with a plain loop and drawing them with
// Cairo directly; and a square-drag step (hue kept), whose circle reuses its
// picture and whose repaint of the circle allocates nothing once warm.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectService.h"
#include "media/Color.h"
#include "panels/settings/EffectColorCircleControl.h"
#include "panels/settings/EffectColorSettingComponent.h"
#include "panels/settings/SettingPanels.h"

using Clock = std::chrono::steady_clock;

namespace {

class ColorFilter : public Effect::EffectBase {
public:
    ColorFilter() : EffectBase(L"色調整", kindFilter, mediaVideo), color(*this, L"色", 255, 0, 0) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<ColorFilter>(); }
    Effect::EffectItemColor color;
};

struct Fixture {
    Fixture()
        : services("colour-panel-bench",
                   "[Window]\nx=0\ny=0\nw=837\nh=559\n[Window.setting.color]\nleft=0\ntop=0\nright=1\nbottom=1\n"
                   "area=4\nhide=0\n")
    {
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        System::acquireInstance<Effect::EffectService>();
        Component::installSettingPanels(*edit);
        panel = &System::acquireInstance<Component::EffectColorSettingComponent>();
        services.service->updateWindowLayout();
        auto& scene = *edit->getCurrentScene();
        object = scene.createObject(0, 0, 99);
        filter = std::make_shared<ColorFilter>();
        object->effects.push_back(filter);
        panel->setTarget(object, &filter->color, false);
        Bench::WindowServices::drain();
    }
    ~Fixture()
    {
        System::releaseInstance<Component::EffectColorSettingComponent>();
        Component::removeSettingPanels(*edit);
        object->effects.clear();
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
    }
    Bench::WindowServices services;
    Undo::UndoService* undo;
    Edit::EditService* edit;
    Component::EffectColorSettingComponent* panel;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<ColorFilter> filter;
};

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

uint8_t toByte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
}

// The reference: the ring and the square of one hue into Cairo's own
// premultiplied layout, then drawn onto the target.
void referenceCircle(cairo_surface_t* image, cairo_t* target, int d, int t, int s, int e, float hue, int base)
{
    cairo_surface_flush(image);
    uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const float outer = d * 0.5f, inner = outer - static_cast<float>(t);
    for (int i = 0; i < d; ++i) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(i) * stride);
        std::memset(row, 0, static_cast<size_t>(d) * 4);
        const float dy = static_cast<float>(i) - outer;
        for (int j = 0; j < d; ++j) {
            const float dx = static_cast<float>(j) - outer;
            const float dist = std::hypot(dx, dy);
            if (dist < inner || dist > outer || (dx == 0 && dy == 0)) continue;
            float whole;
            const float fr =
                std::modf((std::atan2(dx, dy) + 3.1415927f) * 3.0f / 3.1415927f + 6.0f - base / 60.0f, &whole);
            const int f = static_cast<int>(std::lround(fr * 255.0f));
            static const int table[6][3] = {{255, 0, -1}, {-2, 0, 255}, {0, -1, 255},
                                            {0, 255, -2}, {-1, 255, 0}, {255, -2, 0}};
            const int* k = table[static_cast<int>(whole) % 6];
            int c[3];
            for (int n = 0; n < 3; ++n) c[n] = k[n] == -1 ? f : k[n] == -2 ? 255 - f : k[n];
            const int a = static_cast<int>(std::lround(std::min(dist - inner, outer - dist) * 255.0f));
            const int alpha = std::min(a, 255);
            row[j] = (uint32_t(alpha) << 24) | (uint32_t(c[0] * alpha / 255) << 16) |
                     (uint32_t(c[1] * alpha / 255) << 8) | uint32_t(c[2] * alpha / 255);
        }
    }
    const Media::ColorF p = Media::convertHsvToRgb(hue, 1, 1);
    for (int j = 0; j < s; ++j) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(e + j) * stride) + e;
        const float val = static_cast<float>(s - j - 1) / static_cast<float>(s - 1) * 255.0f;
        for (int i = 0; i < s; ++i) {
            const float sat = static_cast<float>(i) / static_cast<float>(s - 1);
            row[i] = 0xFF000000u | (uint32_t(toByte(val * ((p.r - 1) * sat + 1))) << 16) |
                     (uint32_t(toByte(val * ((p.g - 1) * sat + 1))) << 8) | toByte(val * ((p.b - 1) * sat + 1));
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_rgb(target, 0.16, 0.16, 0.16);
    cairo_paint(target);
    cairo_set_source_surface(target, image, 1, 1);
    cairo_paint(target);
}

void BM_ColorRingDragStep(benchmark::State& state)
{
    Fixture f;
    Component::EffectColorCircleControl& circle = *f.panel->circle;
    const Component::ColorCircleGeometry g = circle.geometry;
    if (g.diameter < 380) {
        state.SkipWithError("the circle is smaller than asked");
        return;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.diameter, g.diameter);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.diameter + 2, g.diameter + 2);
    cairo_t* target = cairo_create(screen);
    // Round the ring a degree a step, as a drag does.
    const float cx = g.x + g.diameter * 0.5f, cy = g.y + g.diameter * 0.5f, r = (g.diameter - g.ring) * 0.5f;
    circle.dragMode = 1;
    f.panel->beginGesture();
    int step = 0;
    double ours = 0, reference = 0;
    const int64_t remakesBefore = circle.remakes;
    for (auto _ : state) {
        const float a = static_cast<float>(++step % 360) * 0.017453292f;
        const auto t0 = Clock::now();
        circle.applyPosition(static_cast<int>(cx + r * std::sin(a)), static_cast<int>(cy - r * std::cos(a)));
        const auto t1 = Clock::now();
        referenceCircle(image, target, g.diameter, g.ring, g.square, g.offset, f.panel->hue, 60);
        cairo_surface_flush(screen);
        const auto t2 = Clock::now();
        ours += seconds(t0, t1);
        reference += seconds(t1, t2);
    }
    f.panel->endGesture();
    circle.dragMode = 0;
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    state.counters["remakes_per_step"] = static_cast<double>(circle.remakes - remakesBefore) /
                                         static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["diameter"] = g.diameter;
    cairo_destroy(target);
    cairo_surface_destroy(screen);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_ColorRingDragStep)->Unit(benchmark::kMillisecond);

void BM_ColorSquareDragStep(benchmark::State& state)
{
    Fixture f;
    Component::EffectColorCircleControl& circle = *f.panel->circle;
    const Component::ColorCircleGeometry g = circle.geometry;
    circle.dragMode = 2;
    f.panel->beginGesture();
    const int left = g.x + g.offset, top = g.y + g.offset;
    // Warm: the square's corners once, and the circle drawn.
    for (int i = 0; i < 50; ++i) circle.applyPosition(left + i % g.square, top + (i * 7) % g.square);
    const int64_t remakesBefore = circle.remakes;
    uint64_t allocations = 0, circleAllocations = 0;
    int step = 0;
    if (const char* trace = std::getenv("TRACE_ALLOCATIONS")) Bench::traceAllocations(trace, 40);
    for (auto _ : state) {
        ++step;
        const int x = left + (step * 3) % g.square, y = top + (step * 5) % g.square;
        const uint64_t a = Bench::allocationCount();
        circle.applyPosition(x, y);
        const uint64_t b = Bench::allocationCount();
        {
            Media::RenderTarget::DrawSection section(*f.panel, f.panel->clientRect.x, f.panel->clientRect.y,
                                                     f.panel->clientRect.x + f.panel->clientRect.width,
                                                     f.panel->clientRect.y + f.panel->clientRect.height);
            circle.paint();
        }
        circleAllocations += Bench::allocationCount() - b;
        allocations += b - a;
    }
    f.panel->endGesture();
    circle.dragMode = 0;
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["remakes_per_step"] = static_cast<double>(circle.remakes - remakesBefore) / n;
    state.counters["circle_paint_allocations"] = static_cast<double>(circleAllocations) / n;
    state.counters["step_allocations"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_ColorSquareDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
