// The colour panel through the real window with XTest: ring and square
// drags, a screen pick from another window and from the panel's own title
// bar, the hover frames, and a screenshot.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "platform/ui/Window.h"
#include "tests/panels/settings/ColorPanelFixture.h"
#include "tests/window/X11DockFixture.h"

using namespace PanelTest;
using Platform::Ui::ScreenPoint;

namespace {

// A window of the test painted one colour.
struct SolidWindow {
    GtkWidget* window;
    explicit SolidWindow(int sx, int sy)
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_move(GTK_WINDOW(window), sx, sy);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
        GtkWidget* area = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(window), area);
        g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                             cairo_set_source_rgb(cr, 0.0, 128.0 / 255.0, 1.0);
                             cairo_paint(cr);
                             return TRUE;
                         }),
                         nullptr);
        gtk_widget_show_all(window);
    }
    ~SolidWindow() { gtk_widget_destroy(window); }
};

class ColorX11 : public ColorPanelFixtureOf<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        // Low enough to stay clear of the program's own windows, high enough
        // to be on the screen whole.
        windowY = 600;
        openColorPanel(900, 380);
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        filter = addFilter(0);
        focus(objects[0]);
        ASSERT_TRUE(colour->setTarget(objects[0], &filter->color, false));
        layout();
        pump(150);
    }
    void TearDown() override
    {
        if (Platform::Ui::hasDisplay()) FakeInput::button(1, false);
        filter.reset();
        ColorPanelFixtureOf::TearDown();
    }
    ScreenPoint screen(int x, int y) { return Platform::Ui::clientToScreen(hwnd(), {x, y}); }
    void moveToClient(int x, int y)
    {
        const ScreenPoint p = screen(x, y);
        moveTo(p.x, p.y);
    }
    void clickClient(int x, int y)
    {
        moveToClient(x, y);
        FakeInput::button(1, true);
        pump(40);
        FakeInput::button(1, false);
        pump(40);
    }
    uint32_t clientPixel(int x, int y)
    {
        const ScreenPoint p = screen(x, y);
        return screenPixel(p.x, p.y);
    }
    uint32_t itemColour() const
    {
        return (uint32_t{filter->color.red} << 16) | (uint32_t{filter->color.green} << 8) | filter->color.blue;
    }
    // The preview's current colour, inside its frame.
    uint32_t previewPixel()
    {
        const auto& r = colour->preview->controlRect;
        return clientPixel(r.x + 4, r.y + 4);
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    // Press at a, move to b in steps, release.
    void drag(int ax, int ay, int bx, int by)
    {
        moveToClient(ax, ay);
        FakeInput::button(1, true);
        pump(40);
        for (int i = 1; i <= 8; ++i) moveToClient(ax + (bx - ax) * i / 8, ay + (by - ay) * i / 8);
        FakeInput::button(1, false);
        pump(60);
    }

    std::shared_ptr<ColorFilter> filter;
};

TEST_F(ColorX11, RingAndSquareDragsAreOneStepEachAndThePreviewFollows)
{
    const auto& c = colour->circle->controlRect;
    const Component::ColorCircleGeometry& g = colour->circle->geometry;
    ASSERT_GT(g.diameter, 0);
    const int cx = c.x + g.x + g.diameter / 2, cy = c.y + g.y + g.diameter / 2;
    const int radius = (g.diameter - g.ring) / 2;
    shot("colour-panel-before.png");

    size_t before = steps();
    // From the top (yellow at the default angle) a quarter turn clockwise.
    drag(cx, cy - radius, cx + radius, cy);
    ASSERT_TRUE(pumpUntil([&] { return steps() == before + 1; }));
    EXPECT_NEAR(colour->hue, 150.0f / 360.0f, 0.02);
    EXPECT_EQ(filter->color.green, 255);
    EXPECT_TRUE(pumpUntil([&] { return previewPixel() == itemColour(); })) << std::hex << previewPixel();

    before = steps();
    const int left = c.x + g.x + g.offset, top = c.y + g.y + g.offset;
    drag(left + 2, top + 2, left + g.square / 2, top + g.square / 4);
    ASSERT_TRUE(pumpUntil([&] { return steps() == before + 1; }));
    EXPECT_NEAR(colour->hue, 150.0f / 360.0f, 0.02);
    EXPECT_NEAR(colour->saturation, 0.5f, 0.03);
    EXPECT_NEAR(colour->value, 0.75f, 0.03);
    EXPECT_TRUE(pumpUntil([&] { return previewPixel() == itemColour(); })) << std::hex << previewPixel();
    undo->undo();
    drain();
    EXPECT_EQ(filter->color.green, 255);
    EXPECT_EQ(filter->color.red, 0);
    moveToClient(cx, cy);
    shot("colour-panel.png");
}

TEST_F(ColorX11, HoverFramesAreAnEdgeOfThreePixelsUnderAHoverOfTwo)
{
    const auto& p = colour->preview->controlRect;
    const int hx = p.x + colour->preview->cornerX, hy = p.y + colour->preview->cornerY;
    moveToClient(p.x + p.width - 4, p.y + p.height - 4);
    ASSERT_TRUE(pumpUntil([&] { return colour->preview->cornerHover; }));
    const int y = hy + (p.y + p.height - hy) / 2;
    ASSERT_TRUE(pumpUntil([&] { return clientPixel(hx + 1, y) == 0x80C0FFu; })) << std::hex << clientPixel(hx + 1, y);
    // The edge shows half under the hover's soft side and the previous colour beyond it.
    EXPECT_NEAR(static_cast<int>(clientPixel(hx + 2, y) & 0xFF), 0x80, 3);
    EXPECT_EQ(clientPixel(hx + 4, y), itemColour());

    const auto& r = colour->palette->controlRect;
    const int w = r.width, h = r.height;
    // Cell 9: row 1, column 1 of the built-in palette (red at 7/8).
    const int left = r.x + 1 * w / 8, top = r.y + 1 * h / 8, bottom = r.y + 2 * h / 8;
    moveToClient(left + w / 16, top + h / 16);
    ASSERT_TRUE(pumpUntil([&] { return colour->palette->hoverIndex == 9; }));
    const int py = (top + bottom) / 2;
    ASSERT_TRUE(pumpUntil([&] { return clientPixel(left + 2, py) == 0x80C0FFu; }))
        << std::hex << clientPixel(left + 2, py);
    EXPECT_NEAR(static_cast<int>(clientPixel(left + 3, py) & 0xFF), 0x80, 3);
    EXPECT_EQ(clientPixel(left + 5, py), 0xDF0000u);
    shot("colour-panel-hover.png");
}

TEST_F(ColorX11, AScreenPickTakesAnotherWindowsPixelAndTheTitleBarChangesNothing)
{
    const ScreenPoint corner = screen(0, 0);
    SolidWindow solid(corner.x + 300, corner.y - 200 > 0 ? corner.y - 200 : corner.y + 700);
    ASSERT_TRUE(pumpUntil([&] {
        gint x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(solid.window), &x, &y);
        return screenPixel(x + 60, y + 60) == 0x0080FFu;
    }));
    gint sx = 0, sy = 0;
    gtk_window_get_position(GTK_WINDOW(solid.window), &sx, &sy);

    auto& title = colour->title;
    const auto& button = title.bitmapButtons.at(0)->controlRect;
    clickClient(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return title.titleText.text == L"マウスクリックで色を取得"; }));
    moveTo(sx + 60, sy + 60);
    FakeInput::button(1, true);
    pump(40);
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return itemColour() == 0x0080FFu; })) << std::hex << itemColour();
    EXPECT_EQ(title.titleText.text, L"色調整 [色]");

    const size_t before = steps();
    clickClient(button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return title.titleText.text == L"マウスクリックで色を取得"; }));
    clickClient(title.controlRect.x + title.controlRect.width / 2, title.controlRect.y + title.controlRect.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return title.titleText.text == L"色調整 [色]"; }));
    pump(100);
    EXPECT_EQ(itemColour(), 0x0080FFu);
    EXPECT_EQ(steps(), before);
}

}  // namespace
