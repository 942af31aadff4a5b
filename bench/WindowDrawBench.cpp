// 200 sections filling and labelling a 1920 x 1080 window image against the
// same Cairo and Pango calls made directly.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/resource/RenderTargetWindow.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

using namespace Platform::Ui;

namespace {

constexpr int sections = 200, width = 1920, height = 1080;

struct Box {
    int x, y, w, h;
};

std::vector<Box> boxes()
{
    std::vector<Box> b;
    for (int i = 0; i < sections; ++i) b.push_back({(i % 10) * 192, (i / 10) * 54, 190, 52});
    return b;
}

void BM_SectionsFillAndLabel(benchmark::State& state)
{
    setHeadless(true);
    System::acquireInstance<Media::Direct2DService>();
    System::IniFile style;
    style.loadMemory("[Color]\nButtonBody=404040\nText=ffffff\n");
    const Hwnd hwnd =
        createWindow(L"bench", {0, 0, width, height}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
    showWindow(hwnd, SwShow);
    {
        Media::RenderTargetWindow target(&style);
        target.createRenderTarget(hwnd);
        auto& text = *Media::Direct2DService::Get().writeFactory;
        std::shared_ptr<Platform::Text::TextFormat> format;
        text.createTextFormat("Noto Sans", 400, Platform::Text::FontStyle::normal, 5, 13, "", format);
        std::vector<std::shared_ptr<Platform::Text::TextLayout>> labels(sections);
        for (int i = 0; i < sections; ++i)
            text.createTextLayout("Layer " + std::to_string(i), format, 190, 52, labels[i]);
        const auto rects = boxes();
        const auto& body = *target.brush(17);
        const auto& ink = *target.brush(14);
        for (auto _ : state) {
            Media::RenderTarget::DrawSection frame(target, 0, 0, width, height);
            for (int i = 0; i < sections; ++i) {
                const Box& b = rects[i];
                Media::RenderTarget::DrawSection s(target, b.x, b.y, b.x + b.w, b.y + b.h);
                target.target->fillRectangle({static_cast<float>(b.x), static_cast<float>(b.y),
                                              static_cast<float>(b.x + b.w), static_cast<float>(b.y + b.h)},
                                             body);
                target.target->drawTextLayout({static_cast<float>(b.x), static_cast<float>(b.y)}, *labels[i], ink);
            }
        }
    }
    destroyWindow(hwnd);
    System::releaseInstance<Media::Direct2DService>();
}
BENCHMARK(BM_SectionsFillAndLabel)->Unit(benchmark::kMillisecond);

void BM_PlainCairoAndPango(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    PangoFontDescription* desc = pango_font_description_from_string("Noto Sans 13px");
    std::vector<PangoLayout*> labels(sections);
    for (int i = 0; i < sections; ++i) {
        labels[i] = pango_layout_new(context);
        pango_layout_set_font_description(labels[i], desc);
        pango_layout_set_width(labels[i], 190 * PANGO_SCALE);
        pango_layout_set_text(labels[i], ("Layer " + std::to_string(i)).c_str(), -1);
    }
    const auto rects = boxes();
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < sections; ++i) {
            const Box& b = rects[i];
            cairo_save(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_clip(cr);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
            cairo_rectangle(cr, b.x, b.y, b.w, b.h);
            cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
            cairo_fill(cr);
            cairo_move_to(cr, b.x, b.y);
            cairo_set_source_rgb(cr, 1, 1, 1);
            pango_cairo_show_layout(cr, labels[i]);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    for (auto* l : labels) g_object_unref(l);
    pango_font_description_free(desc);
    g_object_unref(context);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_PlainCairoAndPango)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
