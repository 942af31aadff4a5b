// The object setting panel in the real main window under an X server,
// driven by XTest and looked at on the screen: a filter dragged among its
// neighbours, the selected block's colours, a file dropped from a drag
// source of the test, and the gauge of a sectioned object.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "effect/EffectItemFile.h"
#include "effect/EffectItemText.h"
#include "effect/ItemControlTable.h"
#include "panels/settings/EffectItemTextControl.h"
#include "tests/panels/settings/PanelFixture.h"
#include "tests/panels/settings/X11DragSource.h"
#include "window/ToolTips.h"

using namespace PanelTest;
using Platform::Ui::ScreenPoint;

namespace {

class PanelX11 : public PanelFixtureOf<DockTest::X11DockFixture> {
protected:
    void SetUp() override
    {
        X11DockFixture::SetUp();
        if (IsSkipped()) return;
        openPanel(420, 262);
        ASSERT_TRUE(pumpUntil([&] { return Platform::Ui::isWindowVisible(hwnd()); }));
        pump(150);
    }
    void beforeTearDown() override { FakeInput::button(1, false); }
    // Shows everything and waits until the screen has it.
    void show()
    {
        panel->paint();
        pump(100);
    }
};

TEST_F(PanelX11, DraggingAFilterAmongItsNeighboursSwapsThemAndShowsTheSelection)
{
    auto a = std::make_shared<CheckFilter>(L"フィルタA"), b = std::make_shared<CheckFilter>(L"フィルタB");
    auto o = mediaObject(0, a, b);
    focus(o);
    show();
    const size_t before = scene().undoHistory.steps.size();
    Component::EffectSetting* blockA = panel->blocks[1].get();
    const int x = blockA->controlRect.x + 150, y = blockA->header->controlRect.y + 6;
    moveToClient(x, y);
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return blockA->selected; }));
    pump(100);
    // The two-pixel frame and the selection fill, on the screen.
    const Window::MouseRect r = blockA->controlRect;
    EXPECT_TRUE(pumpUntil([&] { return screenAt(r.x, r.y + r.height / 2) == 0x6A8CB8u; }));
    EXPECT_EQ(screenAt(r.x + 1, r.y + r.height / 2), 0x6A8CB8u);
    EXPECT_EQ(screenAt(r.x + r.width - 1, r.y + r.height / 2), 0x6A8CB8u);
    EXPECT_EQ(screenAt(r.x + r.width / 2, r.y + r.height - 2), 0x6A8CB8u);
    EXPECT_EQ(screenAt(r.x + 3, r.y + r.height / 2), 0x3C4A5Cu);
    shot("setting-panel-selected.png");

    // Down past B and back up, twice, in one press.
    const int step = blockA->controlRect.height;
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 6; ++i) moveToClient(x, y + step * i / 6 + 8);
        ASSERT_TRUE(pumpUntil([&] { return o->effects[3] == a; })) << round;
        EXPECT_EQ(panel->blocks[2].get(), blockA);
        for (int i = 6; i >= 0; --i) moveToClient(x, y + step * i / 6 - 8);
        ASSERT_TRUE(pumpUntil([&] { return o->effects[2] == a; })) << round;
    }
    for (int i = 1; i <= 6; ++i) moveToClient(x, y + step * i / 6 + 8);
    ASSERT_TRUE(pumpUntil([&] { return o->effects[3] == a; }));
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return !blockA->selected; }));
    EXPECT_EQ(o->effects[2], b);
    EXPECT_EQ(scene().undoHistory.steps.size(), before + 1);
    // The selection's colours are gone from the screen.
    const Window::MouseRect moved = blockA->controlRect;
    EXPECT_TRUE(pumpUntil([&] { return screenAt(moved.x, moved.y + moved.height / 2) == 0x2A2A2Au; }));

    // The source block moves nothing and shows the refusal.
    Component::EffectSetting* source = panel->blocks[0].get();
    moveToClient(source->controlRect.x + 150, source->header->controlRect.y + 6);
    FakeInput::button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return mouse->getPressed() == source; }));
    EXPECT_EQ(mouse->cursor.wanted, &Window::WindowMouseService::no);
    moveToClient(source->controlRect.x + 150, source->header->controlRect.y + 120);
    FakeInput::button(1, false);
    pump(50);
    EXPECT_EQ(o->effects[0], panel->blocks[0]->effect);
    EXPECT_FALSE(source->selected);
}

TEST_F(PanelX11, TheGaugeShowsTheCurrentSectionTrianglesAndCursorAtTheirPlaces)
{
    scene().videoRate = 30;
    scene().videoScale = 1;
    auto o = object(0, 0, 299, {std::make_shared<CheckFilter>()});
    o->midPoints = {100, 200};
    {
        // The scene learns its last frame.
        Edit::UpdateSection scope(*edit);
        scope.updateLayers = true;
    }
    focus(o);
    edit->setCursorFrame(150);
    show();
    ASSERT_EQ(panel->sectionViewMode, 2);
    ASSERT_EQ(panel->currentSection, 1);
    Control::SettingHeaderGaugeControl& g = panel->header->gauge;
    g.updateGeometry();
    const int ox = g.controlRect.x + g.leftMargin, oy = g.controlRect.y + g.topMargin;
    const int x100 = g.frameToX(100), x200 = g.frameToX(200), x150 = g.frameToX(150);
    const int band = (g.tickHeight + g.bandBottom) / 2;
    // The current section highlighted between its key points, the others not.
    EXPECT_TRUE(pumpUntil([&] { return screenAt(ox + (x100 + x150) / 2, oy + band) == 0x6E94C8u; }));
    EXPECT_EQ(screenAt(ox + (x150 + x200) / 2, oy + band), 0x6E94C8u);
    EXPECT_NE(screenAt(ox + x100 / 2, oy + band), 0x6E94C8u);
    EXPECT_NE(screenAt(ox + (x200 + g.trackWidth) / 2, oy + band), 0x6E94C8u);
    // The cursor line.
    EXPECT_EQ(screenAt(ox + x150, oy + band), 0xE04040u);
    // Both key points of the section carry a triangle: darker than the tick
    // strip's background beside them (right of the key point's own dot).
    auto darker = [&](int x) {
        const uint32_t p = screenAt(ox + x + 4, oy + 1), q = screenAt(ox + x + g.tickHeight + 4, oy + 1);
        return (p & 0xFF) < (q & 0xFF);
    };
    EXPECT_TRUE(darker(x100));
    EXPECT_TRUE(darker(x200));
    EXPECT_FALSE(darker((x100 + x200) / 2));
    shot("setting-panel-gauge.png");
}

// A file item whose editor takes the dropped path.
class FileFilter : public TestEffect {
public:
    FileFilter() : TestEffect(L"画像", kindFilter), file(*this, L"ファイル", L"", nullptr) {}
    bool isDropFileSupported(const std::wstring& path) override { return path.ends_with(L".png"); }
    Effect::EffectItemFile file;
};

class FileEditor : public Component::EffectItemControl<Effect::EffectItemFile> {
public:
    using EffectItemControl::EffectItemControl;
    void updateFile(const std::wstring& path) override { item->setFilePath(path); }
};

TEST_F(PanelX11, AFileDroppedOnABlockGoesToItsFileEditor)
{
    installEditor<Effect::EffectItemFile, FileEditor>();
    auto filter = std::make_shared<FileFilter>();
    auto o = mediaObject(0, std::make_shared<CheckFilter>(), filter);
    focus(o);
    show();
    const Window::MouseRect refusing = panel->blocks[1]->controlRect, taking = panel->blocks[2]->controlRect;
    {
        DragSource source(900, 780, "file:///tmp/%E7%94%BB%E5%83%8F.png");
        ASSERT_TRUE(pumpUntil([&] {
            int sx = 0, sy = 0;
            GdkWindow* w = gtk_widget_get_window(source.window);
            if (w) gdk_window_get_origin(w, &sx, &sy);
            return gtk_widget_get_mapped(source.window) && sx == 900 && sy == 780;
        }));
        moveTo(950, 830);
        FakeInput::button(1, true);
        pump(30);
        const ScreenPoint over = screen(refusing.x + 100, refusing.y + 30);
        const ScreenPoint target = screen(taking.x + 100, taking.y + taking.height - 5);
        for (int i = 1; i <= 12; ++i) moveTo(950 + (over.x - 950) * i / 12, 830 + (over.y - 830) * i / 12);
        pump(200);
        for (int i = 1; i <= 8; ++i) moveTo(over.x + (target.x - over.x) * i / 8, over.y + (target.y - over.y) * i / 8);
        ASSERT_TRUE(pumpUntil([&] { return Window::ToolTips::text() == L"ファイルを設定"; }, 5000));
        FakeInput::button(1, false);
        ASSERT_TRUE(pumpUntil([&] { return source.ended; }, 5000));
        pump(100);
    }
    EXPECT_EQ(*filter->file.getFilePath(), L"/tmp/\u753b\u50cf.png");
    Effect::setItemControlConstructor(typeid(Effect::EffectItemFile), nullptr);
}

TEST_F(PanelX11, APanelOfSeveralBlocksLooksFinished)
{
    auto o = mediaObject(0, std::make_shared<CheckFilter>(L"フィルタA"), std::make_shared<ButtonFilter>());
    o->effects[0]->lock = true;
    focus(o);
    show();
    shot("setting-panel.png");
    EXPECT_EQ(screenAt(panel->blocks[1]->controlRect.x + 1, panel->blocks[1]->controlRect.y), 0x202020u);
}

}  // namespace

namespace {

class TextFilter : public TestEffect {
public:
    TextFilter() : TestEffect(L"テキスト", kindFilter), text(*this, L"テキスト", L"") {}
    Effect::EffectItemText text;
};

TEST_F(PanelX11, TheTextBoxShowsItsCaretSelectionAndScrollBar)
{
    auto f = std::make_shared<TextFilter>();
    f->text.text = L"一行目\n二行目\n三行目\n四行目\n五行目\n六行目";
    auto o = mediaObject(0, f);
    focus(o);
    show();
    auto& e = dynamic_cast<Component::EffectItemTextControl&>(*panel->blocks.at(1)->editors.at(0));
    const Window::MouseRect r = e.box.controlRect;
    moveToClient(r.x + 30, r.y + 8);
    FakeInput::button(1, true);
    pump(30);
    moveToClient(r.x + 60, r.y + 8);
    FakeInput::button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return e.box.hasSelection(); }));
    EXPECT_TRUE(e.scrollBar.visible);
    // Six lines in four rows: the bar has somewhere to go.
    EXPECT_GT(e.box.textHeight, e.box.innerHeight());
    pump(100);
    shot("setting-panel-text.png");
    e.box.setFocus(false);
    o->effects.clear();
    focus(nullptr);
}

}  // namespace
