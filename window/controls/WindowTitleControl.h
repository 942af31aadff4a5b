#pragma once
// The title strip at the top of a panel: an icon button at the left that
// opens the panel's window menu (the frame's system menu while it floats),
// the title, and a row of small buttons at the right end that owners add one
// by one, each landing at the right end while the row grows to the left.
// A click on the strip runs the owner's callback; on a floating panel a drag
// of the strip moves the frame instead.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"

namespace Window {
class WindowClient;
}

namespace Component {

class WindowTitleControl : public Window::WindowControlRenderTarget, public Control::ControlFont {
public:
    // Full width, height pixels high; title stays the caller's.
    WindowTitleControl(Window::WindowControlHost& host, int32_t height, const wchar_t* title, Control::Bitmap icon);
    ~WindowTitleControl() override;

    void leftDown(int x, int y) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void endColorPick(const uint8_t* rgb) override;
    void paint() override;
    void resize() override;

    // The title back to the panel's own, translated, in TextDisable.
    void resetTitle();
    Control::BitmapButtonControl& addBitmapButton(Control::Bitmap bitmap, std::wstring toolTip = {},
                                                  std::function<void()> onClick = {});
    Control::IconButtonControl& addIconButton(const Media::RenderTarget::Icon& icon, std::wstring toolTip = {},
                                              std::function<void()> onClick = {});
    // Opens the panel's option menu.
    Control::IconButtonControl& addOptionMenuButton(std::wstring toolTip = {});
    // Hides the panel (nothing when it is hidden already) and lays the
    // window out again.
    Control::IconButtonControl& addCloseButton(Window::WindowClient& panel);

    Window::WindowClient& panel() const;

    const wchar_t* title;
    Control::Bitmap icon;
    int32_t buttonCount = 0;
    std::function<void(WindowTitleControl&)> onClick;
    std::function<void(const uint8_t* rgb)> onColorPick;
    Control::BitmapButtonControl iconButton;
    Control::TextControl titleText;
    Control::LayoutControl buttonRow;
    std::vector<std::unique_ptr<Control::BitmapButtonControl>> bitmapButtons;
    std::vector<std::unique_ptr<Control::IconButtonControl>> iconButtons;

private:
    void placeNewButton(Control::ButtonControl& button);
    void showSystemMenu();
    void showDockedMenu();
};

}  // namespace Component
