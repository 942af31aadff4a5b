#include "window/controls/WindowTitleControl.h"

#include "core/TranslateService.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Menu.h"
#include "window/Menu.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Component {

using namespace Platform::Ui;

namespace {

// The window menu at the left: three bars.
const Media::RenderTarget::Icon::Line optionLines[] = {
    {0.25f, 0.3f, 0.75f, 0.3f, 0.1f}, {0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.25f, 0.7f, 0.75f, 0.7f, 0.1f}};

Media::RenderTarget::Icon optionIcon()
{
    Media::RenderTarget::Icon i;
    i.lines = optionLines;
    i.lineCount = 3;
    return i;
}

constexpr uint32_t captionMove = 61458;  // SC_MOVE by the caption

}  // namespace

WindowTitleControl::WindowTitleControl(Window::WindowControlHost& host, int32_t height, const wchar_t* title_,
                                       Control::Bitmap icon_)
    : WindowControlRenderTarget(host, 0, 0, 0, height),
      title(title_),
      icon(icon_),
      iconButton(*this, 2, 2, height - 4, height - 4, icon_),
      titleText(*this, height + 2, 0, 0, 0, L"", 0),
      buttonRow(*this, -1, 2, 0, -2)
{
    // The menu follows the panel's state: panels are rebuilt when they float or dock.
    iconButton.onClick = [this](Control::ButtonControl&) {
        if (panel().isFloating())
            showSystemMenu();
        else
            showDockedMenu();
    };
    buttonRow.leftRatio = 0;
    buttonRow.topRatio = 0;
    buttonRow.rightRatio = 1;
    buttonRow.bottomRatio = 1;
    resetTitle();
}

WindowTitleControl::~WindowTitleControl() = default;

Window::WindowClient& WindowTitleControl::panel() const
{
    return *host->owner;
}

void WindowTitleControl::resetTitle()
{
    const Translate::TranslateService* t = Translate::translateService();
    titleText.text = t ? t->translateMenu(title) : title;
    titleText.textBrush = Control::brushTextDisable;
}

void WindowTitleControl::placeNewButton(Control::ButtonControl& button)
{
    ++buttonCount;
    const int32_t h = placement.height;
    buttonRow.setPlacement(-(buttonCount * h), 2, 0, -2);
    button.setPlacement(h * (buttonCount - 1), 0, h - 4, 0);
    buttonRow.updateLayout();
    for (auto& b : bitmapButtons) b->updateLayout();
    for (auto& b : iconButtons) b->updateLayout();
}

Control::BitmapButtonControl& WindowTitleControl::addBitmapButton(Control::Bitmap bitmap, std::wstring toolTip,
                                                                  std::function<void()> click)
{
    auto& b = *bitmapButtons.emplace_back(
        std::make_unique<Control::BitmapButtonControl>(buttonRow, 0, 0, 1, 0, std::move(bitmap)));
    b.toolTip = std::move(toolTip);
    if (click) b.onClick = [click](Control::ButtonControl&) { click(); };
    placeNewButton(b);
    return b;
}

Control::IconButtonControl& WindowTitleControl::addIconButton(const Media::RenderTarget::Icon& shape,
                                                              std::wstring toolTip, std::function<void()> click)
{
    auto& b = *iconButtons.emplace_back(std::make_unique<Control::IconButtonControl>(buttonRow, 0, 0, 1, 0, shape));
    b.iconBrush = Control::brushText;
    b.toolTip = std::move(toolTip);
    if (click) b.onClick = [click](Control::ButtonControl&) { click(); };
    placeNewButton(b);
    return b;
}

Control::IconButtonControl& WindowTitleControl::addOptionMenuButton(std::wstring toolTip)
{
    // The menu's command may rebuild the panel and this strip with it.
    return addIconButton(optionIcon(), std::move(toolTip), [this] { panel().showContextMenu(); });
}

Control::IconButtonControl& WindowTitleControl::addCloseButton(Window::WindowClient& target)
{
    return addIconButton(Control::TextClearButtonControl::crossIcon(), {}, [&target] {
        if (target.isHidden()) return;
        target.setVisible(false);
        if (target.windowService) target.windowService->updateWindowLayout();
    });
}

void WindowTitleControl::leftDown(int, int)
{
    if (panel().isFloating()) {
        // The frame's own move loop; it returns with the button.
        releaseCapture();
        const Hwnd frame = window;
        const WindowRect before = getWindowRect(frame);
        sendMessage(frame, WmSysCommand, captionMove, 0);
        const WindowRect after = getWindowRect(frame);
        if (after.x != before.x || after.y != before.y || after.width != before.width || after.height != before.height)
            return;
    }
    if (onClick) onClick(*this);
}

void WindowTitleControl::mouseEnter()
{
    if (onClick) paint();
}

void WindowTitleControl::mouseLeave()
{
    if (onClick) paint();
}

void WindowTitleControl::endColorPick(const uint8_t* rgb)
{
    if (onColorPick) onColorPick(rgb);
}

void WindowTitleControl::showSystemMenu()
{
    const ScreenPoint p = clientToScreen(window, {visibleRect.x, visibleRect.y + visibleRect.height});
    const uint32_t command = trackPopupMenu(getSystemMenu(window), TpmReturnCmd, p.x, p.y, window);
    if (command) postMessage(window, WmSysCommand, command, 0);
}

void WindowTitleControl::showDockedMenu()
{
    Window::PopupMenu menu;
    Window::WindowClient* target = &panel();
    menu.insertItem(L"個別ウィンドウ", [target] { target->setFloating(true); });
    // Floating rebuilds the panel: nothing of this strip is touched afterwards.
    menu.show();
}

void WindowTitleControl::resize()
{
    for (Window::WindowControl* c :
         {static_cast<Window::WindowControl*>(&iconButton), static_cast<Window::WindowControl*>(&titleText),
          static_cast<Window::WindowControl*>(&buttonRow)}) {
        c->updateLayout();
        c->resize();
    }
    for (auto& b : bitmapButtons) b->updateLayout();
    for (auto& b : iconButtons) b->updateLayout();
}

void WindowTitleControl::paint()
{
    if (Control::nothingVisible(*this)) return;
    Control::PaintSection section(*this);
    const int background = hovered && onClick ? Control::brushGroupingSelect : Control::brushGrouping;
    fillBackground(*brushes->brush(background));
    iconButton.backgroundBrush = background;
    iconButton.paint();
    titleText.paint();
    for (auto& b : bitmapButtons) {
        b->backgroundBrush = background;
        b->paint();
    }
    for (auto& b : iconButtons) {
        b->backgroundBrush = background;
        b->paint();
    }
}

}  // namespace Component
