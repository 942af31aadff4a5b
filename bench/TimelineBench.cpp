// The timeline's object area over a 10,000-object scene (30 visible rows,
// names, 200 section marks, 50 waveforms) repainted whole, and one row
// repainted after a hover change, each against the same fills, triangles,
// names and waveform columns drawn with Cairo and Pango directly; both
// allocate nothing once warm. Then a scene of 1,000 objects on 100 layers
// scrolled a wheel notch and an object dragged a pointer step through the
// main window's input, each repaint against a frame's time at 30 fps.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/AlignedBuffer.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "panels/timeline/EditComponent.h"
#include "panels/timeline/EditLayerHeaderControl.h"
#include "platform/ui/Window.h"
#include "render/ObjectContext.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int layers = 100, perLayer = 100, span = 50, pitch = 60;

// A sound source whose table has one entry per frame.
class WaveSource : public Effect::EffectBase {
public:
    explicit WaveSource(Waveform table_) : EffectBase(L"音声", kindInput, mediaAudio), table(std::move(table_)) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<WaveSource>(table); }
    std::wstring getDisplayName() override { return L"音声"; }
    Waveform getWaveform() override { return table; }
    double getWaveformPosition(Render::ObjectContextBase& ctx) override { return ctx.time - ctx.object->start; }
    Waveform table;
};

// What the reference draws of one row, computed once from the scene.
struct Bar {
    double left = 0, right = 0;
    bool selected = false;
    PangoLayout* name = nullptr;
    double nameX = 0;
    std::vector<double> marks;
    std::vector<std::pair<double, double>> wave;  // per column: top, bottom
    double waveLeft = 0;
};
struct Row {
    double top;
    std::vector<Bar> bars;
};

// How the scene's objects lie: perLayer objects on each of the 100 layers,
// one every pitch frames, each span frames long.
struct Layout {
    int perLayer = ::perLayer, pitch = ::pitch, span = ::span;
};

struct Timeline {
    explicit Timeline(Layout layout = {}) : services("timeline-bench", "[Window]\nx=0\ny=0\nw=1924\nh=1135\n")
    {
        const int span = layout.span, pitch = layout.pitch;
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        effects = std::make_unique<Effect::EffectService>();
        undo = std::make_unique<Undo::UndoService>();
        edit = std::make_unique<Edit::EditService>(System::getInstance<Event::EventService>(), undo.get());
        undo->setEditService(edit.get());
        auto table = std::make_shared<System::AlignedBuffer>();
        table->allocMemory(span * 2 + 2);
        for (int i = 0; i <= span; ++i) {
            table->as<uint8_t>()[i * 2] = static_cast<uint8_t>(128 - (i * 37) % 100);
            table->as<uint8_t>()[i * 2 + 1] = static_cast<uint8_t>(128 + (i * 53) % 100);
        }
        Edit::Scene& s = *edit->getCurrentScene();
        int marks = 0, waves = 0;
        for (int l = 0; l < layers; ++l) {
            for (int i = 0; i < layout.perLayer; ++i) {
                const int32_t start = i * pitch + (l % 7) * 3;
                const bool visible = l < 30 && start < 1700;
                if (visible && waves < 50 && i % 5 == 2) {
                    auto& o = s.createObject(l, start, start + span - 1);
                    o->effects.push_back(std::make_shared<WaveSource>(table));
                    ++waves;
                    continue;
                }
                auto& o = s.createObjectWithEffect(L"図形", l, start, start + span - 1);
                if (visible && marks < 200 && i % 5 == 0) {
                    o->addMidPoint(start + span / 2);
                    ++marks;
                }
            }
        }
        s.updateLayers();
        s.cursorFrame = 100000;  // the cursor out of view
        timeline = std::make_unique<Component::EditComponent>();
        services.service->updateWindowLayout();
        Bench::WindowServices::drain();
        events().objectChanged.notify({});
        s.cursorFrame = 100000;
    }
    ~Timeline()
    {
        timeline.reset();
        edit.reset();
        undo.reset();
        effects.reset();
        Edit::Scene::useSettings(nullptr);
    }
    Event::EventService& events() { return *System::getInstance<Event::EventService>(); }
    Edit::Scene& scene() { return *edit->getCurrentScene(); }
    Platform::Ui::Hwnd hwnd() const { return services.service->getManagerWindow(); }
    // A point of the object area in the window's pixels: at a frame, in the
    // middle of a layer's row.
    int windowX(int32_t frame) const { return timeline->objectArea.controlRect.x + timeline->objectArea.xOf(frame); }
    int windowY(int32_t layer) const
    {
        const Component::EditLayerObjectControl& a = timeline->objectArea;
        return a.controlRect.y + (layer - edit->getCurrentScene()->displayLayer) * a.rowHeight + a.rowHeight / 2;
    }

    Bench::WindowServices services;
    std::unique_ptr<Effect::EffectService> effects;
    std::unique_ptr<Undo::UndoService> undo;
    std::unique_ptr<Edit::EditService> edit;
    std::unique_ptr<Component::EditComponent> timeline;
};

// The same picture drawn straight with Cairo and Pango.
class Reference {
public:
    explicit Reference(Timeline& t) : area_(t.timeline->objectArea)
    {
        const Component::EditLayerObjectControl& a = area_;
        width_ = a.controlRect.width;
        rowHeight_ = a.rowHeight;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        font_ = pango_font_description_from_string("Noto Sans CJK JP 12px");
        const Edit::Scene& s = t.scene();
        const int32_t f1 = s.displayFrame + width_ + 1;
        for (int l = 0; l < t.timeline->visibleLayers; ++l) {
            Row row{static_cast<double>(l * rowHeight_), {}};
            for (const auto& o : s.getLayer(l).objects) {
                if (o->end < s.displayFrame || o->start > f1) continue;
                Bar bar;
                bar.left = a.xOf(o->start);
                bar.right = a.xOf(o->end + 1);
                bar.selected = o->selected;
                bar.nameX = bar.left + 4;
                bar.name = pango_layout_new(context_);
                pango_layout_set_font_description(bar.name, font_);
                pango_layout_set_text(bar.name, System::String::wideToUtf8(o->effects[0]->getDisplayName()).c_str(),
                                      -1);
                for (int32_t m : o->midPoints) bar.marks.push_back(((o->start + m - s.displayFrame) * 2 + 1) / 2.0);
                if (o->effects[0]->media == Effect::EffectBase::mediaAudio) {
                    const double scale = (rowHeight_ - 6) / 256.0;
                    const uint8_t* e = o->effects[0]->getWaveform()->as<uint8_t>();
                    for (int x = 0; x < span; ++x)
                        bar.wave.emplace_back(rowHeight_ - scale * std::max(e[x * 2 + 1], e[x * 2 + 3]),
                                              rowHeight_ - scale * std::min(e[x * 2], e[x * 2 + 2]));
                    bar.waveLeft = bar.left;
                }
                row.bars.push_back(std::move(bar));
            }
            rows_.push_back(std::move(row));
        }
    }
    ~Reference()
    {
        for (auto& r : rows_)
            for (auto& b : r.bars) g_object_unref(b.name);
        pango_font_description_free(font_);
        g_object_unref(context_);
        cairo_surface_destroy(surface_);
    }

    void drawAll()
    {
        cairo_t* cr = cairo_create(surface_);
        for (const Row& r : rows_) drawRow(cr, r);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }
    void drawOne(int layer)
    {
        cairo_t* cr = cairo_create(surface_);
        drawRow(cr, rows_[layer]);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }

private:
    void drawRow(cairo_t* cr, const Row& r)
    {
        const double h = rowHeight_;
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, 0, r.top, width_, h);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_translate(cr, 0, r.top);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
        cairo_rectangle(cr, 0, 0, width_, h);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, -0.5, 0.5);
        cairo_line_to(cr, width_ + 1.5, 0.5);
        cairo_stroke(cr);
        for (const Bar& b : r.bars) {
            cairo_pattern_t* gradient = cairo_pattern_create_linear(b.left, h / 2, b.right, h / 2);
            cairo_pattern_add_color_stop_rgb(gradient, 0, 0.29, 0.43, 0.63);
            cairo_pattern_add_color_stop_rgb(gradient, 1, 0.29, 0.43, 0.63);
            cairo_set_source(cr, gradient);
            cairo_rectangle(cr, b.left, 6, b.right - b.left, h - 6);
            cairo_fill(cr);
            cairo_pattern_destroy(gradient);
            if (!b.wave.empty()) {
                cairo_set_source_rgb(cr, 0.44, 0.69, 0.5);
                for (size_t x = 0; x < b.wave.size(); ++x) {
                    cairo_rectangle(cr, b.waveLeft + x, b.wave[x].first, 1, b.wave[x].second - b.wave[x].first);
                    cairo_fill(cr);
                }
            }
            cairo_save(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr, b.nameX, 6, b.right - b.nameX, h - 6);
            cairo_clip(cr);
            cairo_move_to(cr, b.nameX, 7);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
            pango_cairo_show_layout(cr, b.name);
            cairo_restore(cr);
            for (double m : b.marks) {
                cairo_set_source_rgba(cr, 0, 0, 0, 0.38);
                cairo_move_to(cr, std::max(m - 4, b.left), 2);
                cairo_line_to(cr, std::min(m + 5, b.right), 2);
                cairo_line_to(cr, m + 0.5, 6);
                cairo_close_path(cr);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    }

    Component::EditLayerObjectControl& area_;
    int width_ = 0, rowHeight_ = 0;
    cairo_surface_t* surface_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoFontDescription* font_ = nullptr;
    std::vector<Row> rows_;
};

void BM_TimelineFullRepaint(benchmark::State& state)
{
    Timeline t;
    Reference reference(t);
    Component::EditLayerObjectControl& area = t.timeline->objectArea;
    for (int i = 0; i < 3; ++i) {
        area.paint();
        reference.drawAll();
    }
    double measured = 0, direct = 0;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const auto a = Clock::now();
        area.paint();
        const auto b = Clock::now();
        reference.drawAll();
        const auto c = Clock::now();
        measured += Bench::ms(a, b);
        direct += Bench::ms(b, c);
    }
    const uint64_t allocations = Bench::allocationCount() - before;
    Bench::reportRatio(state, "timeline_ms", measured, "direct_ms", direct, 1.5);
    state.counters["allocations_per_paint"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["visible_layers"] = t.timeline->visibleLayers;
}
BENCHMARK(BM_TimelineFullRepaint)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_TimelineRowAfterHover(benchmark::State& state)
{
    Timeline t;
    Reference reference(t);
    Component::EditLayerObjectControl& area = t.timeline->objectArea;
    const int32_t layer = 5;
    const int y = layer * area.rowHeight + area.rowHeight / 2;
    const Edit::LayerEntry& entry = t.scene().getLayer(layer);
    const int x0 = area.xOf(entry.objects[3]->start + 20), x1 = area.xOf(entry.objects[4]->start + 20);
    for (int i = 0; i < 3; ++i) {
        area.mouseMove(x0, y);
        area.mouseMove(x1, y);
        reference.drawOne(layer);
    }
    double measured = 0, direct = 0;
    bool flip = false;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const auto a = Clock::now();
        area.mouseMove(flip ? x0 : x1, y);
        const auto b = Clock::now();
        reference.drawOne(layer);
        const auto c = Clock::now();
        flip = !flip;
        measured += Bench::ms(a, b);
        direct += Bench::ms(b, c);
    }
    const uint64_t allocations = Bench::allocationCount() - before;
    Bench::reportRatio(state, "row_ms", measured, "direct_ms", direct, 1.3);
    state.counters["allocations_per_row"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_TimelineRowAfterHover)->Unit(benchmark::kMillisecond)->Iterations(400);

// One pointer step of a drag of 20 selected objects of one row: snapping,
// the collision search, the edit scope and the row repaint, against the
// same searches by std::lower_bound in a plain loop, an empty scope and the
// same row repaint.
void BM_TimelineDragMoveStep(benchmark::State& state)
{
    Timeline t;
    Component::EditLayerObjectControl& area = t.timeline->objectArea;
    Edit::Scene& s = t.scene();
    const int32_t layer = 5;
    const Edit::LayerEntry& entry = s.getLayer(layer);
    std::vector<std::shared_ptr<Edit::Object>> picked(entry.objects.begin() + 3, entry.objects.begin() + 23);
    for (const auto& o : picked) t.edit->selectObject(o, false);
    const int y = layer * area.rowHeight + area.rowHeight / 2;
    const int x0 = area.xOf(picked.front()->start + 20);
    area.hover.object = picked.front();
    area.drag.mode = Component::MoveObjects;
    area.drag.startLayer = area.drag.currentLayer = area.layerAt(y);
    area.drag.startFrame = area.drag.currentFrame = area.frameAt(x0);
    area.footprint = Edit::getObjectListExtent(s.selection.objects);
    auto reference = [&](int32_t shift) {
        int64_t found = 0;
        for (const auto& o : picked) {
            const auto& list = s.getLayer(o->layer).objects;
            const auto it =
                std::lower_bound(list.begin(), list.end(), o->start + shift,
                                 [](const std::shared_ptr<Edit::Object>& a, int32_t f) { return a->end < f; });
            found += it - list.begin();
        }
        {
            Edit::UpdateSection section(*t.edit);
        }
        area.paintLayerRow(layer);
        benchmark::DoNotOptimize(found);
    };
    for (int i = 0; i < 3; ++i) {
        area.dragMove(x0 + 1, y);
        area.dragMove(x0, y);
        reference(1);
    }
    double measured = 0, direct = 0;
    bool flip = false;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const auto a = Clock::now();
        area.dragMove(flip ? x0 : x0 + 1, y);
        const auto b = Clock::now();
        reference(flip ? 0 : 1);
        const auto c = Clock::now();
        flip = !flip;
        measured += Bench::ms(a, b);
        direct += Bench::ms(b, c);
    }
    const uint64_t allocations = Bench::allocationCount() - before;
    Bench::reportRatio(state, "step_ms", measured, "direct_ms", direct, 1.5);
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["moved_frames"] = picked.front()->start - (3 * pitch + (layer % 7) * 3);
}
BENCHMARK(BM_TimelineDragMoveStep)->Unit(benchmark::kMillisecond)->Iterations(401);

// The first video's scene grown to 1,000 objects on 100 layers (ten a layer,
// 250 frames long, 300 apart), in the program's window as a user meets it:
// each step below comes as the window system's input to the main window and
// is measured until its repaint is done, against a frame's time at 30 fps.
constexpr Layout thousand{10, 300, 250};
constexpr double frameMs = 1000.0 / 30;

// One wheel notch: over the object area the view moves along the frames,
// over the layer header along the layers; back and forth.
void BM_Timeline1000ObjectsScrollStep(benchmark::State& state)
{
    Timeline t(thousand);
    const bool layersScroll = state.range(0) != 0;
    const Component::EditLayerHeaderControl& header = t.timeline->header;
    const int x = layersScroll ? header.controlRect.x + header.controlRect.width / 2 : t.windowX(100);
    const int y = t.windowY(5);
    const Edit::Scene& s = t.scene();
    auto step = [&](bool back) {
        Platform::Ui::Headless::scroll(t.hwnd(), x, y, back ? -1.0 : 1.0);
        Bench::WindowServices::drain();
    };
    Platform::Ui::Headless::pointerMove(t.hwnd(), x, y);
    Bench::WindowServices::drain();
    for (int i = 0; i < 6; ++i) step(i % 2 != 0);
    double measured = 0;
    int32_t moved = 0;
    bool back = false;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const int32_t at = layersScroll ? s.displayLayer : s.displayFrame;
        const auto a = Clock::now();
        step(back);
        measured += Bench::ms(a, Clock::now());
        moved = std::max(moved, std::abs((layersScroll ? s.displayLayer : s.displayFrame) - at));
        back = !back;
    }
    const uint64_t allocations = Bench::allocationCount() - before;
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["step_ms"] = measured / n;
    state.counters["ratio"] = measured / n / frameMs;
    state.counters["target"] = 1;
    state.counters["moved"] = moved;
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_Timeline1000ObjectsScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

// One pointer step of a drag of an object along its row, from the press on
// its bar: the move, its edit and the row repainted.
void BM_Timeline1000ObjectsDragStep(benchmark::State& state)
{
    Timeline t(thousand);
    const int32_t layer = 5;
    const std::shared_ptr<Edit::Object> o = t.scene().getLayer(layer).objects[2];
    const int32_t start = o->start;
    const int x0 = t.windowX(o->start + 20), y = t.windowY(layer);
    // The window active before the press, as it is under a user's pointer.
    Platform::Ui::setFocus(t.hwnd());
    Bench::WindowServices::drain();
    Platform::Ui::Headless::pointerMove(t.hwnd(), x0, y);
    Platform::Ui::Headless::button(t.hwnd(), 1, true, x0, y);
    Bench::WindowServices::drain();
    int offset = 0;
    auto step = [&] {
        offset = offset == 10 ? 20 : 10;
        Platform::Ui::Headless::pointerMove(t.hwnd(), x0 + offset, y);
        Bench::WindowServices::drain();
    };
    for (int i = 0; i < 6; ++i) step();
    double measured = 0;
    int32_t moved = 0;
    const uint64_t before = Bench::allocationCount();
    for (auto _ : state) {
        const int32_t at = o->start;
        const auto a = Clock::now();
        step();
        measured += Bench::ms(a, Clock::now());
        moved = std::max(moved, std::abs(o->start - at));
    }
    const uint64_t allocations = Bench::allocationCount() - before;
    Platform::Ui::Headless::button(t.hwnd(), 1, false, x0 + offset, y);
    Bench::WindowServices::drain();
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["step_ms"] = measured / n;
    state.counters["ratio"] = measured / n / frameMs;
    state.counters["target"] = 1;
    state.counters["moved_frames"] = moved;
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / n;
    state.counters["dropped_at"] = o->start - start;
}
BENCHMARK(BM_Timeline1000ObjectsDragStep)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
