// The time-control and text panels: a drag step on a 12-point curve (the
// flat list written in an edit scope, the editor repainted) against Cairo
// drawing the same graph, segments and points and the list written
// directly, with the step's allocations once warm; a position nudge on a
// 10,000-character text against the same string edits made directly; and
// the time of one typed key in that text.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "panels/settings/EffectTextSettingComponent.h"
#include "panels/settings/EffectTimeSettingComponent.h"
#include "panels/settings/SettingPanels.h"
#include "panels/settings/TimeCurve.h"
#include "platform/draw/Types.h"
#include "platform/ui/Window.h"

using Clock = std::chrono::steady_clock;

namespace {

class Effect1 : public Effect::EffectBase {
public:
    Effect1(const wchar_t* name, uint8_t kind) : EffectBase(name, kind, mediaVideo) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Effect1>(name, kind); }
};

class CurveFilter : public Effect1 {
public:
    CurveFilter() : Effect1(L"移動", kindFilter), x(*this, L"X", 0, -1000, 1000, 0.01) {}
    Effect::EffectItemNumber x;
};

class TextSource : public Effect1 {
public:
    TextSource() : Effect1(L"テキスト", kindInput), body(*this, L"テキスト", L"") {}
    Effect::EffectItemText body;
};

struct Fixture {
    explicit Fixture(const char* layout)
        : services("item-panel-bench", std::string("[Window]\nx=0\ny=0\nw=439\nh=319\n") + layout)
    {
        undo = &System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>(System::getInstance<Event::EventService>(), undo);
        undo->setEditService(edit);
        effects = &System::acquireInstance<Effect::EffectService>();
        Component::installSettingPanels(*edit);
        text = &System::acquireInstance<Component::EffectTextSettingComponent>();
        time = &System::acquireInstance<Component::EffectTimeSettingComponent>();
        services.service->updateWindowLayout();
        Bench::WindowServices::drain();
    }
    ~Fixture()
    {
        edit->setFocusObject(nullptr);
        if (object) object->effects.clear();
        object.reset();
        System::releaseInstance<Component::EffectTimeSettingComponent>();
        System::releaseInstance<Component::EffectTextSettingComponent>();
        Component::removeSettingPanels(*edit);
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
    }
    Bench::WindowServices services;
    Undo::UndoService* undo;
    Edit::EditService* edit;
    Effect::EffectService* effects;
    Component::EffectTextSettingComponent* text;
    Component::EffectTimeSettingComponent* time;
    std::shared_ptr<Edit::Object> object;
};

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void rgb(cairo_t* cr, double grey)
{
    cairo_set_source_rgb(cr, grey, grey, grey);
}

void BM_CurveDragStep12Points(benchmark::State& state)
{
    Fixture f("[Window.setting.time]\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\nhide=0\n");
    auto filter = std::make_shared<CurveFilter>();
    filter->x.setMovement(f.effects->findMovement(L"直線移動(時間制御)").getMovement());
    std::vector<double>& list = filter->x.curveParams;
    for (int i = 0; i < 12; ++i) {
        const double x = i / 11.0;
        list.insert(list.end(), {x, x * x, 0.03, 0.01});
    }
    f.object = f.edit->getCurrentScene()->createObject(0, 0, 999);
    f.object->effects = {std::make_shared<Effect1>(L"図形", Effect::EffectBase::kindInput), filter};
    f.edit->setFocusObject(f.object);
    Component::EffectTimeSettingControl& editor = f.time->editor;
    if (editor.targetItem() != &filter->x || editor.points().size() != 12 || editor.graphWidth() <= 0) {
        state.SkipWithError("the editor holds no 12-point curve");
        return;
    }
    const int w = editor.graphWidth(), h = editor.graphHeight();
    // The press on point 5, then moves back and forth.
    int px = static_cast<int>(std::lround(w * editor.points()[5].x + 10));
    int py = static_cast<int>(std::lround((1 - editor.points()[5].y) * h + 10));
    editor.leftDown(px, py);
    if (editor.dragKind() != Component::EffectTimeSettingControl::partMiddle) {
        state.SkipWithError("the press found no point");
        return;
    }

    // The reference: the same fills, frame, lines, segments and marks.
    const Window::MouseRect r = editor.controlRect;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.x + r.width, r.y + r.height);
    std::vector<Component::ControlAnchor> points = editor.points();
    std::vector<double> written;
    std::vector<Platform::Draw::BezierSegment> segments(32);
    auto reference = [&](int step) {
        points[5].y = editor.points()[5].y + (step % 2 ? 3.0 : -3.0) / h;
        Component::TimeCurve::writePoints(points, written);
        list = written;
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, r.x, r.y);
        cairo_rectangle(cr, 0, 0, r.width, r.height);
        cairo_clip(cr);
        rgb(cr, 0.125);
        cairo_paint(cr);
        rgb(cr, 0.16);
        cairo_rectangle(cr, 10, 10, w + 1, h + 1);
        cairo_fill(cr);
        rgb(cr, 0.31);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 10.5, 10.5, w, h);
        cairo_stroke(cr);
        const double dash[] = {3, 3};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, 10, (h + 20) / 2 + 0.5);
        cairo_line_to(cr, w + 10, (h + 20) / 2 + 0.5);
        cairo_move_to(cr, (w + 20) / 2 + 0.5, 10);
        cairo_line_to(cr, (w + 20) / 2 + 0.5, h + 10);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        Platform::Draw::Point start;
        const int n = Component::TimeCurve::pixelSegments(points, w, h, start, segments.data(), 32);
        rgb(cr, 0.9);
        cairo_move_to(cr, start.x, start.y);
        for (int k = 0; k < n; ++k)
            cairo_curve_to(cr, segments[k].point1.x, segments[k].point1.y, segments[k].point2.x, segments[k].point2.y,
                           segments[k].point3.x, segments[k].point3.y);
        cairo_stroke(cr);
        for (size_t i = 0; i < points.size(); ++i) {
            const double x = w * points[i].x + 10, y = (1 - points[i].y) * h + 10;
            const double ox = w * points[i].hx, oy = -(h * points[i].hy);
            cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_line_width(cr, 2);
            for (int side : {-1, 1}) {
                if ((side < 0 && i == 0) || (side > 0 && i + 1 == points.size())) continue;
                const double ex = x + side * ox, ey = y + side * oy, length = std::hypot(ex - x, ey - y);
                if (length >= 4) {
                    const double k = (length - 4) / length;
                    cairo_move_to(cr, x + 0.5, y + 0.5);
                    cairo_line_to(cr, x + (ex - x) * k + 0.5, y + (ey - y) * k + 0.5);
                    cairo_stroke(cr);
                }
                cairo_arc(cr, ex, ey, 3.5, 0, 2 * M_PI);
                cairo_stroke(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    };

    // Warm: the list has its length and every brush is made.
    for (int i = 0; i < 20; ++i) {
        editor.dragPart(0, i % 2 ? 3 : -3, false);
        reference(i);
    }
    double ours = 0, theirs = 0;
    uint64_t allocations = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const uint64_t before = Bench::allocationCount();
        const auto a = Clock::now();
        editor.dragPart(0, step % 2 ? 3 : -3, false);
        const auto b = Clock::now();
        allocations += Bench::allocationCount() - before;
        reference(step);
        const auto c = Clock::now();
        ours += seconds(a, b);
        theirs += seconds(b, c);
    }
    editor.endDrag();
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.5;
    state.counters["allocations_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CurveDragStep12Points)->Unit(benchmark::kMicrosecond);

// 10,000 characters of tagged lines, and the word in its middle.
std::wstring longText()
{
    std::wstring t;
    while (t.size() < 10000) t += L"<#ff0000>赤い文字<#> と <s+4>大きな文字<s> の行\n";
    t.resize(10000);
    return t;
}

struct TextFixture : Fixture {
    TextFixture() : Fixture("[Window.setting.text]\nleft=0\ntop=0\nright=1\nbottom=1\narea=4\nhide=0\n")
    {
        source = std::make_shared<TextSource>();
        source->body.text = longText();
        object = edit->getCurrentScene()->createObject(0, 0, 999);
        object->effects = {source, std::make_shared<Effect1>(L"標準出力", Effect::EffectBase::kindOutput)};
        edit->setFocusObject(object);
    }
    std::shared_ptr<TextSource> source;
};

void BM_NudgeOn10000Characters(benchmark::State& state)
{
    TextFixture f;
    Component::EffectTextSettingControl& box = f.text->editor;
    if (box.text.size() != 10000) {
        state.SkipWithError("the panel holds no text");
        return;
    }
    const int s = 5000, e = 5003;
    box.selectionStart = box.anchor = s;
    box.selectionEnd = box.cursor = e;
    box.nudgePosition(1, 0);
    // The reference: the same two fields rewritten in a copy of the text.
    std::wstring copy = box.text;
    const size_t before = copy.rfind(L"<p", static_cast<size_t>(box.selectionStart));
    const size_t after = copy.find(L"<p", static_cast<size_t>(box.selectionEnd));
    double ours = 0, theirs = 0, edits = 0;
    constexpr int batch = 1000;
    int dx = 1;
    for (auto _ : state) {
        dx = -dx;
        const auto a = Clock::now();
        box.nudgePosition(dx, 0);
        const auto b = Clock::now();
        // Only the text arithmetic of the nudge, on the box's own text, a
        // batch at a time so that the clock's own cost does not count.
        for (int i = 0; i < batch; ++i) {
            const int d = i % 2 ? 1 : -1;
            box.insertTagBefore(L"<p+0,+0>", box.selectionStart);
            box.insertTagAfter(L"<p+0,+0>", box.selectionEnd);
            box.addTagFieldValue(L'p', 0, d, box.selectionStart - 1);
            box.addTagFieldValue(L'p', 1, 0, box.selectionStart - 1);
            box.addTagFieldValue(L'p', 0, -d, box.selectionEnd);
            box.addTagFieldValue(L'p', 1, 0, box.selectionEnd);
        }
        const auto c = Clock::now();
        for (int i = 0; i < batch; ++i) {
            const int d = i % 2 ? 1 : -1;
            // Each field found, read, summed and written back, by hand.
            auto add = [&copy](size_t from, size_t to, int delta) {
                wchar_t* end = nullptr;
                const long v = std::wcstol(copy.c_str() + from, &end, 10) + delta;
                wchar_t buffer[24];
                const int n = std::swprintf(buffer, 24, L"%+ld", v);
                copy.replace(from, to - from, buffer, static_cast<size_t>(n));
            };
            const size_t open1 = copy.rfind(L'<', before + 1), comma1 = copy.find(L',', open1);
            add(open1 + 2, comma1, d);
            add(comma1 + 1, copy.find(L'>', comma1), 0);
            const size_t comma2 = copy.find(L',', after);
            add(after + 2, comma2, -d);
            add(comma2 + 1, copy.find(L'>', comma2), 0);
            benchmark::DoNotOptimize(copy.data());
        }
        const auto d = Clock::now();
        ours += seconds(a, b);
        edits += seconds(b, c);
        theirs += seconds(c, d);
    }
    const double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["edits_ratio"] = edits / theirs;
    state.counters["edits_target"] = 2;
    state.counters["whole_nudge_ms"] = ours / n * 1e3;
}
BENCHMARK(BM_NudgeOn10000Characters)->Unit(benchmark::kMicrosecond);

void BM_TypedKeyIn10000Characters(benchmark::State& state)
{
    TextFixture f;
    Component::EffectTextSettingControl& box = f.text->editor;
    box.cursor = box.anchor = 5000;
    int k = 0;
    double total = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        // A character, then its deletion: the text keeps its length.
        if (++k % 2)
            box.charInput(L'a');
        else
            box.keyDown(Platform::Ui::VkBack);
        total += seconds(a, Clock::now());
    }
    state.counters["per_key_ms"] = total / static_cast<double>(std::max<int64_t>(state.iterations(), 1)) * 1e3;
}
BENCHMARK(BM_TypedKeyIn10000Characters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
