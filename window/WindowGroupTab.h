#pragma once
// The tab strip drawn above the shown member of a dock area's panel group:
// one tab per grouped panel of the area in "group" order; a click shows
// that panel, a drag walks the shown tab along the strip, a right click
// offers the window items.
#include <memory>
#include <string>
#include <vector>

#include "media/resource/ResourceMixins.h"
#include "platform/text/TextLayout.h"
#include "window/WindowControl.h"

namespace Window {

class WindowGroupTab {
public:
    explicit WindowGroupTab(WindowClient& panel);

    class Control : public WindowControlRenderTarget, public Resource::FontResource {
    public:
        Control(WindowControlHost& host, WindowClient& panel);

        void mouseMove(int x, int y) override;
        void mouseDrag(int x, int y) override;
        void leftDown(int x, int y) override;
        void mouseLeave() override;
        void pressCancel() override;
        void contextMenu(int x, int y) override;
        void paint() override;
        // Above the panel's rectangle, over its width, not clipped to it.
        void updateLayout() override;

        // The grouped docked panels of the area by "group", renumbered 1..n.
        void rebuildTabs();
        WindowClient* tabAt(int x) const;

        WindowClient* hovered = nullptr;  // during a tab drag: the dragged tab
        std::vector<WindowClient*> tabs;

    private:
        struct Label {
            const WindowClient* panel = nullptr;
            const wchar_t* title = nullptr;
            bool translated = false;
            std::shared_ptr<Platform::Text::TextLayout> layout;
            int32_t width = 0, height = 0;
        };
        const Label& labelOf(const WindowClient& tab);
        const std::shared_ptr<Platform::Text::TextFormat>& font();
        void hoverAtCursor();

        WindowClient& panel_;
        std::vector<Label> labels_;
        // The style file's "Control" format while no resource service holds it.
        std::shared_ptr<Platform::Text::TextFormat> ownFont_;
    };

    int32_t stripHeight() const { return control.placement.height; }

    WindowControlHost host;
    Control control;
};

}  // namespace Window
