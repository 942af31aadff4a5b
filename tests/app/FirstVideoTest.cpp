// A person's first video, made in the real program as a person makes it:
// start, new project, drop a picture and a sound, edit, preview, play, save,
// export, quit. Only XTest input drives it; only what a person could see or
// get is read: the screen, the window title, files written and the log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramScreen.h"

#include <gtk/gtk.h>

namespace fs = std::filesystem;
using namespace ProgramScreen;
using namespace std::chrono_literals;

namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

int luminance(const Rgb& c)
{
    return (c.r * 2 + c.g * 7 + c.b) / 10;
}

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A window of the test from which files are dragged, as from a file manager.
struct FileSource {
    GtkWidget* window = nullptr;
    std::vector<std::string> uris;
    bool ended = false;

    FileSource(int x, int y, std::vector<std::string> files)
    {
        for (const auto& f : files) {
            gchar* uri = g_filename_to_uri(f.c_str(), nullptr, nullptr);
            uris.emplace_back(uri);
            g_free(uri);
        }
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), "files");
        gtk_window_move(GTK_WINDOW(window), x, y);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(window), box);
        static GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
        g_signal_connect(box, "drag-data-get", G_CALLBACK(dataGet), this);
        g_signal_connect(box, "drag-end", G_CALLBACK(dragEnd), this);
        gtk_widget_show_all(window);
    }
    ~FileSource() { gtk_widget_destroy(window); }
    static void dataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data)
    {
        auto* self = static_cast<FileSource*>(data);
        std::vector<gchar*> list;
        for (auto& u : self->uris) list.push_back(u.data());
        list.push_back(nullptr);
        gtk_selection_data_set_uris(selection, list.data());
    }
    static void dragEnd(GtkWidget*, GdkDragContext*, gpointer data) { static_cast<FileSource*>(data)->ended = true; }
};

void pump(std::chrono::milliseconds time)
{
    const auto until = Clock::now() + time;
    while (Clock::now() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(5ms);
    }
}

// The desktop's notification service on a message bus of the test's own:
// what the program announces is what a person would see pop up.
class NoticeServer {
public:
    // Serves on a thread of its own, so that the program never waits on the
    // test for an answer.
    explicit NoticeServer(const std::string& address)
    {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<bool> started;
        auto ready = started.get_future();
        thread_ = std::thread([this, address, &started] {
            g_main_context_push_thread_default(context_);
            started.set_value(serve(address));
            g_main_loop_run(loop_);
            if (owner_) g_bus_unown_name(owner_);
            if (bus_) g_object_unref(bus_);
            g_main_context_pop_thread_default(context_);
        });
        ready_ = ready.get();
    }
    ~NoticeServer()
    {
        g_main_loop_quit(loop_);
        thread_.join();
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    bool ready() const { return ready_; }
    std::vector<std::string> bodies() const
    {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

private:
    bool serve(const std::string& address)
    {
        GError* error = nullptr;
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (error) g_error_free(error);
        if (!bus_) return false;
        static const char* xml =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
            "</interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table{&NoticeServer::call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", info_->interfaces[0], &table, this,
                                          nullptr, nullptr);
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              nullptr, nullptr, nullptr, nullptr);
        return true;
    }
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<NoticeServer*>(data);
        const std::string name(method);
        if (name == "Notify") {
            const gchar* body = nullptr;
            g_variant_get_child(parameters, 4, "&s", &body);
            {
                std::lock_guard lock(self->mutex_);
                self->bodies_.emplace_back(body ? body : "");
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        } else if (name == "GetCapabilities") {
            const gchar* none[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", none));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "test", "1", "1.2"));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    bool ready_ = false;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint owner_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
};

class FirstVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* kept = std::getenv("TORIVA_TEST_SCREENSHOTS");
        shots = kept ? fs::path(kept) : fs::path(TORIVA_TEST_OUTPUT) / "first-video";
        fs::create_directories(shots);
        screen = std::make_unique<Screen>(dir.path());
        ASSERT_TRUE(screen->ready()) << TestSupport::readFile(dir.file("xvfb.txt"))
                                     << TestSupport::readFile(dir.file("wm.txt"));
        // The installation folder as a user has it: the program and its
        // default files beside it.
        install = fs::path(dir.path()) / "install";
        fs::create_directories(install);
        for (const auto& entry : fs::directory_iterator(fs::path(TORIVA2_EXECUTABLE).parent_path()))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), install / entry.path().filename());
        home = fs::path(dir.path()) / "home";
        fs::create_directories(home / "data" / "toriva2");
        // Warnings and errors go to the log file, which a clean run never makes.
        TestSupport::writeFile(
            (home / "data" / "toriva2" / "toriva2.ini").string(),
            std::string("[Logger]\r\nFileLogLevel=") + (std::getenv("TORIVA_SCENARIO_LOG") ? "1" : "3") + "\r\n");
        // A message bus of the test's own, for the notices.
        busAddress = "unix:path=" + dir.file("bus");
        bus = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress}, environmentWith({}),
                    dir.file("bus.txt"));
        ASSERT_TRUE(waitFor([&] { return fs::exists(dir.file("bus")); }, 10s))
            << TestSupport::readFile(dir.file("bus.txt"));
        notices = std::make_unique<NoticeServer>(busAddress);
        ASSERT_TRUE(notices->ready());
        // This process drags the files from a window of its own.
        ::setenv("DISPLAY", screen->name().c_str(), 1);
        gdk_set_allowed_backends("x11");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    void TearDown() override
    {
        if (program > 0) end(program);
        notices.reset();
        end(bus);
        // What the program said, for a failing run.
        if (HasFailure())
            std::printf("stderr:\n%s\nlog:\n%s\n", TestSupport::readFile(dir.file("stderr.txt")).c_str(),
                        log().c_str());
    }

    void start(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> args{(install / "toriva2").string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        main_ = 0;
        program = spawn(args,
                        environmentWith({{"DISPLAY", screen->name()},
                                         {"WAYLAND_DISPLAY", ""},
                                         {"HOME", home.string()},
                                         {"XDG_DATA_HOME", (home / "data").string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()},
                                         {"SDL_AUDIODRIVER", "none"},
                                         {"DBUS_SESSION_BUS_ADDRESS", busAddress},
                                         {"LANG", "C.UTF-8"}}),
                        dir.file("stderr.txt"), -1, home.string());
        ASSERT_GT(program, 0);
    }

    // Found by its caption while it is the program's name alone; the title
    // then follows the project.
    unsigned long mainWindow()
    {
        if (main_ && program > 0) return main_;
        for (const Client& c : screen->clients("Toriva Kelmat2"))
            if (!c.transient) return main_ = c.id;
        return 0;
    }
    // A box or dialog of the program: a transient window of it.
    unsigned long boxWindow(const std::string& title = "")
    {
        for (const Client& c : screen->clients(title))
            if (c.transient && c.id != mainWindow()) return c.id;
        return 0;
    }

    void shot(const std::string& name) { screen->shot((shots / (name + ".png")).string()); }

    std::string log() const
    {
        std::string all;
        std::error_code ec;
        for (const auto& f : fs::recursive_directory_iterator(home / "data" / "toriva2" / "Log", ec))
            if (f.is_regular_file()) all += TestSupport::readFile(f.path().string());
        return all;
    }

    // Where the timeline is on the screen: frame 0 at the cursor line of a
    // new project, the layer rows below the ruler.
    struct Geometry {
        int zeroX = 0, firstRowY = 0, rowHeight = 0;
        int frameX(int frame) const { return zeroX + frame; }
        int rowY(int layer) const { return firstRowY + layer * rowHeight; }
    };
    Geometry findTimeline() const
    {
        Geometry g;
        // The cursor: the one red column of the timeline's lower half.
        const int probeY = window.y + window.height * 3 / 4;
        for (int x = window.x; x < window.x + window.width / 2 && g.zeroX == 0; ++x) {
            const Rgb c = screen->pixel(x, probeY);
            if (c.r > 180 && c.g < 100 && c.b < 100) g.zeroX = x;
        }
        // The rows' lines, the first below the ruler.
        std::vector<int> lines;
        for (int y = window.y + window.height / 2; y < window.y + window.height; ++y)
            if (near(screen->pixel(g.zeroX + 200, y), {0x50, 0x50, 0x50}, 4) &&
                near(screen->pixel(g.zeroX + 213, y), {0x50, 0x50, 0x50}, 4) &&
                near(screen->pixel(g.zeroX + 247, y), {0x50, 0x50, 0x50}, 4))
                lines.push_back(y);
        if (lines.size() >= 2) {
            g.firstRowY = lines[0] + 1;
            g.rowHeight = lines[1] - lines[0];
        }
        return g;
    }
    static constexpr int dropFrame = 30;

    // The lit pixels of the level meter's bars, right of the picture.
    int meterLit() const
    {
        const int x0 = window.x + window.width * 7 / 10, w = window.width / 8;
        int lit = 0;
        for (int y = window.y + 30; y < window.y + window.height * 3 / 5; y += 4)
            for (int x = x0; x < x0 + w; x += 2) {
                const Rgb c = screen->pixel(x, y);
                lit += (c.g > 200 && c.r < 120) || (c.r > 230 && c.g > 200 && c.b < 120);
            }
        return lit;
    }

    // The timeline cursor's column on an empty layer's row.
    int cursorX(const Geometry& g) const
    {
        const int y = g.rowY(4) + g.rowHeight / 2;
        for (int x = g.zeroX - 2; x < window.x + window.width * 3 / 4; ++x) {
            const Rgb c = screen->pixel(x, y);
            if (c.r > 180 && c.g < 110 && c.b < 110) return x;
        }
        return 0;
    }

    static constexpr int sliderPixels = 12;

    // The X number of the picture's first block, dragged to the right.
    void dragX() const
    {
        const int x = window.x + window.width - 80, y = window.y + 390;
        screen->moveTo(x, y);
        std::this_thread::sleep_for(100ms);
        screen->button(1, true);
        screen->glide(x, y, x + sliderPixels, y, sliderPixels);
        screen->button(1, false);
    }
    double zoom = 0;
    int movedBy = 0;
    double savedX = 0;

    // The picture's light square in the preview, found by its colour.
    struct Box {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Box findSquare() const
    {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        const auto sampled = screen->sample(window.x, window.y, window.width * 3 / 4, window.height * 3 / 4);
        const int columns = (window.width * 3 / 4 + 3) / 4;
        for (size_t i = 0; i < sampled.size(); ++i) {
            const unsigned long p = sampled[i];
            if (!near({int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)}, {0xF0, 0xC0, 0x20}, 30)) continue;
            const int x = window.x + int(i % columns) * 4, y = window.y + int(i / columns) * 4;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (right < 0) return {};
        // The exact edges, on the lines through the middle.
        const auto inside = [&](int x, int y) { return near(screen->pixel(x, y), {0xF0, 0xC0, 0x20}, 30); };
        // Off the middle, where the anchor handle is drawn over it.
        const int cx = left + (right - left) / 4, cy = top + (bottom - top) / 4;
        int l = cx, r = cx, t = cy, b = cy;
        while (inside(l - 1, cy)) --l;
        while (inside(r + 1, cy)) ++r;
        while (inside(cx, t - 1)) --t;
        while (inside(cx, b + 1)) ++b;
        return {l, t, r - l + 1, b - t + 1};
    }

    // The scene's frame in the preview: the exactly black run through a
    // row above the picture and a column left of it.
    Box previewFrame(const Box& square) const
    {
        const auto black = [&](int x, int y) {
            const Rgb c = screen->pixel(x, y);
            return c.r == 0 && c.g == 0 && c.b == 0;
        };
        const int y0 = square.y - square.height, x0 = square.x - square.width * 2;
        if (!black(x0, y0)) return {};
        int l = x0, r = x0, t = y0, b = y0;
        while (black(l - 1, y0)) --l;
        while (black(r + 1, y0)) ++r;
        while (black(x0, t - 1)) --t;
        while (black(x0, b + 1)) ++b;
        // The frame fitted and centred in that area, whose margins may be
        // black too.
        const int w = r - l + 1, h = b - t + 1;
        if (w * 9 <= h * 16) {
            const int fh = (w * 9 + 8) / 16;
            return {l, t + (h - fh) / 2, w, fh};
        }
        const int fw = (h * 16 + 4) / 9;
        return {l + (w - fw) / 2, t, fw, h};
    }

    // How many pixels across the square's left edge are neither the field's
    // colour nor the square's: 0 or 1 when sharp.
    int edgeWidth(const Box& square) const
    {
        const int y = square.y + square.height / 4;
        int mixed = 0;
        for (int x = square.x - 20; x < square.x + 20; ++x) {
            const Rgb c = screen->pixel(x, y);
            mixed += !near(c, {0x20, 0x30, 0x40}, 16) && !near(c, {0xF0, 0xC0, 0x20}, 16);
        }
        return mixed;
    }

    // The share of a layer row's pixels between two frames that have one of
    // the colours of a bar (its text and frame are not).
    double barShare(const Geometry& g, int layer, int fromFrame, int toFrame, Rgb colour, Rgb other = {-99, 0, 0}) const
    {
        int hits = 0, all = 0;
        for (int f = fromFrame; f < toFrame; ++f)
            for (int dy = 3; dy < g.rowHeight - 3; dy += 3) {
                const Rgb c = screen->pixel(g.frameX(f), g.rowY(layer) + dy);
                hits += near(c, colour, 12) || near(c, other, 12);
                ++all;
            }
        return all ? static_cast<double>(hits) / all : 0;
    }

    TestSupport::TempDir dir;
    fs::path shots, install, home;
    std::unique_ptr<Screen> screen;
    pid_t program = 0, bus = 0;
    std::string busAddress;
    std::unique_ptr<NoticeServer> notices;
    unsigned long main_ = 0;
    Screen::Area window;
};

}  // namespace

TEST_F(FirstVideo, StartNewProjectDropEditPlaySaveExportQuit)
{
    // 1. Start.
    const auto launched = Clock::now();
    start();
    ASSERT_TRUE(waitFor([&] { return mainWindow() != 0; }, 30s)) << TestSupport::readFile(dir.file("stderr.txt"));
    EXPECT_LT(Clock::now() - launched, 5s) << "the main window mapped late";
    window = screen->area(mainWindow());
    // Painted once the menu bar is.
    EXPECT_TRUE(waitFor([&] { return luminance(screen->pixel(window.x + 4, window.y + 4)) > 25; }, 10s));
    screen->settle(window.x, window.y, window.width, window.height);
    shot("1-start");
    // Each panel of the default layout in its place, between the menu bar
    // and the footer: the fraction of its probe area that shows what it holds.
    struct Probe {
        const char* panel;
        double left, top, right, bottom;
        std::function<bool(const Rgb&)> holds;
        double share;
    };
    const auto grey = [](int lo, int hi) {
        return [lo, hi](const Rgb& c) { return luminance(c) >= lo && luminance(c) <= hi && std::abs(c.r - c.b) < 8; };
    };
    const auto text = [](const Rgb& c) { return luminance(c) > 150; };
    const auto black = [](const Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; };
    const auto meter = [](const Rgb& c) { return c.g > 60 && c.g > c.r + 20 && c.g > c.b + 20; };
    const Probe probes[] = {
        {"media explorer", 0.00, 0.05, 0.19, 0.60, grey(35, 60), 0.8},
        {"scene list title", 0.00, 0.70, 0.19, 0.76, text, 0.01},
        {"preview picture", 0.25, 0.10, 0.70, 0.60, black, 0.95},
        {"level meter", 0.76, 0.20, 0.80, 0.60, meter, 0.2},
        {"timeline rows", 0.30, 0.82, 0.75, 0.95, grey(20, 35), 0.8},
        {"object list title", 0.80, 0.00, 1.00, 0.05, text, 0.01},
        {"object setting panel", 0.80, 0.55, 0.97, 0.95, grey(20, 50), 0.8},
    };
    const int dockTop = window.y + 24, dockHeight = window.height - 24 - 22;
    for (const Probe& p : probes) {
        int hits = 0, all = 0;
        for (double fy = p.top; fy < p.bottom; fy += (p.bottom - p.top) / 12)
            for (double fx = p.left; fx < p.right; fx += (p.right - p.left) / 24) {
                const Rgb c = screen->pixel(window.x + int(fx * window.width), dockTop + int(fy * dockHeight));
                hits += p.holds(c);
                ++all;
            }
        EXPECT_GE(static_cast<double>(hits) / all, p.share) << p.panel << ": " << hits << " of " << all;
    }
    EXPECT_EQ(log(), "") << "the clean start logged warnings or errors";

    // 2. A new project through the File menu: its first item, chosen with the keyboard.
    screen->click(window.x + 30, window.y + 12);
    std::this_thread::sleep_for(500ms);
    screen->key("Down");
    screen->key("Return");
    unsigned long dialog = 0;
    ASSERT_TRUE(waitFor([&] { return (dialog = boxWindow("プロジェクトを新規作成")) != 0; }, 10s));
    const Screen::Area dialogArea = screen->area(dialog);
    screen->settle(dialogArea.x, dialogArea.y, dialogArea.width, dialogArea.height);
    screen->type("1280");
    screen->key("Tab");
    screen->type("720");
    screen->key("Tab");
    screen->type("30");
    shot("2-new-project");
    screen->key("Tab");
    screen->key("Tab");
    screen->key("space");
    ASSERT_TRUE(waitFor([&] { return boxWindow("プロジェクトを新規作成") == 0; }, 10s));
    screen->settle(window.x, window.y, window.width, window.height);
    shot("2-new-project-done");

    // 3. A picture and a sound dropped from a file window onto the timeline.
    const std::string picture = dir.file("picture.png"), sound = dir.file("tone.wav");
    // A dark field with a light square in its middle: the square's edges
    // show where it is and how sharp.
    ASSERT_EQ(
        std::system(
            ("convert -size 320x180 xc:'#203040' -fill '#F0C020' -draw 'rectangle 110,40 209,139' " + picture).c_str()),
        0);
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 " + sound + " synth 3 sine 440 vol 0.5").c_str()), 0);
    Geometry timeline = findTimeline();
    ASSERT_GT(timeline.rowHeight, 0) << "no layer rows found on the screen";
    {
        FileSource source(20, 905, {picture, sound});
        ASSERT_TRUE(waitFor(
            [&] {
                pump(20ms);
                return gtk_widget_get_mapped(source.window);
            },
            10s));
        pump(300ms);
        int sx = 0, sy = 0;
        gdk_window_get_origin(gtk_widget_get_window(source.window), &sx, &sy);
        sx += gtk_widget_get_allocated_width(source.window) / 2;
        sy += gtk_widget_get_allocated_height(source.window) / 2;
        const int tx = timeline.frameX(dropFrame), ty = timeline.rowY(0) + timeline.rowHeight / 2;
        screen->moveTo(sx, sy);
        pump(100ms);
        screen->button(1, true);
        pump(100ms);
        screen->glide(sx, sy, tx - 2, ty, 20, [] { pump(40ms); });
        // The source tells the target of a position only after the answer
        // to the one before: the last steps come once the target caught up.
        pump(300ms);
        screen->moveTo(tx - 1, ty);
        pump(300ms);
        screen->moveTo(tx, ty);
        pump(300ms);
        screen->button(1, false);
        ASSERT_TRUE(waitFor(
            [&] {
                pump(20ms);
                return source.ended;
            },
            10s));
        pump(500ms);
    }
    pump(200ms);
    screen->moveTo(window.x + window.width / 2, window.y + window.height / 3);
    screen->settle(window.x, window.y, window.width, window.height);
    shot("3-dropped");
    // The picture on the first layer, the sound on the next, from the frame of the drop.
    EXPECT_GT(barShare(timeline, 0, dropFrame + 2, dropFrame + 60, {0x4A, 0x6F, 0xA0}), 0.4)
        << "no picture object on layer 1 from frame " << dropFrame;
    EXPECT_GT(barShare(timeline, 1, dropFrame + 2, dropFrame + 60, {0x4E, 0x8A, 0x5A}, {0x70, 0xB0, 0x7E}), 0.4)
        << "no sound object on layer 2 from frame " << dropFrame;
    EXPECT_LT(barShare(timeline, 0, dropFrame - 20, dropFrame - 2, {0x4A, 0x6F, 0xA0}), 0.05)
        << "the picture begins before the frame of the drop";
    EXPECT_EQ(log().find("[ERROR]"), std::string::npos) << log();

    // 4. The picture selected: its settings in the setting panel.
    screen->click(timeline.frameX(dropFrame + 50), timeline.rowY(0) + timeline.rowHeight / 2);
    screen->moveTo(window.x + window.width / 2, window.y + window.height / 3);
    screen->settle(window.x, window.y, window.width, window.height);
    shot("4-selected");
    // The cursor into the picture's time, by a click on the ruler.
    screen->click(timeline.frameX(dropFrame + 15), timeline.rowY(0) - 12);
    screen->moveTo(window.x + window.width / 2, window.y + 4);
    screen->settle(window.x, window.y, window.width, window.height);
    const Box square = findSquare();
    ASSERT_GT(square.width, 0) << "the picture is not in the preview";
    shot("4-preview");
    // The picture is 100 pixels of the scene wide: the preview's zoom.
    zoom = square.width / 100.0;
    dragX();
    screen->moveTo(window.x + window.width / 2, window.y + 4);
    screen->settle(window.x, window.y, window.width, window.height);
    const Box moved = findSquare();
    shot("4-moved");
    movedBy = moved.x - square.x;
    EXPECT_GT(movedBy, 0) << "the picture did not move right";
    EXPECT_EQ(moved.y, square.y);
    // Undone and done again with the keys.
    screen->key("ctrl+z");
    EXPECT_TRUE(waitFor([&] { return findSquare().x == square.x; }, 5s))
        << "Ctrl+Z left the picture at " << findSquare().x << ", not " << square.x;
    shot("4-undone");
    screen->key("ctrl+shift+z");
    EXPECT_TRUE(waitFor([&] { return findSquare().x == moved.x; }, 5s))
        << "Ctrl+Shift+Z left the picture at " << findSquare().x << ", not " << moved.x;
    shot("4-redone");

    // 5. The blur added through the setting panel's add button.
    screen->click(window.x + window.width - 33, window.y + 334);
    std::this_thread::sleep_for(700ms);
    // "ぼかし", the third group, and its first entry.
    const Box sharp = findSquare();
    const int hardEdge = edgeWidth(sharp);
    for (const char* k : {"Down", "Down", "Down", "Right"}) screen->key(k);
    std::this_thread::sleep_for(300ms);
    shot("5-menu");
    screen->key("Return");
    screen->moveTo(window.x + window.width / 2, window.y + 4);
    EXPECT_TRUE(waitFor([&] { return edgeWidth(sharp) >= hardEdge + 2; }, 10s))
        << "the square's edge stayed " << edgeWidth(sharp) << " pixels wide (" << hardEdge << " before)";
    screen->settle(window.x, window.y, window.width, window.height);
    shot("5-blurred");

    // 6. Space plays the sound and the pictures; Space again stops.
    const int startX = cursorX(timeline);
    ASSERT_GT(startX, 0) << "no cursor on the timeline";
    // The player bar's counter, left under the picture.
    const auto counter = [&] { return screen->sample(timeline.zeroX - 95, timeline.firstRowY - 75, 80, 30); };
    const auto counterBefore = counter();
    screen->key("space");
    EXPECT_TRUE(waitFor([&] { return cursorX(timeline) > startX + 10; }, 10s)) << "the cursor did not advance";
    shot("6-playing");
    EXPECT_GT(Screen::changed(counterBefore, counter()), 0.02) << "the counter stood still";
    // The sound plays through the null device: the meter's bars light.
    EXPECT_GT(meterLit(), 40) << "the level meter stayed dark";
    screen->key("space");
    int stoppedX = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            const int a = cursorX(timeline);
            std::this_thread::sleep_for(300ms);
            stoppedX = cursorX(timeline);
            return a == stoppedX;
        },
        10s))
        << "the cursor went on after the second Space";
    shot("6-stopped");

    // 7. Saved under a typed name; started again with it, the same project.
    // The dialog opens in the folder the program was started in, the home folder.
    const std::string project = (home / "first.tvp2").string();
    screen->key("ctrl+s");
    unsigned long chooser = 0;
    ASSERT_TRUE(waitFor([&] { return (chooser = boxWindow()) != 0; }, 10s)) << "no save dialog";
    const Screen::Area chooserArea = screen->area(chooser);
    screen->settle(chooserArea.x, chooserArea.y, chooserArea.width, chooserArea.height);
    // Into the name box at its top: the window manager's focus follows the
    // pointer, and the box may have lost the focus to a click elsewhere.
    screen->click(chooserArea.x + chooserArea.width / 2, chooserArea.y + 26);
    screen->key("ctrl+a");
    screen->type("first.tvp2");
    screen->settle(chooserArea.x, chooserArea.y, chooserArea.width, chooserArea.height);
    shot("7-save-dialog");
    // The name box's completion may take the first Return, as it takes a
    // person's: then a second one saves.
    for (int tries = 0; tries < 3 && !fs::exists(project); ++tries) {
        screen->key("Return");
        waitFor([&] { return fs::exists(project); }, 3s);
    }
    ASSERT_TRUE(waitFor([&] { return fs::exists(project) && boxWindow() == 0; }, 10s)) << "no project file";
    EXPECT_TRUE(waitFor([&] { return screen->title(mainWindow()).find("first.tvp2") != std::string::npos; }, 5s))
        << "the title is " << screen->title(mainWindow());
    // The picture moved in the preview by the saved X at the preview's zoom.
    const std::string saved = TestSupport::readFile(project);
    const size_t xAt = saved.find("\r\nX=");
    ASSERT_NE(xAt, std::string::npos) << saved;
    savedX = std::stod(saved.substr(xAt + 4));
    EXPECT_GT(savedX, 0);
    EXPECT_NEAR(movedBy, savedX * zoom, 1.5) << "X " << savedX << " at zoom " << zoom;

    // Quit through the File menu's last item; saved, it asks nothing.
    screen->click(window.x + 30, window.y + 12);
    screen->key("Up");
    screen->key("Return");
    int status = waitForExit(program, 20s);
    ASSERT_NE(status, -1) << "the program did not quit";
    program = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    start({project});
    ASSERT_TRUE(waitFor([&] { return mainWindow() != 0; }, 30s)) << TestSupport::readFile(dir.file("stderr.txt"));
    // The window manager may place it elsewhere this time: the same layout
    // moves with it.
    const Screen::Area before = window;
    window = screen->area(mainWindow());
    ASSERT_EQ(window.width, before.width);
    ASSERT_EQ(window.height, before.height);
    timeline.zeroX += window.x - before.x;
    timeline.firstRowY += window.y - before.y;
    screen->settle(window.x, window.y, window.width, window.height);
    shot("7-reopened");
    EXPECT_GT(barShare(timeline, 0, dropFrame + 2, dropFrame + 60, {0x4A, 0x6F, 0xA0}, {0x6E, 0x94, 0xC8}), 0.4)
        << "the reopened project has no picture on layer 1";
    EXPECT_GT(barShare(timeline, 1, dropFrame + 2, dropFrame + 60, {0x4E, 0x8A, 0x5A}, {0x70, 0xB0, 0x7E}), 0.4)
        << "the reopened project has no sound on layer 2";
    screen->click(timeline.frameX(dropFrame + 15), timeline.rowY(0) - 12);
    screen->moveTo(window.x + window.width / 2, window.y + 4);
    const int movedX = moved.x + window.x - before.x;
    // Within the pixel or two of a preview laid out afresh.
    EXPECT_TRUE(waitFor([&] { return std::abs(findSquare().x - movedX) <= 3; }, 10s))
        << "the reopened picture is at " << findSquare().x << ", not " << movedX;
    EXPECT_GE(edgeWidth(findSquare()), hardEdge + 2) << "the reopened picture lost its blur";

    // 8. Exported as AVI through the File menu.
    screen->click(window.x + 30, window.y + 12);
    for (int i = 0; i < 8; ++i) screen->key("Down");
    screen->key("Right");
    std::this_thread::sleep_for(300ms);
    shot("8-menu");
    screen->key("Return");
    unsigned long exportDialog = 0;
    ASSERT_TRUE(waitFor([&] { return (exportDialog = boxWindow()) != 0; }, 10s)) << "no export dialog";
    const Screen::Area exportArea = screen->area(exportDialog);
    screen->settle(exportArea.x, exportArea.y, exportArea.width, exportArea.height);
    const std::string movie = (home / "first.avi").string();
    screen->click(exportArea.x + exportArea.width / 2, exportArea.y + 26);
    screen->key("ctrl+a");
    screen->type("first.avi");
    screen->settle(exportArea.x, exportArea.y, exportArea.width, exportArea.height);
    shot("8-export-dialog");
    for (int tries = 0; tries < 3 && boxWindow() != 0; ++tries) {
        screen->key("Return");
        waitFor([&] { return boxWindow() == 0; }, 3s);
    }
    // Done when the notice says so.
    ASSERT_TRUE(waitFor([&] { return !notices->bodies().empty(); }, 120s)) << "no finish notice";
    EXPECT_EQ(notices->bodies().front(), "ファイル出力が完了しました");
    shot("8-exported");
    ASSERT_TRUE(fs::exists(movie));
    const std::string probe =
        run("ffprobe -v error -show_entries stream=codec_type,width,height,r_frame_rate,nb_frames,duration -of "
            "default=noprint_wrappers=1 '" +
            movie + "'");
    EXPECT_NE(probe.find("width=1280\nheight=720\nr_frame_rate=30/1"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_frames=120\n"), std::string::npos) << probe;
    // The sound as long as the scene: 4 s at the scene's 44.1 kHz.
    EXPECT_NE(probe.find("codec_type=audio\nr_frame_rate=0/0\nduration=N/A\nnb_frames=176400"), std::string::npos)
        << probe;

    // The exported frame at the cursor against the preview of it.
    const int cursorFrame = dropFrame + 15;
    const std::string frame = run("ffmpeg -v error -i '" + movie + "' -vf 'select=eq(n\\," +
                                  std::to_string(cursorFrame) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(frame.size(), size_t{1280 * 720 * 3});
    const Box shown = findSquare();
    const Box view = previewFrame(shown);
    ASSERT_GT(view.width, 100) << "no scene frame found in the preview";
    // A grid of points away from the handle and the object's outline that
    // the preview draws over the picture.
    int compared = 0, close = 0;
    long difference = 0;
    for (int gy = 1; gy < 18; ++gy)
        for (int gx = 1; gx < 32; ++gx) {
            const int sx = view.x + view.width * gx / 32, sy = view.y + view.height * gy / 18;
            const int fx = (sx - view.x) * 1280 / view.width, fy = (sy - view.y) * 720 / view.height;
            const int cx = shown.x + shown.width / 2, cy = shown.y + shown.height / 2;
            if (std::abs(sx - cx) < 16 && std::abs(sy - cy) < 16) continue;
            const Rgb p = screen->pixel(sx, sy);
            if (p.r > 200 && p.g > 200 && p.b > 200) continue;  // the outline
            const size_t at = (static_cast<size_t>(fy) * 1280 + static_cast<size_t>(fx)) * 3;
            const Rgb e{static_cast<uint8_t>(frame[at]), static_cast<uint8_t>(frame[at + 1]),
                        static_cast<uint8_t>(frame[at + 2])};
            const int d = std::max({std::abs(p.r - e.r), std::abs(p.g - e.g), std::abs(p.b - e.b)});
            difference += d;
            close += d <= 24;
            ++compared;
        }
    ASSERT_GT(compared, 400);
    // Within 24 levels nearly everywhere, edges of the blur included; the
    // mean difference below 4.
    EXPECT_GE(close * 100 / compared, 97) << close << " of " << compared;
    EXPECT_LT(static_cast<double>(difference) / compared, 4.0);

    // 9. An edit after saving; closing the window asks first.
    const std::string savedText = TestSupport::readFile(project);
    dragX();
    screen->settle(window.x, window.y, window.width, window.height);
    shot("9-edited");
    screen->requestClose(mainWindow());
    unsigned long question = 0;
    const bool asked = waitFor([&] { return (question = boxWindow()) != 0; }, 10s);
    if (!asked) shot("9-no-question");
    ASSERT_TRUE(asked) << "closing asked nothing";
    const Screen::Area questionArea = screen->area(question);
    screen->settle(questionArea.x, questionArea.y, questionArea.width, questionArea.height);
    screen->moveTo(questionArea.x + questionArea.width / 2, questionArea.y + questionArea.height / 3);
    shot("9-question");
    // Cancel keeps the window and the edit.
    screen->key("Escape");
    ASSERT_TRUE(waitFor([&] { return boxWindow() == 0; }, 10s)) << "the question stayed after Escape";
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(waitForExit(program, 10ms), -1) << "Cancel ended the program";
    EXPECT_FALSE(screen->clients("").empty());
    // Asked again, OK discards the edit and quits.
    screen->requestClose(mainWindow());
    const bool askedAgain = waitFor([&] { return (question = boxWindow()) != 0; }, 10s);
    if (!askedAgain) shot("9-not-asked-again");
    ASSERT_TRUE(askedAgain) << "the second close asked nothing";
    const Screen::Area again = screen->area(question);
    screen->settle(again.x, again.y, again.width, again.height);
    screen->click(again.x + again.width / 4, again.y + again.height - 18);
    const auto asked2 = Clock::now();
    const int quit = waitForExit(program, 30s);
    ASSERT_NE(quit, -1) << "OK did not end the program";
    program = 0;
    EXPECT_TRUE(WIFEXITED(quit) && WEXITSTATUS(quit) == 0) << quit;
    EXPECT_LT(Clock::now() - asked2, 10s) << "the program took long to end";
    EXPECT_EQ(TestSupport::readFile(project), savedText) << "the discarded edit reached the saved file";
    shot("9-quit");
    EXPECT_EQ(log(), "") << "warnings or errors were logged";
}
