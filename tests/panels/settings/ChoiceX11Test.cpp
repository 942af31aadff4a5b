// Choices through the real window with XTest: the select editor's list
// opens under its row and a click applies the entry; a right click on a
// block opens its menu, whose copy fills the clipboard.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "effect/EffectItemComboFile.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectService.h"
#include "effect/MovementBase.h"
#include "panels/settings/EffectItemComboFileControl.h"
#include "panels/settings/EffectItemFileControl.h"
#include "panels/settings/EffectItemNumberControl.h"
#include "panels/settings/EffectItemSelectControl.h"
#include "tests/panels/settings/PanelFixture.h"
#include "window/ListBox.h"

using namespace PanelTest;
using Platform::Ui::ScreenPoint;

namespace {

std::shared_ptr<const Effect::EffectItemSelect::SharedList> modes()
{
    auto list = std::make_shared<Effect::EffectItemSelect::SharedList>();
    for (const auto& [key, name] : {std::pair{0, L"通常"}, {1, L"加算"}, {2, L"減算"}, {3, L"乗算"}})
        list->addEntry(key, name);
    return list;
}

class ModeFilter : public TestEffect {
public:
    ModeFilter() : TestEffect(L"合成", kindFilter), mode(*this, L"合成モード", 0, modes()) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<ModeFilter>(); }
    Effect::EffectItemSelect mode;
};

// One row of each editor that shows a file, a figure, a scene or an icon.
class RowsFilter : public TestEffect {
public:
    RowsFilter()
        : TestEffect(L"行", kindFilter),
          amount(*this, L"量", 0, -100, 100, 0.01),
          file(*this, L"ファイル", L"/home/u/clip.mp4", nullptr),
          shape(*this, L"形状", Effect::EffectItem::typeFigureSelect, modes(), nullptr, 1, L""),
          scene(*this, L"シーン", 0, 0, 100)
    {
    }
    Effect::EffectItemNumber amount;
    Effect::EffectItemFile file;
    Effect::EffectItemComboFile shape;
    Effect::EffectItemScene scene;
};

class ChoiceX11 : public PanelFixtureOf<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        openPanel(420, 300);
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        pump(150);
    }
    void TearDown() override
    {
        FakeInput::button(1, false);
        FakeInput::button(3, false);
        Window::ListBox::hide();
        if (panel) {
            focus(nullptr);
            panel->effectClipboard.clear();
        }
        for (auto& o : objects) o->effects.clear();
        objects.clear();
        PanelFixtureOf::TearDown();
    }
    ScreenPoint screen(int x, int y) { return Platform::Ui::clientToScreen(hwnd(), {x, y}); }
    void clickScreen(ScreenPoint p, int button = 1)
    {
        moveTo(p.x, p.y);
        pump(30);
        FakeInput::button(button, true);
        pump(30);
        FakeInput::button(button, false);
        pump(80);
    }

    std::vector<std::shared_ptr<Edit::Object>> objects;
};

TEST_F(ChoiceX11, TheListOpensUnderItsRowAndAClickAppliesTheEntry)
{
    auto f = std::make_shared<ModeFilter>();
    objects.push_back(mediaObject(0, f));
    focus(objects[0]);
    panel->paint();
    pump(100);
    auto& e = dynamic_cast<Component::EffectItemSelectControl&>(*panel->blocks.at(1)->editors.at(0));
    const Window::MouseRect b = e.button.controlRect;
    const ScreenPoint under = screen(b.x, b.y + b.height);
    const size_t before = scene().undoHistory.steps.size();
    clickScreen(screen(b.x + b.width / 2, b.y + b.height / 2));
    ASSERT_TRUE(pumpUntil([] { return Window::ListBox::isOpen(); }));
    pump(100);
    const auto list = Window::ListBox::placement();
    EXPECT_EQ(list.x, under.x);
    EXPECT_EQ(list.y, under.y);
    EXPECT_EQ(list.width, b.width);
    EXPECT_EQ(Window::ListBox::count(), 4);
    std::system((std::string("import -window root ") + g_get_tmp_dir() + "/select-list.png >/dev/null 2>&1").c_str());
    // The third entry, "減算".
    const int row = Window::ListBox::itemHeight();
    clickScreen({list.x + 12, list.y + 2 + row * 2 + row / 2});
    ASSERT_TRUE(pumpUntil([] { return !Window::ListBox::isOpen(); }));
    EXPECT_EQ(f->mode.value, 2);
    EXPECT_EQ(scene().undoHistory.steps.size(), before + 1);
    EXPECT_EQ(dynamic_cast<Component::EffectItemSelectControl&>(*panel->blocks.at(1)->editors.at(0)).button.label,
              L"減算");
}

TEST_F(ChoiceX11, ARightClickOnABlockOpensItsMenu)
{
    auto f = std::make_shared<ModeFilter>();
    objects.push_back(mediaObject(0, f));
    focus(objects[0]);
    panel->paint();
    pump(100);
    const Window::MouseRect r = panel->blocks.at(1)->header->controlRect;
    MenuAnswer menu(L"以降をコピー");
    clickScreen(screen(r.x + 30, r.y + r.height / 2), 3);
    ASSERT_TRUE(pumpUntil([&] { return menu.shown > 0; }));
    EXPECT_TRUE(menu.enabled(L"フィルタ効果を削除"));
    ASSERT_EQ(panel->effectClipboard.size(), 1u);
    EXPECT_EQ(panel->effectClipboard[0], f);
}

TEST_F(ChoiceX11, TheFileFigureSceneAndIconRowsOnTheScreen)
{
    auto& registry = System::acquireInstance<Effect::EffectService>();
    Effect::MovementBase repeat(L"反復", -1, -1, -1, 0, false, true, false, {2.0});
    auto f = std::make_shared<RowsFilter>();
    f->amount.setMovement(repeat);
    f->amount.movementParams = {2.0};
    objects.push_back(mediaObject(0, f));
    focus(objects[0]);
    panel->resize();
    panel->paint();
    pump(150);
    auto& editors = panel->blocks.at(1)->editors;
    ASSERT_EQ(editors.size(), 4u);
    auto& number = dynamic_cast<Component::EffectItemNumberControl&>(*editors[0]);
    auto& file = dynamic_cast<Component::EffectItemFileControl&>(*editors[1]);
    EXPECT_EQ(file.fileText.text, L"clip.mp4");
    EXPECT_EQ(dynamic_cast<Component::EffectItemComboFileControl&>(*editors[2]).button.label, L"加算");
    // The icon's strokes stand out of the button body at the button's right end.
    const Window::MouseRect a = number.movementButton.iconControl.area;
    ASSERT_TRUE(number.movementButton.iconControl.visible);
    const ScreenPoint body = screen(a.x - 6, a.y + 3);
    const uint32_t plain = screenPixel(body.x, body.y);
    int inked = 0;
    for (int y = a.y + 3; y < a.y + a.height - 3; ++y)
        for (int x = a.x + 3; x < a.x + a.width - 3; ++x) {
            const ScreenPoint p = screen(x, y);
            if (screenPixel(p.x, p.y) != plain) ++inked;
        }
    EXPECT_GT(inked, 10);
    // Resting on the file name shows the clear mark.
    const Window::MouseRect t = file.fileText.controlRect;
    const ScreenPoint over = screen(t.x + 10, t.y + t.height / 2);
    moveTo(over.x, over.y);
    ASSERT_TRUE(pumpUntil([&] { return file.fileText.clearShown; }));
    pump(100);
    std::system((std::string("import -window root ") + g_get_tmp_dir() + "/editor-rows.png >/dev/null 2>&1").c_str());
    focus(nullptr);
    for (auto& o : objects) o->effects.clear();
    objects.clear();
    System::releaseInstance<Effect::EffectService>();
    (void)registry;
}

}  // namespace
