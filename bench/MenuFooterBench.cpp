// A menu of the bar opening with 300 items whose enable, check and text
// handlers it asks, against the same handlers and GTK calls made directly;
// and one progress step of the footer on a 1920 x 1080 window against the
// same Cairo and Pango calls. Each reports its ratio from one run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/resource/RenderTargetWindow.h"
#include "media/resource/TextFormatList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/WindowFooter.h"
#include "window/WindowMenuManager.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int itemCount = 300;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The handlers both sides ask: they change every other opening, so that
// every opening has something to show.
struct Handlers {
    int round = 0;
    bool enabled(int i) const { return (i + round) % 2 == 0; }
    bool checked(int i) const { return (i + round) % 3 == 0; }
    std::wstring text(int i) const { return L"項目 " + std::to_wstring(i) + ((round & 1) ? L" *" : L""); }
};

std::string utf8(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s) {
        char buf[8];
        out.append(buf, g_unichar_to_utf8(static_cast<gunichar>(c), buf));
    }
    return out;
}

void BM_MenuBarOpening300Items(benchmark::State& state)
{
    if (!hasDisplay()) {
        state.SkipWithError("needs an X display");
        return;
    }
    Handlers h;
    Window::WindowMenuManager bar;
    const Hwnd hwnd = createWindow(L"bench", {0, 0, 640, 480}, [&bar](Hwnd, uint32_t m, WParam, LParam) -> LResult {
        if (m == WmInitMenuPopup) bar.refreshMenus();
        return 0;
    });
    Window::WindowMenu& menu = bar.getMenu(0);
    for (int i = 0; i < itemCount; ++i) {
        Window::MenuItem item = menu.insertItem(h.text(i), {});
        item.setEnableHandler([&h, i] { return h.enabled(i); });
        item.setCheckHandler([&h, i] { return h.checked(i); });
        bar.addTextHandler(item, [&h, i] { return h.text(i); });
    }
    bar.setWindowMenu(hwnd);
    showWindow(hwnd, SwShow);
    prepareMenuBarItem(hwnd, 0);

    // The reference: 300 check items of a GtkMenu, set from the handlers.
    GtkWidget* direct = gtk_menu_new();
    g_object_ref_sink(direct);
    std::vector<GtkWidget*> items, labels;
    for (int i = 0; i < itemCount; ++i) {
        GtkWidget* item = gtk_check_menu_item_new();
        GtkWidget* label = gtk_label_new(utf8(h.text(i)).c_str());
        gtk_container_add(GTK_CONTAINER(item), label);
        gtk_menu_shell_append(GTK_MENU_SHELL(direct), item);
        items.push_back(item);
        labels.push_back(label);
    }
    gtk_widget_show_all(direct);

    double ours = 0, reference = 0;
    for (auto _ : state) {
        ++h.round;
        const auto a = Clock::now();
        prepareMenuBarItem(hwnd, 0);
        const auto b = Clock::now();
        for (int i = 0; i < itemCount; ++i) {
            gtk_widget_set_sensitive(items[i], h.enabled(i));
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(items[i]), h.checked(i));
            gtk_label_set_text(GTK_LABEL(labels[i]), utf8(h.text(i)).c_str());
        }
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    gtk_widget_destroy(direct);
    g_object_unref(direct);
    setMenu(hwnd, 0);
    destroyWindow(hwnd);
}
BENCHMARK(BM_MenuBarOpening300Items)->Unit(benchmark::kMillisecond);

void BM_FooterProgressStep(benchmark::State& state)
{
    setHeadless(true);
    System::acquireInstance<Media::Direct2DService>();
    System::IniFile style;
    style.loadMemory("[Color]\nFooter=181818\nFooterProgress=203040,3C6EA8\nText=ffffff\n");
    const Hwnd hwnd =
        createWindow(L"bench", {0, 0, 1920, 1080}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
    showWindow(hwnd, SwShow);
    double ours = 0, reference = 0;
    {
        Media::RenderTargetWindow window(&style);
        window.createRenderTarget(hwnd);
        Resource::TextFormat font;
        font.format.setGenerator([](std::shared_ptr<Platform::Text::TextFormat>* slot) {
            *slot = Resource::TextFormat::create(L"Noto Sans CJK JP", 12);
        });
        Window::WindowFooter footer(window, font, nullptr, 24);
        footer.setText(L"シーン1  1920x1080  30fps  44100Hz", L"00:00:01.00 / 00:01:00.00  [30 / 1800]");

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
        PangoFontMap* fonts = pango_cairo_font_map_new();
        PangoFontDescription* desc = pango_font_description_from_string("Noto Sans CJK JP");
        pango_font_description_set_absolute_size(desc, 12 * PANGO_SCALE);
        const std::string left = "ファイル出力中... 30 / 1800", right = "00:00:01.00 / 00:01:00.00  [30 / 1800]";
        int step = 0;
        for (auto _ : state) {
            ++step;
            const float fraction = static_cast<float>(step % 1800) / 1800.0f;
            const auto a = Clock::now();
            footer.setProgress(L"ファイル出力中...", std::to_wstring(step % 1800).c_str(), fraction);
            const auto b = Clock::now();
            {
                cairo_t* cr = cairo_create(surface);
                PangoContext* context = pango_font_map_create_context(fonts);
                cairo_rectangle(cr, 0, 1056, 1920, 24);
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 0.125, 0.19, 0.25);
                cairo_paint(cr);
                cairo_rectangle(cr, 0, 1056, std::trunc(1920 * fraction), 24);
                cairo_set_source_rgb(cr, 0.23, 0.43, 0.66);
                cairo_fill(cr);
                PangoLayout* texts[2];
                const std::string* strings[2] = {&right, &left};
                for (int i = 0; i < 2; ++i) {
                    texts[i] = pango_layout_new(context);
                    pango_layout_set_font_description(texts[i], desc);
                    pango_layout_set_text(texts[i], (*strings[i] + std::to_string(step % 1800)).c_str(), -1);
                    PangoRectangle logical;
                    pango_layout_get_extents(texts[i], nullptr, &logical);
                    cairo_move_to(cr, i == 0 ? 1920 - logical.width / PANGO_SCALE - 8 : 8, 1056 + 4);
                    cairo_set_source_rgb(cr, 1, 1, 1);
                    pango_cairo_show_layout(cr, texts[i]);
                    g_object_unref(texts[i]);
                }
                g_object_unref(context);
                cairo_destroy(cr);
                cairo_surface_flush(surface);
            }
            const auto c = Clock::now();
            ours += seconds(a, b);
            reference += seconds(b, c);
        }
        pango_font_description_free(desc);
        g_object_unref(fonts);
        cairo_surface_destroy(surface);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    destroyWindow(hwnd);
    System::releaseInstance<Media::Direct2DService>();
}
BENCHMARK(BM_FooterProgressStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
