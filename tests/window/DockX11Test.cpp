// Panels, frames and drops as real windows under an X server, driven by
// XTest: a separator drag, a frame without caption sized by its border, and
// files dragged from a GTK drag source of the test onto two targets.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "platform/ui/DragDrop.h"
#include "platform/ui/WindowGtk.h"
#include "tests/window/X11DockFixture.h"
#include "window/WindowFloating.h"

using namespace DockTest;

namespace {

class DockX11 : public X11DockFixture {
protected:
    void TearDown() override
    {
        if (hasDisplay()) {
            release();
            pump(100);
        }
        DockFixture::TearDown();
        setHeadless(true);
    }
    // Presses on a drag source window of the test once it is mapped where
    // it was put, with the panel's window active.
    template <class Source>
    void pressOnSource(Source& source)
    {
        ASSERT_TRUE(pumpUntil([&] {
            int sx = 0, sy = 0;
            GdkWindow* w = gtk_widget_get_window(source.window);
            if (w) gdk_window_get_origin(w, &sx, &sy);
            return gtk_widget_get_mapped(source.window) && sx == 900 && sy == 800;
        }));
        setFocus(hwnd());
        pump(100);
        moveTo(950, 850);
        press();
    }
    // Moves in steps, as a hand does, so that drags see the way.
    void glide(int fromX, int fromY, int toX, int toY, int steps = 8)
    {
        for (int i = 1; i <= steps; ++i) moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    void press()
    {
        FakeInput::button(1, true);
        pump(30);
    }
    void release()
    {
        FakeInput::button(1, false);
        pump(30);
    }
    void shot(const char* name)
    {
        const std::string path = std::string(g_get_tmp_dir()) + "/" + name;
        std::system(("import -window root " + path + " >/dev/null 2>&1").c_str());
    }
};

struct DropProbe : Window::WindowMouse {
    DropProbe(Window::WindowMouseService& s, Hwnd w, Window::MouseRect r, bool take)
        : WindowMouse(s, w, &area, 150), area(r), accept(take)
    {
        dropFlag = true;
    }
    bool dragOver(int, int, Window::DropData& d) override
    {
        if (log.empty() || log.substr(log.size() - 5) != "over ") log += "over ";
        files = d.files;
        return accept;
    }
    bool drop(int, int, Window::DropData&) override
    {
        log += "drop ";
        return accept;
    }
    void dragLeave() override { log += "leave "; }
    Window::MouseRect area;
    bool accept;
    std::string log;
    std::vector<std::wstring> files;
};

// A window of the test that starts a GTK drag of files or of text.
struct DragSource {
    GtkWidget* window = nullptr;
    bool uris = true;
    GdkDragAction action = static_cast<GdkDragAction>(0);
    bool ended = false;
    bool deleted = false;

    DragSource(int sx, int sy, bool withFiles) : uris(withFiles)
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(window), sx, sy);
        gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), box);
        static GtkTargetEntry files{const_cast<gchar*>("text/uri-list"), 0, 0};
        static GtkTargetEntry text{const_cast<gchar*>("text/plain"), 0, 1};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, withFiles ? &files : &text, 1,
                            static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
        g_signal_connect(box, "drag-data-get", G_CALLBACK(dataGet), this);
        g_signal_connect(box, "drag-end", G_CALLBACK(dragEnd), this);
        g_signal_connect(box, "drag-data-delete", G_CALLBACK(dataDelete), this);
        gtk_widget_show_all(window);
    }
    ~DragSource() { gtk_widget_destroy(window); }
    static void dataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
    {
        auto* self = static_cast<DragSource*>(data);
        if (self->uris) {
            const gchar* list[] = {"file:///tmp/clip%20one.png", "file:///tmp/%E9%9F%B3.wav", nullptr};
            gtk_selection_data_set_uris(selection, const_cast<gchar**>(list));
        } else {
            gtk_selection_data_set_text(selection, "just text", -1);
        }
    }
    static void dragEnd(GtkWidget*, GdkDragContext* context, gpointer data)
    {
        auto* self = static_cast<DragSource*>(data);
        self->ended = true;
        self->action = gdk_drag_context_get_selected_action(context);
    }
    static void dataDelete(GtkWidget*, GdkDragContext*, gpointer data)
    {
        static_cast<DragSource*>(data)->deleted = true;
    }
};

}  // namespace

TEST_F(DockX11, DraggingASeparatorMovesTheLineOnTheScreen)
{
    open(600, 240);
    Panel& upper = add(L"upper", at(0, 0, 1, 0.5f, 0));
    Panel& lower = add(L"lower", at(0, 0.5f, 1, 1, 0));
    layout();
    ASSERT_TRUE(pumpUntil([&] { return isWindowVisible(hwnd()) && getClientRect(hwnd()).width == 597; }));
    pump(200);
    const ScreenPoint origin = clientToScreen(hwnd(), {0, 0});
    // The separator lies in the rows below the upper panel.
    const int line = upper.clientRect.y + upper.clientRect.height + 2;
    const int dock = service->getDockHeight();
    EXPECT_EQ(screenPixel(origin.x + 100, origin.y + line), 0x101010u);
    EXPECT_EQ(screenPixel(origin.x + 100, origin.y + line + 30), 0x363636u);
    moveTo(origin.x + 100, origin.y + line);
    press();
    glide(origin.x + 100, origin.y + line, origin.x + 100, origin.y + line + dock / 4);
    release();
    EXPECT_NEAR(upper.layout.bottom, 0.5 + static_cast<double>(dock / 4) / dock, 1e-4);
    EXPECT_NEAR(lower.layout.top, upper.layout.bottom, 1e-6);
    const int moved = upper.clientRect.y + upper.clientRect.height + 2;
    EXPECT_EQ(moved, line + dock / 4);
    ASSERT_TRUE(pumpUntil([&] { return screenPixel(origin.x + 100, origin.y + moved) == 0x101010u; }));
    EXPECT_EQ(screenPixel(origin.x + 100, origin.y + line), 0x363636u);
    shot("dock-separator.png");
}

TEST_F(DockX11, AFrameWithoutCaptionIsSizedByItsBorder)
{
    open(400, 300, "[Window.0]\nfloating=1\nx=800\ny=740\nw=300\nh=260\n");
    Panel& p = add(L"p", at(0, 0, 1, 1, 4), 2);
    layout();
    const Hwnd frame = p.floatingFrame->getWindow();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(frame).width == 300 && clientToScreen(frame, {0, 0}).x == 800; }));
    pump(200);
    const ScreenPoint origin = clientToScreen(frame, {0, 0});
    moveTo(origin.x + 298, origin.y + 100);
    // The size loop holds the UI thread until the button goes up, as the
    // system's does: the rest of the gesture comes from another process.
    const std::string rest = "(sleep 0.4; xdotool mousemove " + std::to_string(origin.x + 330) + " " +
                             std::to_string(origin.y + 100) + "; sleep 0.2; xdotool mousemove " +
                             std::to_string(origin.x + 358) + " " + std::to_string(origin.y + 100) +
                             "; sleep 0.3; xdotool mouseup 1) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(rest.c_str()), 0);
    press();
    ASSERT_TRUE(pumpUntil([&] { return getClientRect(frame).width == 360; }));
    EXPECT_EQ(clientToScreen(frame, {0, 0}).x, 800);
    EXPECT_TRUE(pumpUntil([&] { return p.layout.w == 360 && p.clientRect.width == 360; }));
    shot("dock-frame.png");
}

TEST_F(DockX11, DroppedFilesReachTheAcceptingTargetAndTextNobody)
{
    open(400, 200);
    layout();
    ASSERT_TRUE(pumpUntil([&] { return isWindowVisible(hwnd()) && getClientRect(hwnd()).width == 397; }));
    const ScreenPoint origin = clientToScreen(hwnd(), {0, 0});
    DropProbe refusing(*mouse, hwnd(), {0, 0, 150, 150}, false);
    DropProbe taking(*mouse, hwnd(), {200, 0, 150, 150}, true);
    // Each step waits for what it should bring, so that a busy machine only
    // makes the test slower.
    auto startDrag = [&](DragSource& source) { pressOnSource(source); };
    {
        DragSource source(900, 800, true);
        startDrag(source);
        glide(950, 850, origin.x + 75, origin.y + 75, 12);
        ASSERT_TRUE(pumpUntil([&] { return refusing.log.find("over ") != std::string::npos; }, 5000));
        glide(origin.x + 75, origin.y + 75, origin.x + 275, origin.y + 75, 8);
        ASSERT_TRUE(pumpUntil([&] { return taking.log.find("over ") != std::string::npos; }, 5000));
        release();
        ASSERT_TRUE(pumpUntil([&] { return source.ended; }, 5000));
        pump(100);
        // Other programs' windows passing over the way may end and restart
        // the drag over a target: each visit ends with its leave.
        EXPECT_EQ(refusing.log.substr(0, 5), "over ");
        EXPECT_EQ(refusing.log.substr(refusing.log.size() - 6), "leave ");
        EXPECT_EQ(taking.log.substr(0, 5), "over ");
        EXPECT_EQ(taking.log.substr(taking.log.size() - 16), "over drop leave ");
        EXPECT_EQ(taking.files, (std::vector<std::wstring>{L"/tmp/clip one.png", L"/tmp/\u97f3.wav"}));
        // Taken as a copy: the source was never asked to delete.
        EXPECT_EQ(source.action, GDK_ACTION_COPY);
        EXPECT_FALSE(source.deleted);
    }
    refusing.log.clear();
    taking.log.clear();
    {
        DragSource source(900, 800, false);
        startDrag(source);
        glide(950, 850, origin.x + 275, origin.y + 75, 12);
        pump(300);
        release();
        ASSERT_TRUE(pumpUntil([&] { return source.ended; }, 5000));
        pump(100);
        EXPECT_EQ(refusing.log, "");
        EXPECT_EQ(taking.log, "");
        EXPECT_EQ(source.action, 0);
        EXPECT_FALSE(source.deleted);
    }
}

TEST_F(DockX11, DropsOverTheLayerOfChildViewsReachTheTargetsBelowIt)
{
    open(400, 200);
    layout();
    // The layer a folder view lives in lies over the whole area.
    ASSERT_TRUE(pumpUntil([&] { return isWindowVisible(hwnd()) && getClientRect(hwnd()).width == 397; }));
    ASSERT_NE(Platform::Ui::Gtk::childLayer(hwnd()), nullptr);
    pump(200);
    const ScreenPoint origin = clientToScreen(hwnd(), {0, 0});
    DropProbe taking(*mouse, hwnd(), {200, 0, 150, 150}, true);
    DragSource source(900, 800, true);
    pressOnSource(source);
    glide(950, 850, origin.x + 275, origin.y + 75, 12);
    ASSERT_TRUE(pumpUntil([&] { return taking.log.find("over ") != std::string::npos; }, 5000));
    release();
    ASSERT_TRUE(pumpUntil([&] { return source.ended; }, 5000));
    pump(100);
    EXPECT_NE(taking.log.find("drop "), std::string::npos) << taking.log;
    EXPECT_EQ(taking.files, (std::vector<std::wstring>{L"/tmp/clip one.png", L"/tmp/\u97f3.wav"}));
    EXPECT_EQ(source.action, GDK_ACTION_COPY);
}
