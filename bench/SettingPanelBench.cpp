// The object setting panel: repainting a 400 x 1000 panel of 10 blocks and
// 120 check rows against Cairo and Pango drawing the same fills, boxes and
// labels directly; the allocations of a cursor-frame event (every row's
// section and the gauge repainted) once warm (none); and one step of a
// number slider's drag over three selected objects against writing the
// three values under the project lock and drawing the slider's face; and
// typing into a text item of 10,000 characters, one undo step a key (the
// time a key takes, and what 1,000 keys leave in memory with "UndoMax" at
// its default).
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/GlobalTables.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/EffectItemTextControl.h"
#include "panels/settings/EffectSetting.h"
#include "panels/settings/SettingComponent.h"
#include "panels/settings/SettingPanels.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int blockCount = 10, rowsPerBlock = 12;

class Checks : public Effect::EffectBase {
public:
    Checks() : EffectBase(L"チェック", kindFilter, mediaVideo)
    {
        for (int i = 0; i < rowsPerBlock; ++i)
            items_.push_back(std::make_unique<Effect::EffectItemCheck>(*this, L"項目" + std::to_wstring(i), i % 2));
    }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Checks>(); }

private:
    std::vector<std::unique_ptr<Effect::EffectItemCheck>> items_;
};

struct Fixture {
    Fixture()
        : services("setting-panel-bench",
                   "[Window]\nx=0\ny=0\nw=419\nh=1019\n[Window.setting]\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n")
    {
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        Component::installSettingPanels(*edit);
        panel = &System::acquireInstance<Component::SettingComponent>();
        services.service->updateWindowLayout();
        auto& scene = *edit->getCurrentScene();
        object = scene.createObject(0, 0, 999);
        object->midPoints = {300, 600};
        for (int i = 0; i < blockCount; ++i) object->effects.push_back(std::make_shared<Checks>());
        {
            Edit::UpdateSection scope(*edit);
            scope.updateLayers = true;
        }
        edit->setFocusObject(object);
        Bench::WindowServices::drain();
    }
    ~Fixture()
    {
        System::releaseInstance<Component::SettingComponent>();
        Component::removeSettingPanels(*edit);
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
    }
    Bench::WindowServices services;
    Undo::UndoService* undo;
    Edit::EditService* edit;
    Component::SettingComponent* panel;
    std::shared_ptr<Edit::Object> object;
};

void fill(cairo_t* cr, double x, double y, double w, double h, double grey)
{
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void frame(cairo_t* cr, double x, double y, double w, double h)
{
    cairo_set_source_rgb(cr, 0.31, 0.31, 0.31);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

void mark(cairo_t* cr, double x, double y, double m)
{
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_set_line_width(cr, 0.11 * m);
    cairo_move_to(cr, x + 0.2 * m, y + 0.5 * m);
    cairo_line_to(cr, x + 0.4 * m, y + 0.75 * m);
    cairo_line_to(cr, x + 0.8 * m, y + 0.25 * m);
    cairo_stroke(cr);
}

void triangle(cairo_t* cr, double x, double y, double size)
{
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + size, y);
    cairo_line_to(cr, x + size / 2, y + size * 0.7);
    cairo_close_path(cr);
    cairo_fill(cr);
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_SettingPanelRepaint120Rows(benchmark::State& state)
{
    Fixture f;
    Component::SettingComponent& panel = *f.panel;
    if (panel.blocks.size() != blockCount || panel.blocks[0]->editors.size() != rowsPerBlock) {
        state.SkipWithError("the panel did not build its rows");
        return;
    }
    const Window::MouseRect r = panel.clientRect;
    const int row = Global::settingItemHeight + 2, header = Global::settingItemHeight + 4;

    // The reference: the same rectangles, frames and labels, with their
    // layouts made once as the panel's are.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.x + r.width, r.y + r.height);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    std::vector<PangoLayout*> labels;
    for (int i = 0; i <= rowsPerBlock + 1; ++i) {
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, desc);
        const std::string text = i == rowsPerBlock       ? "チェック"
                                 : i == rowsPerBlock + 1 ? "00:00.10 / 00:33.33"
                                                         : "項目" + std::to_string(i);
        pango_layout_set_text(l, text.c_str(), -1);
        labels.push_back(l);
    }
    const int bar = Global::scrollBarSize;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        panel.paint();
        const auto b = Clock::now();
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        // The header with the gauge's strip, band and times, the scroll bar.
        fill(cr, r.x, r.y, r.width - bar, panel.headerHeight, 0.16);
        fill(cr, r.x + 10, r.y + 9, r.width - bar - 60, 7, 0.12);
        fill(cr, r.x + 10, r.y + 16, r.width - bar - 60, 9, 0.3);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, r.x + r.width - 200, r.y + 24);
        pango_cairo_show_layout(cr, labels[rowsPerBlock + 1]);
        fill(cr, r.x + r.width - bar, r.y, bar, r.height, 0.125);
        fill(cr, r.x + r.width - bar + 4, r.y + 24, bar - 8, 200, 0.21);
        int y = r.y + panel.headerHeight;
        for (int blockIndex = 0; blockIndex < blockCount && y < r.y + r.height; ++blockIndex) {
            const int height = header + rowsPerBlock * row;
            fill(cr, r.x, y, r.width - bar, 2, 0.125);
            fill(cr, r.x, y + 2, r.width - bar, height - 2, 0.16);
            // The collapse arrow, the title, the switch, lock and enable buttons.
            triangle(cr, r.x + 6, y + 8, 10);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
            cairo_move_to(cr, r.x + header, y + 4);
            pango_cairo_show_layout(cr, labels[rowsPerBlock]);
            const int buttons = r.x + r.width - bar;
            fill(cr, buttons - 22, y + 6, 16, 16, 0.16);
            frame(cr, buttons - 22, y + 6, 16, 16);
            mark(cr, buttons - 22, y + 6, 16);
            fill(cr, buttons - 44, y + 6, 16, 16, 0.16);
            fill(cr, buttons - 40, y + 13, 8, 6, 0.5);
            fill(cr, buttons - 66, y + 6, 16, 16, 0.16);
            cairo_move_to(cr, buttons - 63, y + 10);
            cairo_line_to(cr, buttons - 53, y + 10);
            cairo_move_to(cr, buttons - 63, y + 18);
            cairo_line_to(cr, buttons - 53, y + 18);
            cairo_stroke(cr);
            for (int i = 0; i < rowsPerBlock; ++i) {
                const int top = y + header + i * row;
                if (top > r.y + r.height) break;
                cairo_save(cr);
                cairo_rectangle(cr, r.x, top, r.width - bar, row);
                cairo_clip(cr);
                fill(cr, r.x + 4, top, row, row - 2, 0.16);
                frame(cr, r.x + 4, top, row, row - 2);
                if (i % 2) mark(cr, r.x + 4, top, row - 2);
                cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
                cairo_move_to(cr, r.x + row + 8, top + 2);
                pango_cairo_show_layout(cr, labels[static_cast<size_t>(i)]);
                cairo_restore(cr);
            }
            y += height;
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.5;
    for (PangoLayout* l : labels) g_object_unref(l);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_SettingPanelRepaint120Rows)->Unit(benchmark::kMicrosecond);

void BM_SettingPanelCursorFrame(benchmark::State& state)
{
    Fixture f;
    Event::EventService& events = *System::getInstance<Event::EventService>();
    int32_t frame = 0;
    // Warm: every text the gauge shows has been laid out once.
    for (int i = 0; i < 1000; ++i) events.cursorFrameChanged.notify(i);
    uint64_t allocations = 0;
    if (const char* trace = std::getenv("TRACE_ALLOCATIONS")) Bench::traceAllocations(trace, 40);
    for (auto _ : state) {
        frame = (frame + 1) % 1000;
        const uint64_t before = Bench::allocationCount();
        events.cursorFrameChanged.notify(frame);
        allocations += Bench::allocationCount() - before;
    }
    state.counters["allocations_per_event"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SettingPanelCursorFrame)->Unit(benchmark::kMicrosecond);

class Position : public Effect::EffectBase {
public:
    Position() : EffectBase(L"位置", kindFilter, mediaVideo), x(*this, L"X", 0, -10000, 10000, 0.01) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Position>(); }
    Effect::EffectItemNumber x;
};

struct DragFixture {
    DragFixture()
        : services("number-drag-bench",
                   "[Window]\nx=0\ny=0\nw=419\nh=419\n[Window.setting]\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\n")
    {
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        registry = &System::acquireInstance<Effect::EffectService>();
        Component::installSettingPanels(*edit);
        panel = &System::acquireInstance<Component::SettingComponent>();
        services.service->updateWindowLayout();
        auto& scene = *edit->getCurrentScene();
        for (int layer = 0; layer < 3; ++layer) {
            auto o = scene.createObject(layer, 0, 999);
            auto p = std::make_shared<Position>();
            o->effects.push_back(p);
            objects.push_back(o);
            positions.push_back(p);
            scene.addSelection(o);
        }
        {
            Edit::UpdateSection scope(*edit);
            scope.updateLayers = true;
        }
        edit->setFocusObject(objects[0]);
        Bench::WindowServices::drain();
    }
    ~DragFixture()
    {
        edit->setFocusObject(nullptr);
        Bench::WindowServices::drain();
        for (auto& o : objects) o->effects.clear();
        System::releaseInstance<Component::SettingComponent>();
        Component::removeSettingPanels(*edit);
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
    }
    Bench::WindowServices services;
    Undo::UndoService* undo;
    Edit::EditService* edit;
    Effect::EffectService* registry;
    Component::SettingComponent* panel;
    std::vector<std::shared_ptr<Edit::Object>> objects;
    std::vector<std::shared_ptr<Position>> positions;
};

void BM_NumberEditorDragStep(benchmark::State& state)
{
    DragFixture f;
    auto* editor = f.panel->blocks.empty() || f.panel->blocks[0]->editors.empty()
                       ? nullptr
                       : dynamic_cast<Component::EffectItemNumberControl*>(f.panel->blocks[0]->editors[0].get());
    if (!editor) {
        state.SkipWithError("the panel did not build the number row");
        return;
    }
    Control::SliderInputControl& slider = editor->startSlider;
    const Window::MouseRect r = slider.sliderButton.controlRect;

    // The reference: the three values under the lock, then the face: body,
    // edge marks and the value's text laid out anew.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.width, r.height);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    PangoLayout* label = pango_layout_new(context);
    pango_layout_set_font_description(label, desc);
    char text[32];

    slider.onBeginEdit(slider);
    int step = 0;
    // Warm: every value text of the loop laid out once.
    for (int i = 0; i < 64; ++i) slider.sliderButton.mouseDrag(i % 2 ? 40 : 60, 0);
    uint64_t allocations = 0;
    double ours = 0, reference = 0;
    if (const char* trace = std::getenv("TRACE_ALLOCATIONS")) Bench::traceAllocations(trace, 40);
    for (auto _ : state) {
        ++step;
        const auto a = Clock::now();
        const uint64_t before = Bench::allocationCount();
        slider.sliderButton.mouseDrag(step % 2 ? 40 : 60, 0);
        allocations += Bench::allocationCount() - before;
        const auto b = Clock::now();
        const double value = step % 2 ? 4.25 : 6.5;
        f.edit->getLock().lock();
        for (auto& p : f.positions) p->x.setValue(value, 0);
        f.edit->getLock().unlock();
        cairo_t* cr = cairo_create(surface);
        fill(cr, 0, 0, r.width, r.height, 0.2);
        fill(cr, 0, 0, 2, r.height, 0.31);
        fill(cr, 3, 0, 1, r.height, 0.31);
        std::snprintf(text, sizeof text, "%.2f", value);
        pango_layout_set_text(label, text, -1);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(label, &tw, &th);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, (r.width - tw) / 2, (r.height - th) / 2);
        pango_cairo_show_layout(cr, label);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    slider.onEndEdit(slider);
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.5;
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    g_object_unref(label);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_NumberEditorDragStep)->Unit(benchmark::kMicrosecond);

class Words : public Effect::EffectBase {
public:
    Words() : EffectBase(L"文字", kindFilter, mediaVideo), text(*this, L"テキスト", std::wstring(10000, L'あ')) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Words>(); }
    Effect::EffectItemText text;
};

// The resident set in kilobytes.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void BM_TextEditorTyping10000(benchmark::State& state)
{
    Fixture f;
    auto& scene = *f.edit->getCurrentScene();
    auto o = scene.createObject(5, 0, 999);
    auto words = std::make_shared<Words>();
    o->effects.push_back(words);
    {
        Edit::UpdateSection scope(*f.edit);
        scope.updateLayers = true;
    }
    f.edit->setFocusObject(o);
    Bench::WindowServices::drain();
    auto* editor = f.panel->blocks.empty() || f.panel->blocks[0]->editors.empty()
                       ? nullptr
                       : dynamic_cast<Component::EffectItemTextControl*>(f.panel->blocks[0]->editors[0].get());
    if (!editor) {
        state.SkipWithError("the panel did not build the text row");
        return;
    }
    const long before = residentKilobytes();
    const auto start = Clock::now();
    for (auto _ : state) editor->box.charInput(L'a');
    const double elapsed = seconds(start, Clock::now());
    const long after = residentKilobytes();
    state.counters["per_key_us"] = elapsed * 1e6 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["memory_growth_kb"] = static_cast<double>(after - before);
    state.counters["undo_steps"] = static_cast<double>(scene.undoHistory.steps.size());
    state.counters["text_length"] = static_cast<double>(words->text.text.size());
    f.edit->setFocusObject(nullptr);
    Bench::WindowServices::drain();
    o->effects.clear();
}
BENCHMARK(BM_TextEditorTyping10000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
