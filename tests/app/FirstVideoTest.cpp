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
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramScreen.h"

// Last: Xlib's macros name what gtest declares.
#include <gtk/gtk.h>
#undef None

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

std::string describe(const Rgb& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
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
        // This process drags the files from a window of its own.
        ::setenv("DISPLAY", screen->name().c_str(), 1);
        gdk_set_allowed_backends("x11");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    void TearDown() override
    {
        if (program > 0) end(program);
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
    pid_t program = 0;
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
    screen->settle(window.x, window.y, window.width, window.height);
    shot("1-start");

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
    const Geometry timeline = findTimeline();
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
    // The X number of the picture's first block, dragged to the right.
    const int fieldX = window.x + window.width - 80, fieldY = window.y + 390;
    screen->moveTo(fieldX, fieldY);
    std::this_thread::sleep_for(100ms);
    screen->button(1, true);
    screen->glide(fieldX, fieldY, fieldX + sliderPixels, fieldY, sliderPixels);
    screen->button(1, false);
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
    screen->key("space");
    EXPECT_TRUE(waitFor([&] { return cursorX(timeline) > startX + 10; }, 10s)) << "the cursor did not advance";
    shot("6-playing");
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
    screen->key("ctrl+a");
    screen->type("first.tvp2");
    shot("7-save-dialog");
    screen->key("Return");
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
}
