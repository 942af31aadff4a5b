// Entering a folder of 10,000 files in the folder view (listing, sort keys,
// folders first in natural order, the monitor) against enumerating the same
// folder with GIO and sorting the names with the same collator in a plain
// loop, in one run: headless into the view's item list, and with a display
// into the details view's GTK model as well.
#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/Collate.h"
#include "platform/ui/FolderView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int fileCount = 10000;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Folder {
    Folder()
    {
        path = std::filesystem::temp_directory_path() / ("toriva-folder-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        const char* words[] = {"clip", "素材", "Take", "shot", "音声", "夕焼け"};
        for (int i = 0; i < fileCount; ++i) {
            const int n = (i * 7919) % fileCount;
            std::ofstream(path / (std::string(words[n % 6]) + " " + std::to_string(n) + ".mp4"));
        }
    }
    ~Folder()
    {
        std::error_code e;
        std::filesystem::remove_all(path, e);
    }
    std::filesystem::path path;
};

size_t reference(GFile* folder)
{
    GFileEnumerator* e = g_file_enumerate_children(folder,
                                                   "standard::name,standard::display-name,standard::type,"
                                                   "standard::size,standard::is-hidden,standard::is-backup,"
                                                   "standard::fast-content-type,time::modified",
                                                   G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::vector<std::u16string> names;
    while (GFileInfo* info = g_file_enumerator_next_file(e, nullptr, nullptr)) {
        glong n = 0;
        gunichar2* u = g_utf8_to_utf16(g_file_info_get_display_name(info), -1, nullptr, &n, nullptr);
        names.emplace_back(reinterpret_cast<const char16_t*>(u), static_cast<size_t>(n));
        g_free(u);
        g_object_unref(info);
    }
    g_object_unref(e);
    std::sort(names.begin(), names.end(),
              [](const std::u16string& a, const std::u16string& b) { return Platform::Ui::compareNatural(a, b) < 0; });
    return names.size();
}

void enterFolder(benchmark::State& state, bool widgets)
{
    Platform::Ui::setHeadless(!widgets);
    Folder folder;
    GFile* file = g_file_new_for_path(folder.path.c_str());
    Platform::Ui::Hwnd window = 0;
    if (widgets) {
        window = Platform::Ui::createWindow(L"folder bench", {0, 0, 800, 600},
                                            [](Platform::Ui::Hwnd, uint32_t, Platform::Ui::WParam,
                                               Platform::Ui::LParam) -> Platform::Ui::LResult { return 0; });
        Platform::Ui::showWindow(window, Platform::Ui::SwShow);
    }
    {
        Platform::Ui::FolderView view(window);
        if (widgets) view.setRect({0, 0, 800, 600});
        const std::wstring location = folder.path.wstring();
        // Warm: the collator, the directory cache, the icons.
        view.browseTo(location);
        reference(file);
        double ours = 0, theirs = 0;
        for (auto _ : state) {
            const auto a = Clock::now();
            view.browseTo(location);
            const auto b = Clock::now();
            benchmark::DoNotOptimize(reference(file));
            const auto c = Clock::now();
            ours += ms(a, b);
            theirs += ms(b, c);
        }
        if (view.items().size() != static_cast<size_t>(fileCount)) state.SkipWithError("the view lists another count");
        state.counters["ours_ms"] = ours / static_cast<double>(state.iterations());
        state.counters["reference_ms"] = theirs / static_cast<double>(state.iterations());
        state.counters["ratio"] = ours / theirs;
        state.counters["target"] = 1.3;
    }
    if (window) Platform::Ui::destroyWindow(window);
    g_object_unref(file);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("BM_EnterFolderOf10000Files", [](benchmark::State& s) { enterFolder(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    Platform::Ui::setHeadless(false);
    if (Platform::Ui::hasDisplay())
        benchmark::RegisterBenchmark("BM_EnterFolderOf10000FilesIntoTheTreeModel",
                                     [](benchmark::State& s) { enterFolder(s, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
