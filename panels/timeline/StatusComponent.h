#pragma once
// The two texts of the main window's footer, expanded from the style's
// templates (section "Format", "FooterLeft" and "FooterRight") whenever the
// scene, the cursor or the content changes, and the main window's caption
// on the project's file name.
#include <cstdint>
#include <string>

#include "core/EventService.h"

namespace Edit {
class EditService;
}
namespace Window {
class WindowService;
}

namespace Component {

class StatusComponent {
public:
    static constexpr const wchar_t* programCaption = L"Toriva Kelmat2";

    // Services from their slots; the texts start empty.
    StatusComponent();
    ~StatusComponent();
    StatusComponent(const StatusComponent&) = delete;
    StatusComponent& operator=(const StatusComponent&) = delete;

    void refreshAll();
    // Nothing when neither the cursor nor the scene's last frame moved.
    void refreshTimesIfChanged(int32_t cursor);
    void updateSceneTexts();
    void updateTimeTexts();
    void updateFooter();
    void updateTitle();
    // The text of a variable; a name outside the table logs a warning and gives "".
    const std::wstring& expandStatusVariable(const std::wstring& name);

    // The file name after the last "/" or "\", and that without its last extension.
    static std::wstring fileNameOf(const std::wstring& path);
    static std::wstring projectNameOf(const std::wstring& path);
    // "%f" without trailing zeros and a bare point.
    static std::wstring numberText(double value);

    Edit::EditService* editService;
    Event::EventInstance eventService;
    Window::WindowService* windowService;
    int32_t lastCursor = -1;
    int32_t lastFrame = -1;
    std::wstring footerLeftTemplate, footerRightTemplate;
    std::wstring footerLeft, footerRight;
    wchar_t currentTime[16] = {}, totalTime[16] = {}, currentFrame[16] = {}, totalFrame[16] = {};
    std::wstring projectName, sceneName;
    wchar_t resolution[16] = {}, frameRate[16] = {}, samplingRate[16] = {};

private:
    std::wstring expanded_;
};

}  // namespace Component
