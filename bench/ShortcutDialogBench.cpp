// The shortcut key dialog opening over 400 entries (its rows made and its
// report list filled, on GTK) against the same 400 rows of texts filled into
// a GtkTreeView in a window directly. Reports its ratio from one run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "dialogs/ShortcutKeyDialog.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageQueue.h"
#include "window/ShortcutService.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int entryCount = 400;

// Ends as soon as its controls exist: the opening without the waiting.
class OpenedOnly : public Dialog::ShortcutKeyDialog {
public:
    void initialize() override { endDialog(window, 0); }
};

void BM_ShortcutDialog400Entries(benchmark::State& state)
{
    if (!hasDisplay()) {
        state.SkipWithError("needs an X display");
        return;
    }
    attachUiThread();
    Bench::SettingsFolder folder("toriva-shortcut-bench");
    System::acquireInstance<Setting::SettingService>(folder.folders());
    Window::ShortcutService shortcuts((folder.root / "keyboard.ini").wstring());
    for (int i = 0; i < entryCount; ++i)
        shortcuts.registerShortcut(L"メニュー:項目 " + std::to_wstring(i), i % 3 ? 0x4041 + i % 26 : 0, [] {});
    std::vector<std::string> names, keys;
    for (const auto& e : shortcuts.entries()) {
        names.push_back(System::String::wideToUtf8(e.name));
        keys.push_back(System::String::wideToUtf8(e.code ? Window::Shortcut::getCodeName(e.code) : L""));
    }

    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        {
            OpenedOnly dialog;
            dialog.show(shortcuts);
        }
        const auto b = Clock::now();
        {
            GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
            GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
            for (int i = 0; i < entryCount; ++i) {
                GtkTreeIter iter;
                gtk_list_store_append(store, &iter);
                gtk_list_store_set(store, &iter, 0, names[i].c_str(), 1, keys[i].c_str(), -1);
            }
            GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
            g_object_unref(store);
            const char* titles[2] = {"操作", "ショートカットキー"};
            for (int c = 0; c < 2; ++c) {
                GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
                    titles[c], gtk_cell_renderer_text_new(), "text", c, nullptr);
                gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
                gtk_tree_view_column_set_fixed_width(column, c == 0 ? 400 : 200);
                gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
            }
            gtk_container_add(GTK_CONTAINER(scrolled), tree);
            gtk_container_add(GTK_CONTAINER(window), scrolled);
            gtk_widget_destroy(window);
        }
        const auto c = Clock::now();
        ours += Bench::ms(a, b);
        reference += Bench::ms(b, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.5;
    System::releaseInstance<Setting::SettingService>();
}
BENCHMARK(BM_ShortcutDialog400Entries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
