// The reader order dialog over a real input service and caches: the typed
// extensions reduced and lower-cased, the reset, the settings entry greyed
// per row, and OK renumbering and dropping every open file in one scope.
#include "dialogs/InputPluginDialog.h"

#include <algorithm>
#include <cwctype>

#include "core/IniFile.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "render/CacheService.h"
#include "tests/edit/ServiceFixture.h"
#include "window/ToolTips.h"

using namespace Platform::Ui;

namespace {

class TestReader : public Plugin::InputPlugin {
public:
    TestReader(std::vector<void*>& owners)
        : InputPlugin(L"テスト入力", std::wstring(L"Test (*.tst;*.TSX;*.*)\0*.tst;*.TSX;*.*\0", 38), L"",
                      ReadsVideo | HasSetting),
          owners_(owners)
    {
    }
    std::shared_ptr<Plugin::InputFile> open(const std::wstring&, int32_t) override { return nullptr; }
    void showSetting(void* owner) override { owners_.push_back(owner); }

private:
    std::vector<void*>& owners_;
};

int lineY(int line)
{
    return 24 + line * 20 + 10;
}

class InputPluginDialogTest : public EditTest::ServiceFixture {
protected:
    InputPluginDialogTest()
    {
        setHeadless(true);
        input = std::make_unique<Plugin::InputService>(main);
        input->registerReader("class Test::TestReader", [this] { return std::make_shared<TestReader>(owners); });
        input->updateExtTypeList();
        caches = std::make_unique<Cache::CacheService>(main, input.get());
        for (const wchar_t* key : {L"a.mp4", L"b.mp4"})
            input->fileHandleCache().getOrOpen(key, [key](Plugin::InputService::FileHandleCache& cache) {
                cache.insert(key, nullptr);
                return nullptr;
            });
    }
    ~InputPluginDialogTest() override
    {
        Headless::setDialogScript({});
        Headless::setPopupMenuAnswer({});
        Window::ToolTips::destroy();
        caches.reset();
        input.reset();
    }
    Plugin::InputPlugin& reader(const std::wstring& name)
    {
        for (const auto& p : input->plugins())
            if (p->name == name) return *p;
        throw std::runtime_error("no reader");
    }
    int lineOf(const std::wstring& name)
    {
        const auto list = input->plugins();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->name == name) return static_cast<int>(i);
        return -1;
    }
    // Every reader's name, priority and override, in the service's order.
    std::vector<std::wstring> state()
    {
        std::vector<std::wstring> out;
        for (const auto& p : input->plugins())
            out.push_back(p->name + L":" + std::to_wstring(p->priority) + L":" + p->ext);
        return out;
    }
    void editRow(Dialog::InputPluginDialog& dialog, int line, const std::wstring& text)
    {
        Headless::listMouse(dialog.list->control, WmLButtonDown, 360, lineY(line));
        Hwnd editor = dialog.list->columns[1].editor->control;
        Headless::typeText(editor, text);
        Headless::pressKey(editor, VkReturn);
    }
    static void answerMenu(const std::wstring& entry, uint32_t* state = nullptr)
    {
        Headless::setPopupMenuAnswer([entry, state](Hmenu menu) -> uint32_t {
            for (int i = 0; i < getMenuItemCount(menu); ++i)
                if (getMenuString(menu, static_cast<uint32_t>(i), MfByPosition) == entry) {
                    if (state) *state = getMenuState(menu, static_cast<uint32_t>(i), MfByPosition);
                    return getMenuItemId(menu, i);
                }
            return 0;
        });
    }

    System::IniFile main;
    std::unique_ptr<Plugin::InputService> input;
    std::unique_ptr<Cache::CacheService> caches;
    std::vector<void*> owners;
};

TEST_F(InputPluginDialogTest, CancelAfterDraggingAndEditingLeavesReadersAndOpenFiles)
{
    const std::vector<std::wstring> before = state();
    const int32_t generation = input->generation();
    Dialog::InputPluginDialog dialog;
    std::wstring shown;
    Headless::setDialogScript([&](Hwnd d) {
        Hwnd list = dialog.list->control;
        Headless::listMouse(list, WmLButtonDown, 60, lineY(0));
        Headless::listMouse(list, WmMouseMove, 60, lineY(2));
        Headless::listMouse(list, WmLButtonUp, 60, lineY(2));
        editRow(dialog, 1, L"xyz");
        shown = dialog.list->getItem(1)->getText(1);
        Headless::closeDialog(d);
    });
    EXPECT_FALSE(dialog.show(*input, *caches, *edit));
    EXPECT_EQ(shown, L"xyz");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(input->generation(), generation);
    EXPECT_EQ(input->fileHandleCache().keys().size(), 2u);
}

TEST_F(InputPluginDialogTest, OkStoresReducedExtensionsRenumbersAndDropsOpenFilesInOneScope)
{
    int changes = 0;
    events.objectChanged.add(this, [&](Event::ObjectRef&) { ++changes; });
    reader(L"テスト入力").priority = 40;
    const int test = lineOf(L"テスト入力");
    ASSERT_GE(test, 1);
    const int32_t generation = input->generation();
    Dialog::InputPluginDialog dialog;
    std::vector<std::wstring> texts;
    Headless::setDialogScript([&](Hwnd d) {
        // Typed, then only separators (back to the reader's own list), then
        // typed once more and reset from the menu.
        editRow(dialog, 0, L"MP4, AVI");
        texts.push_back(dialog.list->getItem(0)->getText(1));
        editRow(dialog, test, L" .*;");
        texts.push_back(dialog.list->getItem(test)->getText(1));
        editRow(dialog, 1, L"Web_M;m-4v");
        texts.push_back(dialog.list->getItem(1)->getText(1));
        answerMenu(L"拡張子を標準に戻す");
        Headless::listMouse(dialog.list->control, WmRButtonUp, 60, lineY(1));
        Headless::clickButton(getDlgItem(d, 6));
    });
    const std::wstring first = input->plugins()[0]->name, second = input->plugins()[1]->name;
    ASSERT_TRUE(dialog.show(*input, *caches, *edit));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"mp4,avi", L"tst,tsx", L"web_mm-4v"}));
    EXPECT_EQ(reader(first).ext, L"mp4,avi");
    EXPECT_EQ(reader(first).getExtensions(), (std::vector<std::wstring>{L"mp4", L"avi"}));
    EXPECT_EQ(reader(second).ext, L"");
    EXPECT_EQ(reader(L"テスト入力").ext, L"");
    // Renumbered in the shown order, the service sorted by it again.
    std::vector<int32_t> priorities;
    for (const auto& p : input->plugins()) priorities.push_back(p->priority);
    for (size_t i = 0; i < priorities.size(); ++i) EXPECT_EQ(priorities[i], static_cast<int32_t>(i));
    EXPECT_EQ(lineOf(L"テスト入力"), test);
    EXPECT_TRUE(input->fileHandleCache().keys().empty());
    EXPECT_GT(input->generation(), generation);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(input->readersOf(L"avi", Plugin::InputService::Video).front()->name, first);
    events.objectChanged.removeOwner(this);
}

TEST_F(InputPluginDialogTest, TheSettingEntryIsGreyedForReadersWithoutOneAndAHeaderClickSetsTheOrder)
{
    const int test = lineOf(L"テスト入力");
    const int other = test == 0 ? 1 : 0;
    ASSERT_EQ(reader(input->plugins()[other]->name).flags & Plugin::InputPlugin::HasSetting, 0);
    Dialog::InputPluginDialog dialog;
    uint32_t greyed = 0, enabled = 0;
    Hwnd listControl = 0;
    Headless::setDialogScript([&](Hwnd d) {
        listControl = dialog.list->control;
        answerMenu(L"プラグインの設定", &greyed);
        Headless::listMouse(listControl, WmRButtonUp, 60, lineY(other));
        answerMenu(L"プラグインの設定", &enabled);
        Headless::listMouse(listControl, WmRButtonUp, 60, lineY(test));
        // Off the rows: nothing to open.
        Headless::listMouse(listControl, WmRButtonUp, 60, lineY(30));
        Headless::clickHeader(listControl, 0);
        Headless::clickButton(getDlgItem(d, 6));
    });
    ASSERT_TRUE(dialog.show(*input, *caches, *edit));
    EXPECT_TRUE(greyed & MfGrayed);
    EXPECT_FALSE(enabled & MfGrayed);
    EXPECT_EQ(owners, std::vector<void*>{reinterpret_cast<void*>(listControl)});
    std::vector<std::wstring> names;
    for (const auto& p : input->plugins()) names.push_back(p->name);
    std::vector<std::wstring> sorted = names;
    // Natural order ignores case.
    std::sort(sorted.begin(), sorted.end(), [](std::wstring a, std::wstring b) {
        for (auto* t : {&a, &b})
            for (wchar_t& c : *t) c = static_cast<wchar_t>(std::towlower(c));
        return a < b;
    });
    EXPECT_EQ(names, sorted);
}

}  // namespace
