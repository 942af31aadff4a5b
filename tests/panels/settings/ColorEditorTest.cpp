#include <gtest/gtest.h>

#include "core/File.h"
#include "core/FileName.h"
#include "edit/UndoService.h"
#include "effect/Palette.h"
#include "effect/PaletteManager.h"
#include "media/Color.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "tests/panels/settings/ColorPanelFixture.h"
#include "window/ToolTips.h"

namespace {

using PanelTest::ColorFilter;
using namespace Platform::Ui;

class ColorEditor : public PanelTest::ColorPanelFixture {
protected:
    void SetUp() override { openColorPanel(); }
    void TearDown() override
    {
        Headless::setPopupMenuAnswer({});
        Headless::setDialogScript({});
        Headless::setMessageBoxAnswer({});
        PanelTest::ColorPanelFixture::TearDown();
    }
    // A typing gesture in the hex entry ending with the text.
    static void type(Component::EffectItemColorControl& e, const std::wstring& text)
    {
        e.hex.openEdit();
        e.hex.edit.text = text;
        e.hex.edit.onChange(e.hex.edit);
        e.hex.closeEdit();
    }
    uint32_t swatchAt(Component::EffectItemColorControl& e, int x, int y)
    {
        panel->paint();
        return at(e.swatch.controlRect.x + x, e.swatch.controlRect.y + y);
    }
    static std::array<uint8_t, 3> rgb(const Effect::EffectItemColor& c) { return {c.red, c.green, c.blue}; }
};

TEST_F(ColorEditor, ClearingUnsetsAnOptionalColourOnlyAndBadDigitsChangeNothing)
{
    auto f = addFilter(0);
    focus(objects[0]);
    auto& plain = editor(1, 0);
    auto& optional = editor(1, 1);
    EXPECT_EQ(optional.hex.placeholder, L"未指定");
    type(optional, L"102030");
    EXPECT_FALSE(f->edge.unset);
    EXPECT_EQ(rgb(f->edge), (std::array<uint8_t, 3>{0x10, 0x20, 0x30}));
    type(optional, L"");
    EXPECT_TRUE(f->edge.unset);
    EXPECT_EQ(optional.hex.value, L"");
    EXPECT_EQ(optional.channels.text, L"");
    // Frame only: the frame grey, and inside the row behind it.
    EXPECT_EQ(swatchAt(optional, 0, 0), 0xA8A8A8u);
    EXPECT_NE(swatchAt(optional, optional.swatch.controlRect.width / 2, optional.swatch.controlRect.height / 2),
              0x102030u);

    const size_t before = steps();
    type(plain, L"");
    EXPECT_EQ(rgb(f->color), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_NO_THROW(type(plain, L"gg0000"));
    EXPECT_EQ(rgb(f->color), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(plain.hex.value, L"ff0000");
    EXPECT_EQ(steps(), before);
}

TEST_F(ColorEditor, ATypedColourReachesBothSelectedObjectsInOneStep)
{
    auto a = addFilter(0), b = addFilter(1);
    focus(objects[0]);
    for (auto& o : objects) scene().addSelection(o);
    const size_t before = steps();
    auto& e = editor(1, 0);
    e.hex.openEdit();
    for (const wchar_t* partial : {L"f", L"ff8", L"ff80", L"ff800", L"ff8000"}) {
        e.hex.edit.text = partial;
        e.hex.edit.onChange(e.hex.edit);
    }
    e.hex.closeEdit();
    EXPECT_EQ(rgb(a->color), (std::array<uint8_t, 3>{0xff, 0x80, 0x00}));
    EXPECT_EQ(rgb(b->color), (std::array<uint8_t, 3>{0xff, 0x80, 0x00}));
    EXPECT_EQ(e.channels.text, L"255,128,0");
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_EQ(rgb(a->color), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(b->color), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST_F(ColorEditor, APickOnASetOptionalColourLeavesAStepEvenWhenEndedInside)
{
    auto f = addFilter(0);
    focus(objects[0]);
    auto& e = editor(1, 1);
    type(e, L"336699");
    const size_t before = steps();
    e.beginPick();
    EXPECT_TRUE(f->edge.unset);
    EXPECT_EQ(e.channels.text, L"マウスクリックで色を取得");
    e.endColorPick(nullptr);
    EXPECT_FALSE(e.picking);
    EXPECT_EQ(steps(), before + 1);
    undo->undo();
    drain();
    EXPECT_FALSE(f->edge.unset);
    EXPECT_EQ(rgb(f->edge), (std::array<uint8_t, 3>{0x33, 0x66, 0x99}));

    // A picked pixel is one more step (the undo rebuilt the rows).
    auto& again = editor(1, 1);
    again.beginPick();
    const uint8_t picked[3] = {0, 128, 255};
    again.endColorPick(picked);
    EXPECT_EQ(rgb(f->edge), (std::array<uint8_t, 3>{0, 128, 255}));
    EXPECT_FALSE(f->edge.unset);
}

TEST_F(ColorEditor, TheSwatchFrameContrastsWithTheColour)
{
    addFilter(0);
    focus(objects[0]);
    auto& e = editor(1, 0);
    type(e, L"ffffff");
    EXPECT_EQ(swatchAt(e, 0, 0), 0x575757u);  // 0.34
    EXPECT_EQ(swatchAt(e, 3, 3), 0xFFFFFFu);
    type(e, L"000000");
    EXPECT_EQ(swatchAt(e, 0, 0), 0xA8A8A8u);  // 0.66
    EXPECT_FLOAT_EQ(Component::EffectItemColorControl::frameGrey(255, 255, 255), 0.34f);
}

TEST_F(ColorEditor, APresetFromTheNameButtonIsOneStep)
{
    auto f = addFilter(0);
    focus(objects[0]);
    auto& e = editor(1, 0);
    // The default palette names "yellow".
    Headless::setPopupMenuAnswer([](Hmenu menu) -> uint32_t {
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            if (getMenuString(menu, i, MfByPosition) == L"yellow") return getMenuItemId(menu, i);
        return 0;
    });
    const size_t before = steps();
    e.showPresetMenu();
    drain();
    EXPECT_EQ(rgb(f->color), (std::array<uint8_t, 3>{255, 255, 0}));
    EXPECT_EQ(steps(), before + 1);
}

// ---- palettes

class ColorPalette : public ColorEditor {
protected:
    Component::EffectColorPaletteControl& grid() { return *colour->palette; }
    Effect::PaletteManager& registry() { return *Component::EffectColorPaletteControl::manager(); }
    std::shared_ptr<Effect::Palette> named(const std::wstring& name)
    {
        for (auto* d : registry().getPaletteList())
            if (d->palette->name == name) return d->palette;
        return nullptr;
    }
    static std::string fileOf(const std::wstring& name)
    {
        std::string bytes;
        System::File::readBytes(System::FileName::expanded(L"%Default%\\" + name + L".palette"), bytes);
        return bytes;
    }
    int questions = 0;
    void answerQuestions(std::vector<int> answers)
    {
        Headless::setMessageBoxAnswer([this, answers](const std::wstring&, const std::wstring&, uint32_t) {
            const int a = answers[std::min<size_t>(questions, answers.size() - 1)];
            ++questions;
            return a;
        });
    }
};

TEST_F(ColorPalette, WithoutFilesTheBuiltInPaletteIsShown)
{
    ASSERT_NE(grid().palette, nullptr);
    EXPECT_EQ(grid().palette->name, L"default");
    EXPECT_EQ(colour->selectPalette, L"default");
    const auto& c = grid().palette->colors;
    EXPECT_EQ(c[0].name, L"white");
    EXPECT_EQ(c[8].name, L"red");
    const auto bytes = [&c](int n) {
        const Media::RGB8 b = Media::RGB8::fromFloat(c[n].color[0], c[n].color[1], c[n].color[2]);
        return std::array<int, 3>{b.r, b.g, b.b};
    };
    EXPECT_EQ(bytes(0), (std::array{255, 255, 255}));
    EXPECT_EQ(bytes(8), (std::array{255, 0, 0}));
    EXPECT_EQ(bytes(15), (std::array{0x20, 0, 0}));
    // A setting that names no palette is corrected to the one shown.
    grid().setPalette(L"消えた");
    EXPECT_EQ(colour->selectPalette, L"default");
}

TEST_F(ColorPalette, PasteBeforeCopyIsOpaqueBlackAndATinyGridStillTakesItsMenus)
{
    grid().pasteEntry(3);
    EXPECT_EQ(grid().palette->colors[3].color, (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_NE(fileOf(L"default").find("3=000000\r\n"), std::string::npos);

    colour->setVisible(true);
    layout();
    grid().setPlacement(grid().placement.x, grid().placement.y, 15, 15);
    colour->controls.updateLayout();
    colour->paint();
    const auto& r = grid().controlRect;
    // Only the background: no white in the first cell.
    EXPECT_NE(at(r.x + 1, r.y + 1), 0xFFFFFFu);
    EXPECT_EQ(at(r.x + 1, r.y + 1), at(r.x + 8, r.y + 8));
    EXPECT_EQ(grid().entryAt(14, 14), 63);
    grid().mouseMove(1, 1);
    Headless::setPopupMenuAnswer([](Hmenu menu) -> uint32_t {
        for (int i = 0; i < getMenuItemCount(menu); ++i)
            if (getMenuString(menu, i, MfByPosition) == L"コピー") return getMenuItemId(menu, i);
        return 0;
    });
    grid().showContextMenu();
    drain();
    EXPECT_EQ(colour->clipboard.red, 1.0f);
    EXPECT_EQ(colour->clipboard.green, 1.0f);
    EXPECT_EQ(grid().hoverIndex, -1);

    // The tip of a named entry.
    grid().mouseMove(1, 3);
    ASSERT_EQ(grid().hoverIndex, 8);
    grid().showTip();
    EXPECT_EQ(Window::ToolTips::text(), L"プリセット名 : red\nパレット : default\nR : 255\nG : 0\nB : 0");
    Window::ToolTips::dismiss();

    // Without a size the grid has no entry under the pointer (it divides by its size).
    grid().setPlacement(grid().placement.x, grid().placement.y, 0, 0);
    colour->controls.updateLayout();
    grid().controlRect.width = grid().controlRect.height = 0;
    grid().mouseLeave();
    grid().mouseMove(3, 3);
    EXPECT_EQ(grid().hoverIndex, -1);
    EXPECT_EQ(grid().entryAt(0, 0), -1);
}

TEST_F(ColorPalette, ANewPaletteOverAnExistingNameAsksFirstAndDropsThePresetNames)
{
    answerQuestions({IdOk});
    ASSERT_TRUE(grid().createPaletteNamed(L"mine"));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(colour->selectPalette, L"mine");
    ASSERT_NE(named(L"mine"), nullptr);
    EXPECT_EQ(named(L"mine")->colors[0].name, L"");
    EXPECT_EQ(named(L"mine")->colors[0].color, named(L"default")->colors[0].color);
    EXPECT_EQ(named(L"default")->colors[0].name, L"white");

    grid().pasteEntry(0);
    answerQuestions({IdCancel});
    EXPECT_FALSE(grid().createPaletteNamed(L"mine"));
    EXPECT_EQ(questions, 1);
    EXPECT_NE(fileOf(L"mine").find("0=000000\r\n"), std::string::npos);
}

TEST_F(ColorPalette, TakingANameAnotherPaletteCarriesMovesItAfterTheQuestion)
{
    ASSERT_TRUE(grid().createPaletteNamed(L"mine"));
    std::vector<std::wstring> shown;
    Headless::setDialogScript([&shown](Hwnd d) {
        Hwnd nameBox = 0;
        for (Hwnd h : getDialogControls(d))
            if (getControlClass(h) == L"Edit") {
                nameBox = h;
                break;
            }
        shown.push_back(getWindowText(nameBox));
        if (shown.size() == 1) Headless::typeText(nameBox, L"white");
        Headless::clickButton(getDlgItem(d, 6));
    });
    answerQuestions({IdCancel, IdOk});
    grid().editPresetName(5);
    // Cancel opened the dialog again with what was typed.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"", L"white"}));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(named(L"mine")->colors[5].name, L"white");
    EXPECT_EQ(named(L"default")->colors[0].name, L"");
    EXPECT_NE(fileOf(L"mine").find("5=606060|white"), std::string::npos);
    ASSERT_NE(registry().findPresetColor(L"white"), nullptr);
}

}  // namespace
