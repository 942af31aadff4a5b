#pragma once
// Dialogs on an X server: steps typed and clicked through XTest from a timer
// inside the dialog's own modal loop, and screenshots of the screen.
#include <gdk/gdkkeysyms.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/DialogHost.h"
#include "platform/ui/MessageBox.h"
#include "tests/window/FakeInput.h"
#include "window/ToolTips.h"

namespace DialogDriver {

using namespace Platform::Ui;

// Steps run one after another from a timer inside the dialog's own loop; a
// step returning false is asked again at the next tick.
class Driver {
public:
    explicit Driver(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        source_ = g_timeout_add(40, &Driver::tick, this);
    }
    ~Driver()
    {
        if (source_) g_source_remove(source_);
    }
    bool finished() const { return next_ >= steps_.size(); }

private:
    static gboolean tick(gpointer data)
    {
        auto* self = static_cast<Driver*>(data);
        if (self->finished() || ++self->ticks_ > 400) {
            self->source_ = 0;
            // Whatever is still open goes, so that a failing test ends.
            if (Hwnd d = currentDialog()) endDialog(d, 0);
            return G_SOURCE_REMOVE;
        }
        if (self->steps_[self->next_]()) ++self->next_;
        return G_SOURCE_CONTINUE;
    }
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    guint source_ = 0;
};

inline void tap(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {})
{
    for (auto m : modifiers) FakeInput::key(m, true);
    FakeInput::key(keysym, true);
    FakeInput::key(keysym, false);
    for (auto m : modifiers) FakeInput::key(m, false);
}

inline void clickOn(Hwnd control)
{
    const WindowRect r = getControlScreenRect(control);
    FakeInput::motion(r.x + r.width / 2, r.y + r.height / 2);
    FakeInput::button(1, true);
    FakeInput::button(1, false);
}

inline std::function<bool()> typeText(const std::string& text)
{
    return [text] {
        for (char c : text) tap(static_cast<unsigned long>(static_cast<unsigned char>(c)));
        return true;
    };
}

inline std::function<bool()> keyStep(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {})
{
    std::vector<unsigned long> held(modifiers);
    return [keysym, held] {
        for (auto m : held) FakeInput::key(m, true);
        tap(keysym);
        for (auto m : held) FakeInput::key(m, false);
        return true;
    };
}

// Clicks the control the function names when the step runs.
inline std::function<bool()> clickStep(std::function<Hwnd()> control)
{
    return [control] {
        clickOn(control());
        return true;
    };
}

inline Hwnd okButton()
{
    return getDlgItem(currentDialog(), 6);
}

inline std::function<bool()> settle()
{
    return [n = 0]() mutable { return ++n > 3; };
}

// Over any fixture: the settings dialogs' tests start from the services'.
template <class Base = ::testing::Test>
class X11DialogOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        using namespace Platform::Ui;
        if (!hasDisplay()) GTEST_SKIP() << "needs an X display";
        attachUiThread();
        shots = std::filesystem::temp_directory_path() / "toriva-dialog-shots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override
    {
        Window::ToolTips::destroy();
        Base::TearDown();
    }
    // The screen as it is now, kept beside the test's other pictures.
    void screenshot(const std::string& name)
    {
        const std::string path = (shots / name).string();
        const std::string command = "import -window root " + path + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::function<bool()> shot(const std::string& name)
    {
        return [this, name] {
            screenshot(name);
            return true;
        };
    }
    // The dialog is on the screen and has had time to draw.
    static std::function<bool()> shown()
    {
        return [n = 0]() mutable { return isDialogShown(currentDialog()) && ++n > 2; };
    }
    std::filesystem::path shots;
};

}  // namespace DialogDriver
