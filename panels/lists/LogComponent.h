#pragma once
// The log window: the newest lines of the log service's ring, each in its
// level's colour, the newest at the bottom. It has no thread of its own: a
// 200 ms timer on the UI loop polls the ring while the view can be seen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Sync.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"

namespace Log {
class LogService;
}

namespace Component {

class LogComponent;

class LogViewControl : public Window::WindowControlRenderTarget, public Control::ControlFont {
public:
    struct Line {
        const System::Log::Type* type = nullptr;
        std::string text;
    };

    LogViewControl(Window::WindowControlHost& host, LogComponent& owner, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    ~LogViewControl() override;

    void paint() override;
    void resize() override;

    // Copies the part of the ring the view shows into lines, newest first.
    void fetchLines();
    void onTimer();
    // The shown text of a ring line: lambda names shortened, from the code page.
    static std::wstring formatLogText(const std::string& text);

    LogComponent& owner;
    int32_t top = 0;  // from the oldest line of the ring; may be negative
    int32_t visibleCount = 1;
    int32_t totalCount = 0;
    int32_t lineHeight = 1;
    int32_t lastChange = 0;
    bool active = false;
    std::vector<Line> lines;
    Sync::Timer timer;

private:
    // A laid-out ring line, kept while it stays in view so that a repaint
    // neither converts nor lays it out again.
    struct Shown {
        int64_t sequence = -1;
        std::shared_ptr<Platform::Text::TextLayout> layout;
        float height = 0;
    };
    void setActive(bool wanted);
    const Shown& shownLine(int64_t sequence, const Line& line);
    const Platform::Draw::Brush& levelBrush(const System::Log::Type* type);

    int64_t firstSequence_ = 0;  // of lines[0]
    std::vector<Shown> shown_, previous_;
    struct LevelBrush {
        const System::Log::Type* type;
        std::shared_ptr<Platform::Draw::SolidColorBrush> brush;
    };
    std::vector<LevelBrush> levelBrushes_;
};

class LogComponent : public Window::WindowClientRenderTarget, public System::Singleton<LogComponent> {
public:
    static constexpr const char* className = "Component::LogComponent";

    LogComponent();
    ~LogComponent() override;

    void mouseDrag(int dx, int dy) override;
    void rightDown(int x, int y) override;
    void wheel(int x, int y, int delta) override;
    void contextMenu(int x, int y) override;
    void paint() override;
    void resize() override;
    void recreateClient() override;

    // Keeps top within the ring and sets the bar's range and view.
    void updateScroll();
    // Every ring line, oldest first, each ended by CR LF.
    static std::wstring logText();
    void copyLog();
    void clearLog();

    // The log settings dialog with its caption; the item is greyed without one.
    static std::function<void(const std::wstring& caption)>& settingDialog();

    Window::WindowControlHost host;
    Control::TitleHeaderControl header;
    Control::ScrollBarControl scrollBar;
    LogViewControl view;
    int32_t dragStartLine = 0;
};

// The log service whose ring the window shows (the one in its slot).
Log::LogService* logService();

}  // namespace Component
