// The template's layout, placement and routing of Enter, Escape, OK and
// command ids, on the headless dialog host.
#include "dialogs/DialogTemplate.h"

#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "tests/dialogs/DialogFixture.h"
#include "window/WindowMenuManager.h"

using namespace Platform::Ui;
using Dialog::DialogItem;
using Dialog::DialogTemplate;

namespace {

class EditRow : public DialogItem {
public:
    explicit EditRow(std::wstring label_ = L"", int height_ = 0)
    {
        label = std::move(label_);
        height = height_;
    }
    void create(Hwnd dialog, int x, int y, int w, int h) override
    {
        control = createControl(dialog, L"Edit", 0x810080, L"", -1, x, y, w, h);
        rect = {x, y, w, h};
    }
    bool submit() override
    {
        ++submits;
        return accept;
    }
    void update() override {}
    WindowRect rect;
    int submits = 0;
    bool accept = true;
};

class Probe : public DialogTemplate {
public:
    Probe() : DialogTemplate(L"テスト") {}
    bool hookMessage(Hwnd, uint32_t message, WParam wParam, LParam) override
    {
        if (message == WmCommand && (wParam >> 16) == BnClicked) hooked.push_back(static_cast<int>(wParam & 0xFFFF));
        return false;
    }
    std::vector<int> hooked;
};

int lineHeight()
{
    return Dialog::lineHeightOf(measureDialogText(Dialog::dialogFont(), L"!#@/").height);
}

}  // namespace

using DialogTemplateTest = DialogFixture;

TEST_F(DialogTemplateTest, OneLineItemOpensAtTheCursorWithoutOkAndEnterSubmits)
{
    const int h = lineHeight();
    ASSERT_GT(h, 4);
    struct Case {
        ScreenPoint cursor;
        int x, y;
    };
    // Pulled back at the owner's right and bottom only, never at its left or top.
    const int w = 324, height = 18 + h + 6;
    for (const Case& c :
         {Case{{100, 50}, 100, 50}, Case{{1800, 1070}, 1920 - w, 1080 - height}, Case{{-40, -30}, -40, -30}}) {
        setCursorPos(c.cursor.x, c.cursor.y);
        Probe dialog;
        auto* row = dialog.addItem<EditRow>();
        WindowRect placed;
        bool hasOk = true;
        script([&](Hwnd d) {
            placed = getDialogRect(d);
            hasOk = getDlgItem(d, 6) != 0;
            Headless::pressKey(row->control, VkReturn);
        });
        EXPECT_TRUE(dialog.create(0, owner));
        EXPECT_FALSE(hasOk);
        EXPECT_FALSE(dialog.centred);
        EXPECT_EQ(row->submits, 1);
        EXPECT_EQ(placed.x, c.x);
        EXPECT_EQ(placed.y, c.y);
        EXPECT_EQ(placed.width, w);
        EXPECT_EQ(placed.height, height);
        EXPECT_EQ(row->rect.y, 12);
        EXPECT_EQ(row->rect.height, h);
    }
}

TEST_F(DialogTemplateTest, TwoItemsAreCentredWithOkAndEnterSubmitsOnlyWhenEnabled)
{
    const int h = lineHeight();
    for (int enable : {0, 1}) {
        settings->enableEnterSubmit = enable;
        Probe dialog;
        auto* first = dialog.addItem<EditRow>(L"名前");
        dialog.addItem<EditRow>();
        WindowRect placed, ok;
        bool endedByEnter = false;
        script([&](Hwnd d) {
            placed = getDialogRect(d);
            ok = getControlRect(getDlgItem(d, 6));
            Headless::pressKey(first->control, VkReturn);
            endedByEnter = Headless::dialogEnded(d);
            if (!endedByEnter) Headless::clickButton(getDlgItem(d, 6));
        });
        EXPECT_TRUE(dialog.create(0, owner));
        EXPECT_EQ(endedByEnter, enable == 1);
        EXPECT_TRUE(dialog.centred);
        EXPECT_EQ(placed.x, (1920 - placed.width) / 2);
        EXPECT_EQ(placed.y, (1080 - placed.height) / 2);
        EXPECT_EQ(ok.x, std::max(12, placed.width - 4 * h - 12));
        EXPECT_EQ(ok.width, 4 * h);
        EXPECT_EQ(placed.height, 18 + 2 * (h + 6) + 12 + h);
    }
}

TEST_F(DialogTemplateTest, ButtonModesDecideOkEnterAndCentring)
{
    settings->enableEnterSubmit = 1;
    struct Case {
        int mode;
        bool ok, centred, enterEnds;
    };
    for (const Case& c : {Case{1, true, true, true}, Case{2, false, false, true}, Case{3, false, true, false}}) {
        Probe dialog;
        dialog.buttonMode = c.mode;
        auto* row = dialog.addItem<EditRow>();
        bool hasOk = false, enterEnded = false;
        script([&](Hwnd d) {
            hasOk = getDlgItem(d, 6) != 0;
            Headless::pressKey(row->control, VkReturn);
            enterEnded = Headless::dialogEnded(d);
            Headless::pressKey(row->control, VkEscape);
        });
        EXPECT_EQ(dialog.create(0, owner), c.enterEnds) << c.mode;
        EXPECT_EQ(hasOk, c.ok) << c.mode;
        EXPECT_EQ(dialog.centred, c.centred) << c.mode;
        EXPECT_EQ(enterEnded, c.enterEnds) << c.mode;
    }
}

TEST_F(DialogTemplateTest, RefusedSubmitKeepsTheDialogAndALaterOkSubmitsAllAgain)
{
    Probe dialog;
    auto* first = dialog.addItem<EditRow>();
    auto* second = dialog.addItem<EditRow>();
    auto* third = dialog.addItem<EditRow>();
    second->accept = false;
    bool openAfterRefusal = false;
    script([&](Hwnd d) {
        Headless::clickButton(getDlgItem(d, 6));
        openAfterRefusal = !Headless::dialogEnded(d);
        second->accept = true;
        Headless::clickButton(getDlgItem(d, 6));
    });
    EXPECT_TRUE(dialog.create(0, owner));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(first->submits, 2);
    EXPECT_EQ(second->submits, 2);
    EXPECT_EQ(third->submits, 1);  // not reached by the refused round

    // Escape and the close box after a refusal: false.
    for (bool closeBox : {false, true}) {
        Probe again;
        auto* only = again.addItem<EditRow>();
        only->accept = false;
        script([&](Hwnd d) {
            Headless::pressKey(only->control, VkReturn);
            if (closeBox)
                Headless::closeDialog(d);
            else
                Headless::pressKey(only->control, VkEscape);
        });
        EXPECT_FALSE(again.create(0, owner));
    }
}

TEST_F(DialogTemplateTest, LongTitlesAreCutAt63Utf16Units)
{
    EXPECT_EQ(DialogTemplate::captionOf(std::wstring(70, L'題')), std::wstring(63, L'題'));
    // A character beyond U+FFFF that would be cut in half goes whole.
    const std::wstring pair = std::wstring(62, L'a') + L"\U00020BB7" + L"b";
    EXPECT_EQ(DialogTemplate::captionOf(pair), std::wstring(62, L'a'));
    EXPECT_EQ(DialogTemplate::captionOf(L"短い"), L"短い");
}

TEST_F(DialogTemplateTest, MinimumWidthStretchesTheControls)
{
    Probe dialog;
    auto* row = dialog.addItem<EditRow>(L"ラベル");
    dialog.addItem<EditRow>();
    script([&](Hwnd d) { Headless::closeDialog(d); });
    dialog.create(600, owner);
    const int labelColumn = measureDialogText(Dialog::dialogFont(), L"ラベル").width + 8;
    EXPECT_EQ(dialog.width, 600);
    EXPECT_EQ(row->rect.x, labelColumn + 12);
    EXPECT_EQ(row->rect.width, 600 - labelColumn - 24);
}

TEST_F(DialogTemplateTest, CommandIdsRunTheirCallbackAndOthersReachTheHook)
{
    Probe dialog;
    dialog.addItem<EditRow>();
    int ran = 0;
    const int id = dialog.addCommand([&] { ++ran; });
    EXPECT_EQ(id, 10000);
    script([&](Hwnd d) {
        const Hwnd own = createControl(d, L"Button", 0, L"run", id, {0, 0, 10, 10});
        const Hwnd beyond = createControl(d, L"Button", 0, L"beyond", 10001, {0, 0, 10, 10});
        Headless::clickButton(own);
        Headless::clickButton(beyond);
        Headless::closeDialog(d);
    });
    dialog.create(0, owner);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dialog.hooked, (std::vector<int>{10001, 2}));
}

TEST_F(DialogTemplateTest, WindowsEnabledBeforeAreDisabledWhileOpenAndOnlyTheyEnabledAfter)
{
    auto make = [] {
        return createWindow(L"frame", {0, 0, 100, 100}, [](Hwnd, uint32_t, WParam, LParam) -> LResult { return 0; });
    };
    const Hwnd enabled = make(), disabled = make();
    enableWindow(disabled, false);
    Window::DisableWindowSection::frameWindows = [&] { return std::vector<Hwnd>{enabled, disabled}; };
    bool bothDisabled = false;
    Probe dialog;
    dialog.addItem<EditRow>();
    script([&](Hwnd d) {
        bothDisabled = !isWindowEnabled(enabled) && !isWindowEnabled(disabled);
        Headless::closeDialog(d);
    });
    dialog.create(0, owner);
    Window::DisableWindowSection::frameWindows = {};
    EXPECT_TRUE(bothDisabled);
    EXPECT_TRUE(isWindowEnabled(enabled));
    EXPECT_FALSE(isWindowEnabled(disabled));
    destroyWindow(enabled);
    destroyWindow(disabled);
}
