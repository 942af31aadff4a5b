#include "plugin/common/CommonWindowClient.h"

#include "core/Failure.h"
#include "core/Log.h"
#include "platform/ui/ForeignWindow.h"

namespace Plugin {

using namespace Platform::Ui;

CommonWindowClient::Control::Control(Window::WindowControlHost& host, uint64_t window)
    : WindowControl(host, 0, ::Control::titleHeaderHeight() + 2, 0, 0), windowHandle(window)
{
}

void CommonWindowClient::Control::resize()
{
    if (shown) placeForeignWindow(windowHandle, {controlRect.x, controlRect.y, controlRect.width, controlRect.height});
}

CommonWindowClient::CommonWindowClient(const WindowClientRecord& record)
    : CommonWindowNames{record.name, record.sectionName},
      WindowClientRenderTarget(name.c_str(), sectionName, {0, 0.7f, 1.0f, 1.0f, 4, false}, 0),
      host(this, 200),
      header(host, name),
      control(host, record.window)
{
    contextMenuFlag = true;
    hidden = isHidden() ? 1 : 0;
    // A child of the main window, hidden until the panel paints.
    if (!embedForeignWindow(control.windowHandle, getTopWindow()))
        System::Log::warnW("Plugin::CommonWindowClient::CommonWindowClient", L"window of [%s] not found", name.c_str());
}

CommonWindowClient::~CommonWindowClient()
{
    // Given back to the root, so that nothing of ours takes it along.
    releaseForeignWindow(control.windowHandle);
}

void CommonWindowClient::paint()
{
    if (hidden) return;
    if (!control.shown) {
        control.shown = true;
        const Window::MouseRect& r = control.controlRect;
        placeForeignWindow(control.windowHandle, {r.x, r.y, r.width, r.height});
        showForeignWindow(control.windowHandle, true);
    }
    const Window::MouseRect& r = clientRect;
    if (r.width <= 0 || r.height <= 0) return;
    DrawSection section(*this, r.x, r.y, r.x + r.width, r.y + r.height);
    fillBackground(*brushes->brush(0));
    header.paint();
}

void CommonWindowClient::resize()
{
    host.updateLayout();
}

void CommonWindowClient::setVisible(bool visible)
{
    hidden = visible ? 0 : 1;
    WindowClient::setVisible(visible);
    if (!visible && control.shown) {
        control.shown = false;
        showForeignWindow(control.windowHandle, false);
    }
}

void CommonWindowClient::recreateClient()
{
    throw System::makeMessageException("Plugin::CommonWindowClient::recreateClient", "not support floating window");
}

void CommonWindowClient::installFactory()
{
    setWindowClientFactory([](const WindowClientRecord& record) -> std::shared_ptr<void> {
        return std::make_shared<CommonWindowClient>(record);
    });
}

}  // namespace Plugin
