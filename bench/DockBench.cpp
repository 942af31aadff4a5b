// Repainting a 1920 x 1080 dock of six panels (two of them grouped under a
// tab strip) holding 200 controls that fill and label their rectangles,
// against the same Cairo and Pango drawing done directly; and the
// allocations of a separator drag step once warm (none).
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "bench/WindowBench.h"
#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/WindowGroupTab.h"
#include "window/WindowService.h"

using namespace Platform::Ui;

namespace {

constexpr int width = 1920, height = 1080, controlCount = 200, rowHeight = 26;

std::shared_ptr<Platform::Text::TextFormat> labelFormat()
{
    static std::shared_ptr<Platform::Text::TextFormat> f;
    if (!f)
        Media::Direct2DService::Get().writeFactory->createTextFormat("Noto Sans CJK JP", 400,
                                                                     Platform::Text::FontStyle::normal, 5, 13, "", f);
    return f;
}

struct Label : Window::WindowControlRenderTarget {
    Label(Window::WindowControlHost& host, int row, const std::string& text)
        : WindowControlRenderTarget(host, 4, 4 + row * rowHeight, -4, rowHeight - 4), caption(text)
    {
        Media::Direct2DService::Get().writeFactory->createTextLayout(text, labelFormat(), 400, rowHeight, layout);
    }
    void paint() override
    {
        const Window::MouseRect& v = visibleRect;
        if (v.width <= 0 || v.height <= 0) return;
        DrawSection s(*this, v.x, v.y, v.x + v.width, v.y + v.height);
        target->fillRectangle({static_cast<float>(controlRect.x), static_cast<float>(controlRect.y),
                               static_cast<float>(controlRect.x + controlRect.width),
                               static_cast<float>(controlRect.y + controlRect.height)},
                              *brushes->brush(17));
        target->drawTextLayout({static_cast<float>(controlRect.x + 2), static_cast<float>(controlRect.y)}, *layout,
                               *brushes->brush(14));
    }
    std::string caption;
    std::shared_ptr<Platform::Text::TextLayout> layout;
};

struct Panel : Window::WindowClientRenderTarget {
    Panel(const wchar_t* title, const std::string& section, const Window::WindowClientLayout& l)
        : WindowClientRenderTarget(title, section, l, 1), host(this, 200)
    {
    }
    void resize() override { host.updateLayout(); }
    void paint() override
    {
        const Window::MouseRect& r = clientRect;
        if (r.width <= 0 || r.height <= 0) return;
        DrawSection s(*this, r.x, r.y, r.x + r.width, r.y + r.height);
        fillBackground(*brushes->brush(0));
        for (Window::WindowControl* c : host.controls) c->paint();
    }
    void recreateClient() override {}
    Window::WindowControlHost host;
    std::vector<std::unique_ptr<Label>> labels;
};

struct Dock : Bench::WindowServices {
    Dock()
        : WindowServices("dock-bench", "[Window]\nx=0\ny=0\nw=" + std::to_string(width) +
                                           "\nh=" + std::to_string(height) +
                                           "\n[Window.tab1]\ngroup=1\n[Window.tab2]\ngroup=2\nhide=1\n")
    {
        struct Place {
            const wchar_t* title;
            const char* section;
            Window::WindowClientLayout layout;
        };
        const Place places[] = {
            {L"left top", "Window.left1", {0, 0, 0.2f, 0.5f, 0, true}},
            {L"left bottom", "Window.left2", {0, 0.5f, 0.2f, 1, 0, true}},
            {L"right", "Window.right", {0.8f, 0, 1, 1, 1, true}},
            {L"tab one", "Window.tab1", {0.2f, 0.6f, 0.8f, 1, 3, true}},
            {L"tab two", "Window.tab2", {0.2f, 0.6f, 0.8f, 1, 3, true}},
            {L"centre", "Window.centre", {0.2f, 0, 0.8f, 0.6f, 4, true}},
        };
        for (const Place& p : places) panels.push_back(std::make_unique<Panel>(p.title, p.section, p.layout));
        // 200 controls over the five shown panels, a column of rows each.
        int row[6] = {};
        for (int i = 0; i < controlCount; ++i) {
            const int k = i % 6 == 4 ? 5 : i % 6;
            Panel& p = *panels[static_cast<size_t>(k)];
            p.labels.push_back(std::make_unique<Label>(p.host, row[k]++, "Control " + std::to_string(i)));
        }
        service->updateWindowLayout();
        drain();
    }
    ~Dock() { panels.clear(); }
    Hwnd hwnd() const { return service->getManagerWindow(); }

    std::vector<std::unique_ptr<Panel>> panels;
};

Dock& dock()
{
    static Dock d;
    return d;
}

void BM_DockRepaint(benchmark::State& state)
{
    Dock& d = dock();
    for (auto _ : state) sendMessage(d.hwnd(), WmPaint, 0, 0);
}
BENCHMARK(BM_DockRepaint)->Unit(benchmark::kMillisecond);

// The same rectangles, fills, labels, tabs, separators and borders, drawn
// with Cairo and Pango directly.
void BM_PlainCairoDock(benchmark::State& state)
{
    Dock& d = dock();
    struct Box {
        double x, y, w, h;
    };
    struct Text {
        Box clip;
        double x, y;
        PangoLayout* layout;
    };
    std::vector<Box> panelBoxes, controls, separators, borders;
    std::vector<Text> texts;
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    auto layoutOf = [&](const std::string& text) {
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, desc);
        pango_layout_set_text(l, text.c_str(), -1);
        return l;
    };
    const int s = Global::windowSeparatorSize;
    for (const auto& p : d.panels) {
        if (p->isHidden()) continue;
        const Window::MouseRect& r = p->clientRect;
        panelBoxes.push_back({double(r.x), double(r.y), double(r.width), double(r.height)});
        for (const auto& c : p->labels) {
            const Window::MouseRect& v = c->visibleRect;
            if (v.width <= 0 || v.height <= 0) continue;
            controls.push_back({double(v.x), double(v.y), double(v.width), double(v.height)});
            texts.push_back(
                {controls.back(), double(c->controlRect.x + 2), double(c->controlRect.y), layoutOf(c->caption)});
        }
        const int t = p->groupTab ? p->groupTab->stripHeight() : 0;
        if (p->groupTab) {
            const Window::MouseRect& v = p->groupTab->control.visibleRect;
            controls.push_back({double(v.x), double(v.y), double(v.width), double(v.height)});
            for (int i = 0; i < 2; ++i) {
                const Box tab{double(v.x + i * v.width / 2), double(v.y), double(v.width / 2), double(v.height)};
                controls.push_back(tab);
                texts.push_back({tab, tab.x + tab.w / 2 - 20, tab.y + 2, layoutOf(i ? "tab two" : "tab one")});
                borders.push_back({tab.x + 0.5, tab.y + 0.5, tab.w - 1, tab.h - 1});
            }
        }
        separators.push_back({double(r.x + r.width), double(r.y - t), double(s), double(r.height + t)});
        separators.push_back({double(r.x), double(r.y + r.height), double(r.width + s), double(s)});
        borders.push_back({r.x - 0.5, r.y - t - 0.5, r.width + 1.0, r.height + t + 1.0});
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto fill = [](cairo_t* cr, const Box& b, double v) {
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, v, v, v);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        fill(cr, {0, 0, width, height}, 0.125);
        for (const Box& b : panelBoxes) fill(cr, b, 0.125);
        for (const Box& b : controls) fill(cr, b, 0.21);
        for (const Text& t : texts) {
            cairo_save(cr);
            cairo_rectangle(cr, t.clip.x, t.clip.y, t.clip.w, t.clip.h);
            cairo_clip(cr);
            cairo_move_to(cr, t.x, t.y);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
            pango_cairo_show_layout(cr, t.layout);
            cairo_restore(cr);
        }
        for (const Box& b : separators) fill(cr, b, 0.06);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0.06, 0.06, 0.06);
        for (const Box& b : borders) {
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    for (const Text& t : texts) g_object_unref(t.layout);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PlainCairoDock)->Unit(benchmark::kMillisecond);

// One pointer move of a separator drag between the two left panels: the
// panels along the line are laid out again and repaint.
void BM_SeparatorDragStep(benchmark::State& state)
{
    Dock& d = dock();
    const Window::MouseRect& upper = d.panels[0]->clientRect;
    const int x = upper.x + 50, y = upper.y + upper.height + 2;
    Headless::pointerMove(d.hwnd(), x, y);
    Headless::button(d.hwnd(), 1, true, x, y);
    d.drain();
    int step = 0;
    auto move = [&] {
        const int dy = 20 + (step++ % 20);
        sendMessage(d.hwnd(), WmMouseMove, MkLButton, makeLParam(x, y + dy));
    };
    for (int i = 0; i < 50; ++i) move();  // warm
    if (const char* path = std::getenv("TORIVA_ALLOCATION_TRACE")) Bench::traceAllocations(path, 20);
    const uint64_t before = Bench::allocationCount();
    int64_t steps = 0;
    for (auto _ : state) {
        move();
        ++steps;
    }
    state.counters["allocations_per_step"] =
        static_cast<double>(Bench::allocationCount() - before) / static_cast<double>(std::max<int64_t>(steps, 1));
    Headless::button(d.hwnd(), 1, false, x, y);
    d.drain();
}
BENCHMARK(BM_SeparatorDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
