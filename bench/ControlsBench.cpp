// Scrolling a list of 1,000 labelled rows by wheel steps (scroll, layout,
// repaint through the dispatcher) against Cairo and Pango drawing the rows
// that are visible directly; a drag step of the numeric slider (value,
// text, repaint) against drawing the same face directly. Each reports its
// ratio from one run.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "media/Direct2DService.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"
#include "window/controls/ListItemControl.h"
#include "window/controls/SliderInputControl.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int rowCount = 1000, rowHeight = 24, listWidth = 400, listHeight = 600;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::shared_ptr<Platform::Text::TextFormat> labelFormat()
{
    static std::shared_ptr<Platform::Text::TextFormat> f;
    if (!f)
        Media::Direct2DService::Get().writeFactory->createTextFormat("Noto Sans CJK JP", 400,
                                                                     Platform::Text::FontStyle::normal, 5, 13, "", f);
    return f;
}

// A row that fills its rectangle and draws its label.
struct Row : Control::ListItemBase {
    struct Face : Window::WindowControlRenderTarget {
        Face(Window::WindowControlHost& host, const std::string& text)
            : WindowControlRenderTarget(host, 0, 0, 0, rowHeight), caption(text)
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
                                   static_cast<float>(controlRect.y + controlRect.height - 1)},
                                  *brushes->brush(17));
            target->drawTextLayout({static_cast<float>(controlRect.x + 4), static_cast<float>(controlRect.y + 2)},
                                   *layout, *brushes->brush(14));
        }
        std::string caption;
        std::shared_ptr<Platform::Text::TextLayout> layout;
    };
    Row(Control::ListItemControl& list, int i) : face(list.itemHost, "Row " + std::to_string(i)), order(i)
    {
        row = &face;
    }
    int getOrder() override { return order; }
    Face face;
    int order;
};

struct Panel : Window::WindowClientRenderTarget {
    Panel() : WindowClientRenderTarget(L"list", "Window.list", {0, 0, 1, 1, 4, true}, 1), host(this, 200) {}
    void resize() override { host.updateLayout(); }
    void paint() override {}
    void recreateClient() override {}
    Window::WindowControlHost host;
};

struct Fixture {
    Fixture()
    {
        setHeadless(true);
        data = std::filesystem::temp_directory_path() / ("controls-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(data);
        Setting::SettingFolders folders;
        folders.data = System::String::utf8ToWide(data.string());
        folders.install = System::String::utf8ToWide(std::string(TORIVA_SOURCE_DIR) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        Setting::SettingService::mainSettingsFile().loadMemory("[Window]\nx=0\ny=0\nw=800\nh=700\n");
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
        service = std::make_unique<Window::WindowService>(mouse.get());
        panel = std::make_unique<Panel>();
        service->updateWindowLayout();
        list = std::make_unique<Control::ListItemControl>(panel->host, 0);
        list->setPlacement(10, 10, listWidth, listHeight);
        panel->host.updateLayout();
        for (int i = 0; i < rowCount; ++i) list->addItem(std::make_unique<Row>(*list, i));
        drain();
    }
    ~Fixture()
    {
        list.reset();
        panel.reset();
        service.reset();
        mouse.reset();
        System::releaseInstance<Event::EventService>();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
        std::filesystem::remove_all(data);
    }
    void drain()
    {
        Msg msg;
        while (peekMessage(msg, true)) dispatchMessage(msg);
    }
    Hwnd hwnd() const { return service->getManagerWindow(); }

    std::filesystem::path data;
    std::unique_ptr<Window::WindowMouseService> mouse;
    std::unique_ptr<Window::WindowService> service;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<Control::ListItemControl> list;
};

void BM_ListWheelScroll1000Rows(benchmark::State& state)
{
    Fixture f;
    Control::ListItemControl& list = *f.list;
    const Window::MouseRect v = list.visibleRect;
    const ScreenPoint at = clientToScreen(f.hwnd(), {v.x + 100, v.y + 100});
    const LParam point = makeLParam(at.x, at.y);
    Headless::pointerMove(f.hwnd(), v.x + 100, v.y + 100);
    f.drain();

    // The reference: the rows the list shows at the same scroll position.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 700);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    std::vector<PangoLayout*> layouts;
    for (int i = 0; i < rowCount; ++i) {
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, desc);
        pango_layout_set_text(l, ("Row " + std::to_string(i)).c_str(), -1);
        layouts.push_back(l);
    }
    const int bar = Global::scrollBarSize;

    sendMessage(f.hwnd(), WmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(-120)) << 16, point);
    if (list.scrollPosition() == 0) {
        state.SkipWithError("the wheel did not scroll the list");
        return;
    }
    double ours = 0, reference = 0;
    int step = 0;
    for (auto _ : state) {
        // Twenty steps down, twenty up: every step moves the view.
        const int delta = (step++ / 20) % 2 ? 120 : -120;
        const auto a = Clock::now();
        sendMessage(f.hwnd(), WmMouseWheel, static_cast<WParam>(static_cast<uint16_t>(delta)) << 16, point);
        const auto b = Clock::now();
        const int scroll = list.scrollPosition();
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, v.x, v.y, v.width, v.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        cairo_paint(cr);
        // The scroll bar's track and thumb.
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        cairo_rectangle(cr, v.x + v.width - bar, v.y, bar, v.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.21, 0.21, 0.21);
        cairo_rectangle(cr, v.x + v.width - bar + 4, v.y + scroll * v.height / (rowCount * rowHeight), bar - 8, 20);
        cairo_fill(cr);
        for (int i = scroll / rowHeight; i < rowCount && i * rowHeight - scroll < v.height; ++i) {
            const double y = v.y + i * rowHeight - scroll;
            cairo_save(cr);
            cairo_rectangle(cr, v.x, y, v.width - bar, rowHeight);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0.21, 0.21, 0.21);
            cairo_rectangle(cr, v.x, y, v.width - bar, rowHeight - 1);
            cairo_fill(cr);
            cairo_move_to(cr, v.x + 4, y + 2);
            cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
            pango_cairo_show_layout(cr, layouts[static_cast<size_t>(i)]);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.5;
    for (PangoLayout* l : layouts) g_object_unref(l);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_ListWheelScroll1000Rows)->Unit(benchmark::kMicrosecond);

void BM_SliderDragStep(benchmark::State& state)
{
    Fixture f;
    f.list.reset();
    Control::SliderSettings::current().moveMode = 0;
    Control::SliderInputControl slider(f.panel->host, 10, 10, 22);
    slider.setPlacement(10, 10, 240, 22);
    f.panel->host.updateLayout();
    slider.setRange(0, -100000, 100000, 0.01);
    const Window::MouseRect b = slider.sliderButton.controlRect;
    const int x = b.x + b.width / 2, y = b.y + 10;
    Headless::pointerMove(f.hwnd(), x, y);
    Headless::button(f.hwnd(), 1, true, x, y);
    f.drain();
    int step = 0;
    auto move = [&] {
        const int dx = 10 + (step++ % 40);
        sendMessage(f.hwnd(), WmMouseMove, MkLButton, makeLParam(x + dx, y));
    };
    move();
    move();
    if (!slider.sliderButton.isDragging() || slider.value == 0) {
        state.SkipWithError("the slider did not drag");
        return;
    }

    // The reference: the pressed face and its number, with Cairo and Pango.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 700);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP 13px");
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    double ours = 0, reference = 0;
    int value = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        move();
        const auto m = Clock::now();
        value += 100;
        char text[32];
        std::snprintf(text, sizeof text, "%d.%02d", value / 100, value % 100);
        cairo_t* cr = cairo_create(surface);
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0.24, 0.35, 0.5);
        cairo_paint(cr);
        pango_layout_set_text(layout, text, -1);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        cairo_move_to(cr, b.x + (b.width - tw) / 2, b.y + (b.height - th) / 2);
        cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const auto c = Clock::now();
        ours += seconds(a, m);
        reference += seconds(m, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    Headless::button(f.hwnd(), 1, false, x, y);
    f.drain();
    g_object_unref(layout);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
    Control::SliderSettings::current() = {};
}
BENCHMARK(BM_SliderDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
