// Opening the File menu of the real bar with 100 recent and 100 backed-up
// projects: every handler of the five menus asked, both lists filled again
// and the GTK menu brought to them, against making the same GTK items with
// their labels directly. The histories change before every opening, so that
// each has new labels to show. And opening the Edit menu over a scene of
// 10,000 objects with 1,000 selected, against asking the same enable and
// check rules directly, with the allocations of an opening once warm.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/CountingAllocator.h"
#include "core/EventService.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "edit/EditService.h"
#include "edit/FileHistory.h"
#include "edit/LayerEntry.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UndoService.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "menus/MenuSet.h"
#include "output/OutputService.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "window/ShortcutService.h"
#include "window/WindowService.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int listLength = 100;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The services the five menus ask, on a window with a real bar.
struct Program {
    explicit Program(int historyLength = listLength)
    {
        data = std::filesystem::temp_directory_path() / ("file-menu-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(data);
        Setting::SettingFolders folders;
        folders.data = System::String::utf8ToWide(data.string());
        folders.install = System::String::utf8ToWide(std::string(TORIVA_SOURCE_DIR) + "/defaults");
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
        Setting::SettingService::mainSettingsFile().loadMemory("[Window]\nx=0\ny=0\nw=1280\nh=720\n");
        System::acquireInstance<Media::Direct2DService>();
        System::acquireInstance<Event::EventService>().createCommandWindow();
        mouse = std::make_unique<Window::WindowMouseService>();
        System::acquireInstance<Window::ShortcutService>();
        window = &System::acquireInstance<Window::WindowService>(mouse.get());
        Edit::Scene::useSettings(System::getInstance<Setting::SettingService>());
        System::acquireInstance<Media::ImageService>();
        System::acquireInstance<Effect::EffectService>();
        auto& undo = System::acquireInstance<Undo::UndoService>();
        edit = &System::acquireInstance<Edit::EditService>();
        undo.setEditService(edit);
        System::acquireInstance<Plugin::OutputService>();
        menus = std::make_unique<Menu::MenuSet>(*window);
        edit->getProjectHistory().setLimit(listLength);
        edit->getBackupHistory().setLimit(listLength);
        for (int i = 0; i < historyLength; ++i) {
            edit->getProjectHistory().addFile(path(L"recent", i));
            edit->getBackupHistory().addFile(path(L"backup", i));
        }
        showWindow(window->getManagerWindow(), SwShow);
    }
    ~Program()
    {
        menus.reset();
        System::releaseInstance<Plugin::OutputService>();
        System::releaseInstance<Edit::EditService>();
        System::releaseInstance<Undo::UndoService>();
        System::releaseInstance<Effect::EffectService>();
        System::releaseInstance<Media::ImageService>();
        Edit::Scene::useSettings(nullptr);
        System::releaseInstance<Window::WindowService>();
        System::releaseInstance<Window::ShortcutService>();
        mouse.reset();
        System::releaseInstance<Event::EventService>();
        System::releaseInstance<Media::Direct2DService>();
        System::releaseInstance<Setting::SettingService>();
        std::filesystem::remove_all(data);
    }
    // Paths outside the data folder: the backup history never deletes them.
    static std::wstring path(const wchar_t* kind, int i)
    {
        return L"/nonexistent/projects/" + std::wstring(kind) + L"/プロジェクト" + std::to_wstring(i) + L".tvp2";
    }

    std::filesystem::path data;
    std::unique_ptr<Window::WindowMouseService> mouse;
    Window::WindowService* window = nullptr;
    Edit::EditService* edit = nullptr;
    std::unique_ptr<Menu::MenuSet> menus;
};

// The File menu as GTK items made directly: the same captions and key
// labels, the two lists' numbered labels and the outputs.
GtkWidget* makeFileMenu(const std::vector<std::string>& recent, const std::vector<std::string>& backups)
{
    static const char* const top[][2] = {{"プロジェクトを新規作成", "Ctrl+N"},
                                         {"プロジェクトを開く", "Ctrl+O"},
                                         {"プロジェクトを閉じる", nullptr},
                                         {"最近使ったプロジェクト", nullptr},
                                         {"バックアップしたプロジェクト", nullptr},
                                         {nullptr, nullptr},
                                         {"プロジェクトを保存", "Ctrl+S"},
                                         {"プロジェクトを別名で保存", "Ctrl+Shift+S"},
                                         {nullptr, nullptr},
                                         {"ファイル出力", nullptr},
                                         {nullptr, nullptr},
                                         {"プロジェクトを保存して終了", nullptr},
                                         {"終了", nullptr}};
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    const auto submenu = [](const std::vector<std::string>& labels) {
        GtkWidget* sub = gtk_menu_new();
        for (const std::string& label : labels) {
            GtkWidget* item = gtk_check_menu_item_new();
            GtkWidget* text = gtk_label_new_with_mnemonic(label.c_str());
            gtk_container_add(GTK_CONTAINER(item), text);
            gtk_menu_shell_append(GTK_MENU_SHELL(sub), item);
        }
        gtk_widget_show_all(sub);
        return sub;
    };
    for (int i = 0; i < static_cast<int>(std::size(top)); ++i) {
        if (!top[i][0]) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* item = gtk_menu_item_new();
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new(top[i][0]), TRUE, TRUE, 0);
        if (top[i][1]) gtk_box_pack_end(GTK_BOX(box), gtk_label_new(top[i][1]), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(item), box);
        if (i == 3) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu(recent));
        if (i == 4) gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu(backups));
        if (i == 9)
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu({"AVIファイル出力", "PNGファイル出力",
                                                                    "JPEGファイル出力", "連番ファイル出力"}));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
}

std::vector<std::string> numbered(const Edit::FileHistory& history)
{
    std::vector<std::string> out;
    int n = 0;
    for (const std::wstring* p : history.getFileList())
        out.push_back("_" + std::to_string(++n) + " " + System::String::wideToUtf8(*p));
    return out;
}

void BM_FileMenuOpeningWith100RecentAnd100Backups(benchmark::State& state)
{
    if (!hasDisplay()) {
        state.SkipWithError("needs an X display");
        return;
    }
    Program program;
    const Hwnd hwnd = program.window->getManagerWindow();
    prepareMenuBarItem(hwnd, 0);
    Edit::FileHistory& recent = program.edit->getProjectHistory();
    Edit::FileHistory& backups = program.edit->getBackupHistory();
    double ours = 0, reference = 0;
    int round = 0;
    // Both sides let the items of the opening before go.
    GtkWidget* direct = makeFileMenu(numbered(recent), numbered(backups));
    for (auto _ : state) {
        // The oldest of each comes to the front: every label changes.
        ++round;
        recent.addFile(recent.getFile(listLength - 1));
        backups.addFile(backups.getFile(listLength - 1));
        const auto a = Clock::now();
        prepareMenuBarItem(hwnd, 0);
        const auto b = Clock::now();
        gtk_widget_destroy(direct);
        g_object_unref(direct);
        direct = makeFileMenu(numbered(recent), numbered(backups));
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    gtk_widget_destroy(direct);
    g_object_unref(direct);
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    state.counters["ms"] = 1000 * ours / round;
}
BENCHMARK(BM_FileMenuOpeningWith100RecentAnd100Backups)->Unit(benchmark::kMillisecond);

void BM_EditMenuOpeningOver10000Objects(benchmark::State& state)
{
    if (!hasDisplay()) {
        state.SkipWithError("needs an X display");
        return;
    }
    // The rules are measured, not the lists: no recent projects of its own,
    // and those an earlier benchmark of the run left do not change, so that
    // the lists are not asked again.
    Program program(0);
    Edit::Scene& scene = *program.edit->getCurrentScene();
    // 100 layers of 100 objects; every tenth selected, the first focused.
    for (int32_t layer = 0; layer < 100; ++layer)
        for (int32_t i = 0; i < 100; ++i) {
            auto& o = scene.createObject(layer, i * 10, i * 10 + 8);
            if (i % 10 == 0) scene.addSelection(o);
        }
    scene.updateLayers();
    scene.cursorFrame = 505;
    program.edit->setFocusObject(scene.getLayer(0).objects.front());
    const Hwnd hwnd = program.window->getManagerWindow();
    Window::WindowMenuManager& bar = *program.window;
    prepareMenuBarItem(hwnd, 1);
    prepareMenuBarItem(hwnd, 1);
    double ours = 0, reference = 0;
    uint64_t allocations = 0;
    int on = 0;
    if (const char* trace = std::getenv("TRACE_ALLOCATIONS")) Bench::traceAllocations(trace, 40);
    for (auto _ : state) {
        const auto a = Clock::now();
        const uint64_t before = Bench::allocationCount();
        prepareMenuBarItem(hwnd, 1);
        allocations += Bench::allocationCount() - before;
        const auto b = Clock::now();
        on += bar.evaluateRules();
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    benchmark::DoNotOptimize(on);
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
    state.counters["handlers"] = static_cast<double>(bar.handlerCount());
    state.counters["ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["allocations_per_opening"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocations_target"] = 0;
    program.edit->setFocusObject(nullptr);
    for (const auto& entry : scene.layers)
        for (const auto& o : entry->objects) o->effects.clear();
    scene.clear();
}
BENCHMARK(BM_EditMenuOpeningOver10000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

// The recent projects are kept in the data folder ("%AppData%"): the run
// takes a folder of its own, so that it measures the histories it made and
// leaves none behind for the next run.
int main(int argc, char** argv)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("file-menu-bench-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
