// Typing 1,000 characters at the end of a 50-line text of 2,000 in the edit
// box (insert, layout, scroll, paint) against Pango making the same layout,
// finding the caret and drawing the box directly; and a paste of a long text
// followed by End, whose cost must grow with the text alone (the position
// table of a layout is made in one pass). Each reports its ratio from one run.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/WindowBench.h"
#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"
#include "window/controls/EditControl.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int boxX = 10, boxY = 10, boxWidth = 400, boxHeight = 300;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Panel : Window::WindowClientRenderTarget {
    Panel() : WindowClientRenderTarget(L"edit", "Window.edit", {0, 0, 1, 1, 4, true}, 1), host(this, 200) {}
    void resize() override { host.updateLayout(); }
    void paint() override {}
    void recreateClient() override {}
    Window::WindowControlHost host;
};

struct Fixture : Bench::WindowServices {
    Fixture() : WindowServices("edit-bench", "[Window]\nx=0\ny=0\nw=800\nh=700\n")
    {
        panel = std::make_unique<Panel>();
        service->updateWindowLayout();
        box = std::make_unique<Control::EditControl>(panel->host, 0, 0);
        box->setPlacement(boxX, boxY, boxWidth, boxHeight);
        panel->host.updateLayout();
        mouse->setFocus(*box);
        drain();
    }
    ~Fixture()
    {
        box.reset();
        panel.reset();
    }

    std::unique_ptr<Panel> panel;
    std::unique_ptr<Control::EditControl> box;
};

// 50 lines of 39 characters and a break: 2,000 characters.
std::wstring fiftyLines()
{
    std::wstring s;
    for (int line = 0; line < 50; ++line) {
        for (int i = 0; i < 39; ++i) s += static_cast<wchar_t>(L'a' + (line + i) % 26);
        s += L'\n';
    }
    return s;
}

// The reference box: a layout of the text in the box's font, the caret's
// place, and the background, frame, text and caret drawn clipped to the box.
struct Reference {
    Reference()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 700);
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    }
    ~Reference()
    {
        pango_font_description_free(desc);
        g_object_unref(context);
        cairo_surface_destroy(surface);
    }
    void draw(const std::string& text)
    {
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, desc);
        pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
        PangoRectangle logical, caret;
        pango_layout_get_extents(l, nullptr, &logical);
        pango_layout_index_to_pos(l, static_cast<int>(text.size()), &caret);
        const double cx = caret.x / double(PANGO_SCALE), cy = caret.y / double(PANGO_SCALE);
        const double scrollY = std::max(0.0, cy + caret.height / double(PANGO_SCALE) - (boxHeight - 8));
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, boxX, boxY, boxWidth, boxHeight);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.41, 0.55, 0.72);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, boxX + 0.5, boxY + 0.5, boxWidth - 1, boxHeight - 1);
        cairo_stroke(cr);
        cairo_rectangle(cr, boxX + 4, boxY + 4, boxWidth - 8, boxHeight - 8);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        cairo_move_to(cr, boxX + 4, boxY + 4 - scrollY);
        pango_cairo_show_layout(cr, l);
        cairo_rectangle(cr, boxX + 4 + cx, boxY + 4 - scrollY + cy, 1, caret.height / double(PANGO_SCALE));
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        g_object_unref(l);
    }
    cairo_surface_t* surface;
    PangoContext* context;
    PangoFontDescription* desc;
};

void BM_Type1000AtTheEndOf2000(benchmark::State& state)
{
    Fixture f;
    Control::EditControl& box = *f.box;
    Reference reference;
    const std::wstring start = fiftyLines();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        box.setText(start);
        box.cursor = box.textLength;
        std::string utf8 = System::String::wideToUtf8(start);
        for (int i = 0; i < 1000; ++i) {
            const wchar_t c = static_cast<wchar_t>(L'a' + i % 26);
            const auto a = Clock::now();
            box.charInput(c);
            const auto b = Clock::now();
            utf8 += static_cast<char>(c);
            reference.draw(utf8);
            const auto d = Clock::now();
            ours += seconds(a, b);
            theirs += seconds(b, d);
        }
        if (box.textLength != 3000) state.SkipWithError("the box did not take the characters");
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.3;
    state.counters["us_per_char"] = ours / static_cast<double>(state.iterations()) / 1000 * 1e6;
}
BENCHMARK(BM_Type1000AtTheEndOf2000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A paste of n characters in lines of 80, then End: against Pango laying out
// the same text and finding its end. ns_per_char stays flat as n grows.
void BM_PasteThenEnd(benchmark::State& state)
{
    Fixture f;
    Control::EditControl& box = *f.box;
    const int n = static_cast<int>(state.range(0));
    std::wstring paste;
    for (int i = 0; i < n; ++i) paste += (i % 80 == 79) ? L'\n' : static_cast<wchar_t>(L'a' + i % 26);
    const std::string utf8 = System::String::wideToUtf8(paste);
    Reference reference;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        box.setText(L"");
        const auto a = Clock::now();
        box.textInput(paste);
        box.cursor = 0;
        box.keyDown(VkEnd);
        const auto b = Clock::now();
        PangoLayout* l = pango_layout_new(reference.context);
        pango_layout_set_font_description(l, reference.desc);
        pango_layout_set_text(l, utf8.data(), static_cast<int>(utf8.size()));
        PangoRectangle logical, caret;
        pango_layout_get_extents(l, nullptr, &logical);
        pango_layout_index_to_pos(l, 79, &caret);
        g_object_unref(l);
        const auto d = Clock::now();
        ours += seconds(a, b);
        theirs += seconds(b, d);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target"] = 1.3;
    state.counters["ns_per_char"] = ours / static_cast<double>(state.iterations()) / n * 1e9;
}
BENCHMARK(BM_PasteThenEnd)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
