#pragma once
// Message boxes in the shape of Win32's MessageBoxW: button set, icon and
// default button in one type word, the chosen button as the result. With a
// display the box is a modal GTK dialog; without one (or with the headless
// backend chosen) the caption and text go to standard error and the default
// button answers at once, so that nothing ever blocks without a screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Ui {

enum : uint32_t {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton1 = 0x000,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
    MbTaskModal = 0x2000,
};

enum : int {
    IdOk = 1,
    IdCancel = 2,
    IdYes = 6,
    IdNo = 7,
};

// UI thread only. Returns when the box is closed.
int messageBox(const std::wstring& text, const std::wstring& caption, uint32_t type);

// The window layer's part in every box: the window the box belongs to (0:
// none) and a scope held open while it shows (the modal section).
struct MessageBoxHooks {
    std::function<uintptr_t()> owner;
    std::function<std::shared_ptr<void>()> section;
};
void setMessageBoxHooks(MessageBoxHooks hooks);

// The button a box of this type answers with when nobody can press one.
int defaultButton(uint32_t type);

// A termination request (SIGTERM, SIGINT): the boxes showing end as if
// closed (Cancel where there is one), and every later box answers so at
// once, its caption and text on standard error. false: boxes wait again
// (a new run of the program's loop). UI thread.
void endMessageBoxes(bool end = true);

// True when boxes reach a screen: a display opens and the headless backend
// was not chosen.
bool hasDisplay();
// The display the environment names (X11's, else Wayland's); empty when it
// names none.
std::string displayName();
// Chooses the headless backend (tests, and runs without a screen).
void setHeadless(bool headless);

namespace Headless {
// Answers boxes that reach no screen in place of the default button: it
// sees the text, caption and type and returns the button. Reset with an
// empty one.
void setMessageBoxAnswer(
    std::function<int(const std::wstring& text, const std::wstring& caption, uint32_t type)> answer);
}  // namespace Headless

}  // namespace Platform::Ui
