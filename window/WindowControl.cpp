#include "window/WindowControl.h"

#include <algorithm>

#include "window/ToolTips.h"
#include "window/WindowClient.h"

namespace Window {

using namespace Platform::Ui;

WindowControlHost::WindowControlHost(WindowClient* owner_, int32_t depth_)
    : owner(owner_), depth(depth_), clip(&owner_->clientRect), source(&owner_->clientRect)
{
}

void WindowControlHost::updateLayout()
{
    layoutRect = *source;
    layoutRect.x -= scrollX;
    layoutRect.y -= scrollY;
    // By index: a control's resize may add or remove controls of its own.
    for (size_t i = 0; i < controls.size(); ++i) {
        WindowControl* c = controls[i];
        c->updateLayout();
        c->resize();
    }
}

WindowControl::WindowControl(WindowControlHost& host_, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowMouse(host_.owner->getTopWindow(), &visibleRect, host_.depth + 1),
      host(&host_),
      placement{x, y, width, height},
      clip(host_.clip),
      parentRect(&host_.layoutRect)
{
    host_.controls.push_back(this);
    WindowControl::updateLayout();
}

WindowControl::WindowControl(WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height)
    : WindowMouse(parent.window, &visibleRect, parent.depth + 1),
      host(parent.host),
      placement{x, y, width, height},
      clip(&parent.visibleRect),
      parentRect(&parent.controlRect)
{
    host->controls.push_back(this);
    WindowControl::updateLayout();
}

WindowControl::~WindowControl()
{
    auto& list = host->controls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void WindowControl::updateLayout()
{
    const MouseRect& p = *parentRect;
    const MouseRect& s = placement;
    const int32_t left = (s.x < 0 ? p.x + p.width : p.x) + s.x;
    const int32_t top = (s.y < 0 ? p.y + p.height : p.y) + s.y;
    const int32_t right = std::max(left, s.width > 0 ? left + s.width : p.x + p.width + s.width);
    const int32_t bottom = std::max(top, s.height > 0 ? top + s.height : p.y + p.height + s.height);
    setRect(left, top, right, bottom);
}

void WindowControl::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    controlRect = {left, top, right - left, bottom - top};
    const MouseRect& c = *clip;
    const int32_t l = std::clamp(left, c.x, c.x + c.width);
    const int32_t r = std::clamp(right, c.x, c.x + c.width);
    const int32_t t = std::clamp(top, c.y, c.y + c.height);
    const int32_t b = std::clamp(bottom, c.y, c.y + c.height);
    visibleRect = {l, t, r - l, b - t};
}

std::function<void(ScreenPoint, const std::wstring&)>& WindowControl::toolTipHandler()
{
    static std::function<void(ScreenPoint, const std::wstring&)> handler;
    return handler;
}

void WindowControl::showToolTip(const std::wstring& text)
{
    const ScreenPoint p = clientToScreen(window, {controlRect.x + controlRect.width + 2, controlRect.y});
    if (toolTipHandler())
        toolTipHandler()(p, text);
    else
        ToolTips::show(p, text, 0);
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControlHost& host_, int32_t x, int32_t y, int32_t width,
                                                     int32_t height)
    : WindowControl(host_, x, y, width, height),
      Media::RenderTarget(renderWindowOf(*host_.owner).target, renderWindowOf(*host_.owner).drawCounter),
      brushes(&renderWindowOf(*host_.owner)),
      images(brushes)
{
    owner = brushes;
}

WindowControlRenderTarget::WindowControlRenderTarget(WindowControl& parent, int32_t x, int32_t y, int32_t width,
                                                     int32_t height)
    : WindowControl(parent, x, y, width, height),
      Media::RenderTarget(renderWindowOf(*parent.host->owner).target, renderWindowOf(*parent.host->owner).drawCounter),
      brushes(&renderWindowOf(*parent.host->owner)),
      images(brushes)
{
    owner = brushes;
}

}  // namespace Window
