// The player bar, the level meter and the context menu as a real window
// under an X server: the bar's buttons clicked through XTest, the meter's
// zones on the screen, and the menu's two image copies reaching the
// clipboard, also while playback is being stopped.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "edit/UpdateSection.h"
#include "platform/ui/Menu.h"
#include "tests/panels/preview/PlayerFixture.h"
#include "tests/window/FakeInput.h"

namespace PreviewTest {
namespace {

constexpr unsigned long keyDown = 0xff54, keyReturn = 0xff0d, keyEscape = 0xff1b;

class PreviewPlayerX11Test : public PlayerFixtureOn<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        dockWidth = 640;
        // Low enough that the bar is on a 1024-pixel screen below where the dock opens.
        dockHeight = 230;
        PlayerFixtureOn::SetUp();
        if (IsSkipped()) return;
        scene().width = 64;
        scene().height = 36;
        scene().createObject(0, 0, 30);
        scene().updateLayers();
        scene().lastFrame = 30;
        auto& panel = make();
        panel.setVisible(true);
        layout();
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        settle();
        panel.paint();
        pump(200);
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
    Platform::Ui::ScreenPoint screenOf(const Window::MouseRect& r, int x, int y)
    {
        const Platform::Ui::ScreenPoint o = Platform::Ui::clientToScreen(hwnd(), {0, 0});
        return {o.x + r.x + x, o.y + r.y + y};
    }
    void clickAt(Platform::Ui::ScreenPoint p, int button)
    {
        moveTo(p.x, p.y);
        FakeInput::button(button, true);
        pump(30);
        FakeInput::button(button, false);
        pump(30);
    }
    // Keys typed into the popup once it has shown for a moment; Escape when
    // it is still open two seconds later, so that a lost key cannot hang.
    struct Feeder {
        std::vector<unsigned long> keys;
        const char* shot = nullptr;  // the screen with the menu open
        int shownTicks = 0;
        bool sent = false;
    };
    static gboolean feed(gpointer data)
    {
        auto* f = static_cast<Feeder*>(data);
        if (!Platform::Ui::popupMenuShowing()) return f->sent ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        // Keys only once the menu is mapped and holds the grab.
        GtkWidget* grab = gtk_grab_get_current();
        if (!f->sent && !(grab && gtk_widget_get_mapped(grab))) return G_SOURCE_CONTINUE;
        ++f->shownTicks;
        if (!f->sent && f->shownTicks >= 3) {
            if (f->shot) {
                const std::string path = std::string(g_get_tmp_dir()) + "/" + f->shot;
                std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
            }
            for (unsigned long k : f->keys) {
                FakeInput::key(k, true);
                FakeInput::key(k, false);
            }
            f->sent = true;
        } else if (f->sent && f->shownTicks >= 44) {
            FakeInput::key(keyEscape, true);
            FakeInput::key(keyEscape, false);
            f->shownTicks = 4;
        }
        return G_SOURCE_CONTINUE;
    }
    // A right click on the picture and the keys into its menu.
    void menu(std::vector<unsigned long> keys, const char* shot = nullptr)
    {
        Feeder f{std::move(keys), shot};
        const guint source = g_timeout_add(50, feed, &f);
        const auto& v = preview->preview.video;
        clickAt(screenOf(v.controlRect, 10, 10), 3);
        pumpUntil([&] { return f.sent && !Platform::Ui::popupMenuShowing(); }, 10000);
        if (GSource* left = g_main_context_find_source_by_id(nullptr, source)) g_source_destroy(left);
    }
    // The clipboard's image once one has been put there.
    GdkPixbuf* clipboardImage()
    {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        GdkPixbuf* image = nullptr;
        pumpUntil(
            [&] {
                if (!gtk_clipboard_wait_is_image_available(clipboard)) return false;
                image = gtk_clipboard_wait_for_image(clipboard);
                return image != nullptr;
            },
            10000);
        return image;
    }
};

TEST_F(PreviewPlayerX11Test, TheBarStepsTheCursorAndTheMeterShowsItsZones)
{
    auto& bar = preview->playerBar;
    const auto next = screenOf(bar.nextFrameButton.controlRect, 9, 9);
    moveTo(next.x, next.y);
    ASSERT_TRUE(pumpUntil([&] { return bar.nextFrameButton.hovered; }));
    clickAt(next, 1);
    ASSERT_TRUE(pumpUntil([&] { return scene().cursorFrame == 1; }));
    pump(100);
    shot("preview-player-x11.png");
    EXPECT_EQ(bar.seekBar.position, 1);
    EXPECT_STREQ(bar.counter.text(), "00:00:00.03");
    // The meter's first bar: green unlit near the bottom, red unlit at the top.
    const auto& m = preview->levelMeter;
    const auto unlit = [](const char* key) {
        const std::string text =
            System::getInstance<Setting::SettingService>()->styleConfig.getValue("Color", key).text;
        return static_cast<uint32_t>(std::strtoul(text.substr(text.find(',') + 1).c_str(), nullptr, 16));
    };
    const auto bottom = screenOf(m.controlRect, 5, m.controlRect.height - 3);
    const auto top = screenOf(m.controlRect, 5, 2);
    EXPECT_EQ(screenPixel(bottom.x, bottom.y), unlit("LevelMeterGreen"));
    EXPECT_EQ(screenPixel(top.x, top.y), unlit("LevelMeterRed"));
}

TEST_F(PreviewPlayerX11Test, BothCopiesPutTheFrameOnTheClipboardOpaqueAndWithAlpha)
{
    // Paste is greyed: the first item Down reaches is the opaque copy.
    menu({keyDown, keyReturn}, "preview-menu-x11.png");
    GdkPixbuf* opaque = clipboardImage();
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(opaque), 64);
    EXPECT_EQ(gdk_pixbuf_get_height(opaque), 36);
    EXPECT_EQ(gdk_pixbuf_get_n_channels(opaque), 3);
    g_object_unref(opaque);

    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "x", 1);
    pump(50);
    menu({keyDown, keyDown, keyReturn});
    GdkPixbuf* alpha = clipboardImage();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(alpha), 64);
    EXPECT_EQ(gdk_pixbuf_get_n_channels(alpha), 4);
    g_object_unref(alpha);
}

TEST_F(PreviewPlayerX11Test, ACopyRequestedAsPlaybackStopsCompletesWithoutHanging)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "x", 1);
    pump(50);
    player().play(false);
    pump(100);
    // The stop waits for the workers' queued renders, the copy among them.
    Render::copyFrameImageToClipboard(*render, 87);
    player().stop(true);
    EXPECT_FALSE(scene().playing);
    GdkPixbuf* image = clipboardImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(image), 64);
    g_object_unref(image);
}

TEST_F(PreviewPlayerX11Test, AnAlphaCopyAskedWhileAnEditIsOpenCompletesWithTheUncoveredPixelsClear)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, "x", 1);
    pump(50);
    {
        // The UI thread holds the project for an edit while the render
        // thread wants to read it for the copy.
        Edit::UpdateSection scope;
        edit->beginUpdateSection(scope);
        Render::copyFrameImageToClipboard(*render, 87);
        pump(200);
    }
    GdkPixbuf* image = clipboardImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(image), 4);
    ASSERT_EQ(gdk_pixbuf_get_width(image), 64);
    // The frame's only object draws nothing: every pixel stays clear.
    const guchar* pixels = gdk_pixbuf_get_pixels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{32, 18}, std::pair{63, 35}})
        EXPECT_EQ(pixels[y * stride + x * 4 + 3], 0) << x << ", " << y;
    g_object_unref(image);
}

}  // namespace
}  // namespace PreviewTest
