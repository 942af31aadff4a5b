// Laying out a 12-item dialog (measured with Pango, placed, its controls
// made on the headless host) against the same Pango measurements done
// directly; and filling a popup with 2,000 font-like definitions under 40
// labels through the menu builder against the same submenu and item
// inserts made directly (each item's text is its definition's display name;
// the reference knows every item's submenu without looking its label up).
// A typed frame-length field rewriting its counterpart against the same
// typing, conversion and one write done directly. Each reports its ratio
// from one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "dialogs/DialogItemListView.h"
#include "dialogs/DialogItems.h"
#include "dialogs/FrameLengthDialog.h"
#include "dialogs/PopupMenuBuilder.h"
#include "effect/MenuDefineBase.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "window/Menu.h"

using namespace Platform::Ui;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Settings {
    Settings()
    {
        dir = std::filesystem::temp_directory_path() / ("toriva-dialog-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "data");
        Setting::SettingFolders folders;
        folders.data = (dir / "data").wstring();
        folders.install = (std::filesystem::path(TORIVA_SOURCE_DIR) / "defaults").wstring();
        folders.measure = [] { return Platform::Os::SystemMetrics(); };
        System::acquireInstance<Setting::SettingService>(folders);
    }
    ~Settings()
    {
        System::releaseInstance<Setting::SettingService>();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

const wchar_t* const labels[12] = {L"名前",   L"解像度",   L"フレームレート", L"サンプリングレート",
                                   L"ラベル", L"JPEG品質", L"PNG透明色",      L"キャッシュサイズ",
                                   L"最大数", L"間隔",     L"ファイル",       L"エイリアス名"};

void BM_DialogLayout12Items(benchmark::State& state)
{
    setHeadless(true);
    Settings settings;
    const Platform::Ui::DialogFont font = Dialog::dialogFont();
    Headless::setDialogScript([](Hwnd d) { endDialog(d, 0); });
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        Dialog::DialogTemplate dialog(L"設定");
        for (const wchar_t* label : labels) dialog.addItemText(label, L"");
        dialog.create(0, 0);
        const auto b = Clock::now();
        int sum = measureDialogText(font, L"!#@/").height;
        for (const wchar_t* label : labels) sum += measureDialogText(font, label).width;
        benchmark::DoNotOptimize(sum);
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    Headless::setDialogScript({});
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.2;
}
BENCHMARK(BM_DialogLayout12Items)->Unit(benchmark::kMicrosecond);

class FontLike final : public Menu::MenuDefineBase {
public:
    FontLike(const std::wstring& name, const std::wstring& label_)
        : MenuDefineBase("Font", name, 0, label_, true), name_(name)
    {
        label = label_;
    }
    const std::wstring& getName() const override { return name_; }

private:
    std::wstring name_;
};

void BM_FontMenu2000Under40Labels(benchmark::State& state)
{
    setHeadless(true);
    Settings settings;
    std::vector<std::unique_ptr<FontLike>> fonts;
    std::vector<Menu::MenuDefineBase*> defines;
    for (int i = 0; i < 2000; ++i) {
        fonts.push_back(std::make_unique<FontLike>(L"Font " + std::to_wstring(i), L"分類" + std::to_wstring(i % 40)));
        defines.push_back(fonts.back().get());
    }
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        {
            Window::PopupMenu menu;
            Menu::insertDefineMenu(
                menu, defines, [](Menu::MenuDefineBase*) { return std::function<void()>([] {}); },
                [](const Menu::MenuDefineBase* d) { return d->getName() == L"Font 1999"; });
        }
        const auto b = Clock::now();
        {
            Window::PopupMenu menu;
            std::vector<std::unique_ptr<Window::BaseMenu>> submenus;
            for (int i = 0; i < 40; ++i)
                submenus.push_back(std::make_unique<Window::BaseMenu>(menu, L"分類" + std::to_wstring(i)));
            for (int i = 0; i < 2000; ++i)
                submenus[static_cast<size_t>(i % 40)]->insertItem(fonts[i]->getDisplayName(), [] {});
        }
        const auto c = Clock::now();
        ours += seconds(a, b);
        reference += seconds(b, c);
    }
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 1.3;
}
BENCHMARK(BM_FontMenu2000Under40Labels)->Unit(benchmark::kMillisecond);

struct SortRow : Dialog::DialogItemListViewBase::Item {
    explicit SortRow(std::wstring t) : text(std::move(t)) {}
    const wchar_t* getText(int) override { return text.c_str(); }
    void loadEditor(int, Dialog::DialogItem&) override {}
    void storeEditor(int, Dialog::DialogItem&) override {}
    std::wstring text;
};

// How long one header click takes to sort 5,000 rows (no reference: the
// time is what the user waits for).
void BM_ListSort5000Rows(benchmark::State& state)
{
    setHeadless(true);
    Settings settings;
    for (auto _ : state) {
        Dialog::DialogTemplate dialog(L"一覧");
        auto* list = dialog.addItem<Dialog::DialogItemListView<SortRow>>(400, false);
        list->columns.push_back({L"名前", 200, nullptr, true});
        for (int i = 0; i < 5000; ++i)
            list->rows.push_back(std::make_unique<SortRow>(L"項目" + std::to_wstring((i * 7919) % 5000)));
        double sorted = 0;
        Headless::setDialogScript([&](Hwnd d) {
            const auto a = Clock::now();
            Headless::clickHeader(list->control, 0);
            sorted = seconds(a, Clock::now());
            endDialog(d, 0);
        });
        dialog.create(0, 0);
        state.SetIterationTime(sorted);
    }
    Headless::setDialogScript({});
}
BENCHMARK(BM_ListSort5000Rows)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1,000 seconds texts typed, each answered by its frames.
void BM_FrameLengthUpdate(benchmark::State& state)
{
    setHeadless(true);
    Settings settings;
    std::vector<std::wstring> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back(std::to_wstring(i) + L".5");
    double ours = 0, reference = 0;
    for (auto _ : state) {
        Dialog::FrameLengthDialog dialog(L"指定時間に移動", 30000, 1001, 0);
        Headless::setDialogScript([&](Hwnd d) {
            const auto a = Clock::now();
            for (const auto& t : texts) Headless::typeText(dialog.secondsItem->control, t);
            ours += seconds(a, Clock::now());
            endDialog(d, 0);
        });
        dialog.create(0, 0);
        Dialog::DialogTemplate plain(L"指定時間に移動");
        auto* secondsItem = plain.addItemNumber(L"秒数指定", 0, 0, 1e9);
        auto* framesItem = plain.addItemInteger(L"フレーム数指定", 0, 0, 2000000000);
        plain.buttonMode = 2;
        Headless::setDialogScript([&](Hwnd d) {
            const auto a = Clock::now();
            for (const auto& t : texts) {
                Headless::typeText(secondsItem->control, t);
                setWindowText(framesItem->control, Dialog::secondsTextToFrames(t, 30000, 1001));
            }
            reference += seconds(a, Clock::now());
            endDialog(d, 0);
        });
        plain.create(0, 0);
    }
    Headless::setDialogScript({});
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = 2.0;
}
BENCHMARK(BM_FrameLengthUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
