// The text panel over the real edit and undo services: the target it takes
// from the focus, one undo step a change and its own undo keys, dropped text
// files, the tag aids and the word list.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/FileName.h"
#include "media/FontManager.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "tests/panels/settings/ItemPanelFixture.h"

using namespace PanelTest;
using Component::EffectTextSettingControl;
namespace Headless = Platform::Ui::Headless;

namespace {

class TextSetting : public ItemPanelFixture {
protected:
    void SetUp() override
    {
        openPanels(shownTextPanel);
        Headless::setMessageBoxAnswer([this](const std::wstring& text, const std::wstring&, uint32_t) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        Headless::setMessageBoxAnswer({});
        for (const auto& f : files) std::filesystem::remove(f);
        ItemPanelFixture::TearDown();
    }
    EffectTextSettingControl& box() { return textPanel->editor; }
    void key(uint32_t keyval, uint32_t modifiers = 0)
    {
        Headless::key(hwnd(), keyval, true, modifiers);
        Headless::key(hwnd(), keyval, false, modifiers);
        drain();
    }
    // A text object focused, its box clicked (the caret at the end).
    std::shared_ptr<TextSource> focusText(const wchar_t* text)
    {
        auto source = addText(static_cast<int32_t>(objects.size()), text);
        focus(objects.back());
        clickOn(box());
        box().cursor = box().anchor = box().textLength;
        return source;
    }
    void select(int start, int end)
    {
        box().selectionStart = box().anchor = start;
        box().selectionEnd = box().cursor = end;
    }
    std::wstring selected() const
    {
        auto& b = const_cast<TextSetting*>(this)->box();
        return b.text.substr(b.selectionStart, b.selectionEnd - b.selectionStart);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    bool dropFile(const std::string& path)
    {
        const std::vector<std::wstring> list{System::String::utf8ToWide(path)};
        const int x = box().controlRect.x + 20, y = box().controlRect.y + 10;
        Headless::dragMotion(hwnd(), &list, x, y);
        drain();
        const bool taken = Headless::dragDrop(hwnd(), x, y);
        drain();
        return taken;
    }
    std::vector<std::wstring> boxes;
    std::vector<std::string> files;
};

TEST_F(TextSetting, ThePanelHoldsOnlyTheTextSourcesText)
{
    // A text item in a source that is not the text source: no target.
    auto other = std::make_shared<TextSource>(L"図形", L"図形の文字");
    add(0, {other});
    focus(objects[0]);
    EXPECT_FALSE(box().hasTarget());
    EXPECT_FALSE(box().enabled);
    EXPECT_EQ(box().text, L"");
    auto source = addText(1, L"こんにちは");
    focus(objects[1]);
    EXPECT_TRUE(box().enabled);
    EXPECT_EQ(box().text, L"こんにちは");
    EXPECT_EQ(textPanel->title.titleText.textBrush, Control::brushText);
    // The focus event after a deletion carries no object.
    objects[1]->layer = -1;
    focus(nullptr);
    EXPECT_FALSE(box().enabled);
    EXPECT_EQ(box().text, L"");
    EXPECT_EQ(textPanel->title.titleText.textBrush, Control::brushTextDisable);
    (void)source;
}

TEST_F(TextSetting, EachChangeIsOneStepAndTheBoxUndoesOnlyItsOwnText)
{
    auto source = focusText(L"ab");
    const size_t before = steps();
    key(GDK_KEY_c);
    EXPECT_EQ(source->body.text, L"abc");
    EXPECT_EQ(steps(), before + 1);
    key(GDK_KEY_z, Platform::Ui::KeyControl);
    EXPECT_EQ(source->body.text, L"ab");
    EXPECT_EQ(box().text, L"ab");
    key(GDK_KEY_Z, Platform::Ui::KeyControl | Platform::Ui::KeyShift);
    EXPECT_EQ(source->body.text, L"abc");
    EXPECT_EQ(box().text, L"abc");
    // A step that changed another item is left alone by the box.
    {
        Edit::UpdateSection scope(*edit);
        scope.openUndoStep();
        undo->pushEffectUpdate(objects.back()->effects[0]);
        source->size.setValue(50, 0);
    }
    key(GDK_KEY_z, Platform::Ui::KeyControl);
    EXPECT_EQ(source->size.valueAt(0), 50);
    EXPECT_EQ(source->body.text, L"abc");
    // Variation selectors never arrive.
    box().cursor = box().anchor = box().textLength;
    Headless::imeCommit(hwnd(), L"\u2764\uFE0F");
    drain();
    EXPECT_EQ(source->body.text, L"abc\u2764");
}

TEST_F(TextSetting, TheOptionShowsTheHiddenPanelForATextObject)
{
    textPanel->setVisible(false);
    service->updateWindowLayout();
    addText(0, L"表示");
    focus(objects[0]);
    EXPECT_TRUE(textPanel->isHidden());  // the option is off
    focus(nullptr);
    textPanel->showWindowFocusTextObject = 1;
    focus(objects[0]);
    EXPECT_FALSE(textPanel->isHidden());
    EXPECT_EQ(box().text, L"表示");
}

TEST_F(TextSetting, TheOptionMenuTogglesTheFocusOption)
{
    // The item inside "オプション", chosen from the panel's context menu.
    auto choose = [](Platform::Ui::Hmenu menu) -> uint32_t {
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu); ++i) {
            const Platform::Ui::Hmenu sub = Platform::Ui::getSubMenu(menu, i);
            if (sub && Platform::Ui::getMenuString(menu, static_cast<uint32_t>(i), 0x400) == L"オプション")
                return Platform::Ui::getMenuItemId(sub, 0);
        }
        return 0;
    };
    std::wstring text;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu menu) {
        const uint32_t id = choose(menu);
        for (int i = 0; i < Platform::Ui::getMenuItemCount(menu); ++i)
            if (const Platform::Ui::Hmenu sub = Platform::Ui::getSubMenu(menu, i))
                if (Platform::Ui::getMenuItemCount(sub) > 0 && Platform::Ui::getMenuItemId(sub, 0) == id)
                    text = Platform::Ui::getMenuString(sub, 0, 0x400);
        return id;
    });
    textPanel->showContextMenu();
    EXPECT_EQ(text, L"テキストオブジェクトのフォーカス時にウィンドウを表示");
    EXPECT_EQ(textPanel->showWindowFocusTextObject, 1);
    textPanel->showContextMenu();
    EXPECT_EQ(textPanel->showWindowFocusTextObject, 0);
}

TEST_F(TextSetting, DroppedTextFilesAreInsertedAtTheCaret)
{
    auto source = focusText(L"[]");
    box().cursor = box().anchor = 1;
    const std::string upper = write("A.TXT", "大文字");
    const std::string doc = write("b.doc", "doc");
    EXPECT_FALSE(dropFile(doc));
    EXPECT_TRUE(dropFile(upper));
    EXPECT_EQ(source->body.text, L"[大文字]");
    EXPECT_EQ(box().cursor, 1);  // in front of the inserted text
    // A Shift_JIS file gives what its UTF-8 twin gives.
    const std::string sjis = write("sjis.txt", "\x83\x65\x83\x58\x83\x67");
    EXPECT_TRUE(dropFile(sjis));
    EXPECT_EQ(source->body.text, L"[テスト大文字]");
    // An unreadable file: a posted error, nothing changed.
    const std::string folder = dir.file("folder.txt");
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(dropFile(folder));
    drain();
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"ファイルの読み込みに失敗しました"});
    EXPECT_EQ(source->body.text, L"[テスト大文字]");
}

TEST_F(TextSetting, NudgesWrapTheSelectionInPositionAndSizeTags)
{
    auto source = focusText(L"abcde");
    select(1, 4);
    const size_t before = steps();
    key(GDK_KEY_Right, Platform::Ui::KeyControl);
    EXPECT_EQ(source->body.text, L"a<p+1,+0>bcd<p-1,+0>e");
    EXPECT_EQ(selected(), L"bcd");
    EXPECT_EQ(steps(), before + 1);
    key(GDK_KEY_Right, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, L"a<p+2,+0>bcd<p-2,+0>e");
    key(GDK_KEY_Up, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, L"a<p+2,-1>bcd<p-2,+1>e");
    EXPECT_EQ(selected(), L"bcd");
    key(GDK_KEY_KP_Add, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, L"a<p+2,-1><s+1>bcd<s-1><p-2,+1>e");
    EXPECT_EQ(selected(), L"bcd");

    // A size tag without a sign is an absolute size: left as it is.
    box().text = L"x<s30>yz";
    box().updateTextLayout();
    select(6, 7);
    key(GDK_KEY_KP_Subtract, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, L"x<s30>y<s+1>z");
    // A sum beyond the int range leaves the field unchanged.
    box().text = L"<p+2147483647>q<p+0>";
    box().updateTextLayout();
    select(14, 15);
    key(GDK_KEY_Right, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, L"<p+2147483647>q<p-1>");
    // Without a selection nothing happens.
    select(0, 0);
    const std::wstring unchanged = box().text;
    key(GDK_KEY_Left, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text, unchanged);
}

TEST_F(TextSetting, TagFieldsAddOnlyToSignedIntegers)
{
    focusText(L"");
    struct Case {
        const wchar_t* text;
        wchar_t letter;
        int field, delta, position;
        const wchar_t* result;
        int change;
    } cases[] = {
        {L"<p+1.5,+2>", L'p', 0, 2, 0, L"<p+3,+2>", -2},  // the fraction is lost
        {L"<p+5>", L'p', 1, -7, 0, L"<p-2>", 0},          // a missing field: the last one
        {L"<p10,+0>", L'p', 0, 1, 0, L"<p10,+0>", 0},     // absolute
        {L"<p+x>", L'p', 0, 1, 0, L"<p+x>", 0},           // no number
        {L"<p+1>", L's', 0, 1, 0, L"<p+1>", 0},           // another letter
        {L"<p+99999999999>", L'p', 0, 1, 0, L"<p+99999999999>", 0},
        {L"<s-1>", L's', 0, 1, 4, L"<s+0>", 0},      // zero gets its sign
        {L"ab<p+1>", L'p', 0, 1, 1, L"ab<p+1>", 0},  // no tag at the position
        {L"<p+1\n>", L'p', 0, 1, 1, L"<p+1\n>", 0},  // a tag stays in its line
    };
    for (const Case& c : cases) {
        box().text = c.text;
        EXPECT_EQ(box().addTagFieldValue(c.letter, c.field, c.delta, c.position), c.change) << c.text;
        EXPECT_EQ(box().text, c.result);
    }
}

TEST_F(TextSetting, InsertedTagsSelectTheirValue)
{
    auto source = focusText(L"ab");
    box().insertTag(L"<s+0>", L"");
    EXPECT_EQ(source->body.text, L"ab<s+0>");
    EXPECT_EQ(selected(), L"+0");
    box().cursor = box().anchor = 0;
    box().selectionStart = box().selectionEnd = 0;
    box().insertTag(L"<r>", L"");
    EXPECT_EQ(box().text, L"<r>ab<s+0>");
    EXPECT_EQ(box().selectionStart, 2);
    EXPECT_EQ(box().selectionEnd, 2);
    // Not a tag: the whole insertion is selected.
    select(3, 5);
    box().insertTag(L"(", L")");
    EXPECT_EQ(box().text, L"<r>(ab)<s+0>");
    EXPECT_EQ(selected(), L"(");
}

TEST_F(TextSetting, TheWordListIsReadOnceAndItsEntriesInsertOrWrap)
{
    const auto list = EffectTextSettingControl::parseWordList(";x\na\nn|t\\nu\r\nw|<s+0>|<s+0>|extra\n\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (EffectTextSettingControl::WordItem{L"n", L"t\nu", L""}));
    EXPECT_EQ(list[1], (EffectTextSettingControl::WordItem{L"w", L"<s+0>", L"<s+0>"}));

    // The shipped list: every line that is not a comment is an entry.
    std::ifstream shipped(std::string(std::getenv("TORIVA_SOURCE_DIR")) + "/defaults/default.word", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(shipped), {});
    size_t lines = 0;
    for (size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
        if (bytes[at] != ';') ++lines;
        if (bytes.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(EffectTextSettingControl::parseWordList(bytes).size(), lines);
    EXPECT_GT(lines, 5u);

    auto source = focusText(L"xyz");
    // Neither folder holds the file: an empty menu, and the file is tried again.
    int shown = -1;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu menu) -> uint32_t {
        shown = Platform::Ui::getMenuItemCount(menu);
        return shown > 1 ? Platform::Ui::getMenuItemId(menu, 1) : 0;
    });
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    EXPECT_EQ(shown, 0);
    const std::wstring path = System::FileName::expanded(L"%Default%\\default.word");
    std::filesystem::create_directories(std::filesystem::path(System::FileName::toNative(path)).parent_path());
    std::ofstream(System::FileName::toNative(path), std::ios::binary) << ";x\na\nn|t\\nu\nw|<s+0>|<s+0>\n";
    files.push_back(System::FileName::toNative(path));
    select(1, 2);
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(source->body.text, L"x<s+0>y<s+0>z");
    EXPECT_EQ(selected(), L"+0");
    // The first entry inserts its two lines and selects them.
    Headless::setPopupMenuAnswer([](Platform::Ui::Hmenu menu) { return Platform::Ui::getMenuItemId(menu, 0); });
    box().cursor = box().anchor = 0;
    box().selectionStart = box().selectionEnd = 0;
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    EXPECT_EQ(box().text.substr(0, 3), L"t\nu");
    EXPECT_EQ(selected(), L"t\nu");
}

TEST_F(TextSetting, CtrlSpaceInATagFieldOpensItsFontOrColourMenu)
{
    auto source = focusText(L"<s30,Old Font>a<#ff0000>");
    std::vector<int> counts;
    uint32_t chosen = 0;
    Headless::setPopupMenuAnswer([&](Platform::Ui::Hmenu menu) -> uint32_t {
        counts.push_back(Platform::Ui::getMenuItemCount(menu));
        chosen = 0;
        // The first item of the first submenu or of the menu itself.
        Platform::Ui::Hmenu at = menu;
        while (Platform::Ui::getMenuItemCount(at) > 0 && Platform::Ui::getSubMenu(at, 0))
            at = Platform::Ui::getSubMenu(at, 0);
        if (Platform::Ui::getMenuItemCount(at) > 0) chosen = Platform::Ui::getMenuItemId(at, 0);
        return chosen;
    });
    // The caret in the size field: the word menu (no list: empty).
    box().cursor = box().anchor = 3;
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(source->body.text, L"<s30,Old Font>a<#ff0000>");

    // In the font field: the font menu over the field.
    Media::FontManager* fonts = Media::FontManager::instance();
    ASSERT_NE(fonts, nullptr);
    fonts->registerFont();
    const auto defines = fonts->getFontDefineList();
    ASSERT_FALSE(defines.empty());
    // Fonts without a name in the locale are hidden from menus by default.
    defines.front()->hide = 0;
    box().cursor = box().anchor = 7;
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    ASSERT_EQ(counts.size(), 2u);
    ASSERT_NE(chosen, 0u);
    EXPECT_EQ(selected(), defines.front()->getName());
    {
        EXPECT_NE(box().text, L"<s30,Old Font>a<#ff0000>");
        EXPECT_EQ(box().text.substr(0, 5), L"<s30,");
        EXPECT_EQ(box().text.substr(box().text.size() - 11), L">a<#ff0000>");
        EXPECT_EQ(L"<s30," + selected() + L">a<#ff0000>", box().text);
    }

    // In the colour field: the preset colours, six digits selected.
    const size_t hash = box().text.find(L"<#") + 3;
    box().cursor = box().anchor = static_cast<int>(hash);
    key(GDK_KEY_space, Platform::Ui::KeyControl);
    ASSERT_EQ(counts.size(), 3u);
    ASSERT_NE(chosen, 0u);
    {
        EXPECT_EQ(selected().size(), 6u);
        EXPECT_EQ(selected().find_first_not_of(L"0123456789abcdef"), std::wstring::npos);
        EXPECT_EQ(box().text.substr(hash - 1, 6), selected());
        EXPECT_EQ(box().text.back(), L'>');
    }
}

}  // namespace
