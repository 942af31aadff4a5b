#pragma once
// The panel of a common plug-in's own window: a dockable panel (never a
// frame of its own) with a title header, under which the plug-in's X11
// window is shown as a child of the main window at the rectangle of the
// panel's control. It moves with the control, hides with the panel and is
// never destroyed by us.
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/common/WindowClientRecord.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/LayoutControl.h"

namespace Plugin {

namespace Detail {
// Kept ahead of the panel base, which holds on to the title's text.
struct CommonWindowNames {
    std::wstring name;
    std::string sectionName;
};
}  // namespace Detail

class CommonWindowClient : private Detail::CommonWindowNames, public Window::WindowClientRenderTarget {
public:
    // Where the plug-in's window is shown.
    class Control : public Window::WindowControl {
    public:
        Control(Window::WindowControlHost& host, uint64_t window);
        void paint() override {}
        void resize() override;

        uint64_t windowHandle;
        bool shown = false;
    };

    explicit CommonWindowClient(const WindowClientRecord& record);
    ~CommonWindowClient() override;

    void paint() override;
    void resize() override;
    void setVisible(bool visible) override;
    // Throws: the plug-in's window cannot move into a frame.
    void recreateClient() override;

    // Makes this the panel of every window client the common plug-ins register.
    static void installFactory();

    const std::wstring& getName() const { return name; }

    Window::WindowControlHost host;
    ::Control::TitleHeaderControl header;
    Control control;
    int32_t hidden = 1;
};

}  // namespace Plugin
