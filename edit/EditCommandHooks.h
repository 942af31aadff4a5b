#pragma once
// What the edit commands ask of the panels, dialogs and renderer built above
// the project model. Each registers its functions when it starts; without
// one a dialog ends as on Cancel, a view switch reaches no preview and paste
// takes the cursor branch.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Edit {

// The scene dialog's values; only the items given are shown, and the
// dialog writes back only those.
struct SceneDialogValues {
    std::optional<std::wstring> name;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    // Frames per second as the user types it.
    std::optional<double> frameRate;
    std::optional<int32_t> audioRate;
};

// The scene dialog's limits.
inline constexpr int32_t sceneSizeMinimum = 32;
inline constexpr int32_t sceneSizeMaximum = 16384;
inline constexpr double frameRateMinimum = 0.001;
inline constexpr double frameRateMaximum = 1000.0;
inline constexpr int32_t audioRateMinimum = 1;
inline constexpr int32_t audioRateMaximum = 3072000;
inline constexpr int32_t frameLengthMaximum = 2000000000;

struct DialogHooks {
    // The scene dialog with a title; false when cancelled.
    std::function<bool(const std::wstring& title, SceneDialogValues& values)> showSceneDialog;
    // The one-line text dialog with a title; false when cancelled.
    std::function<bool(const std::wstring& title, std::wstring& text)> inputString;
    // The frame-length dialog: seconds and frames linked through rate and
    // scale; frames in and out, false when cancelled.
    std::function<bool(const std::wstring& title, int32_t videoRate, int32_t videoScale, int32_t& frames)> frameLength;
    // One real field with its label and limits; false when cancelled.
    std::function<bool(const std::wstring& title, const std::wstring& label, double minimum, double maximum,
                       double& value)>
        inputNumber;
    // The alias dialog: a name field and a label chosen from the list (or
    // typed); both in and out, false when cancelled.
    std::function<bool(const std::wstring& title, std::wstring& name, std::wstring& label,
                       const std::vector<std::wstring>& labels)>
        aliasDialog;
};

// The preview's display switches, kept by the render core.
enum class ViewSwitch { gridXY, cameraGrid, cameraFreeView, visibleClippingObject };

// The timeline's object area as paste reads it: its rectangle, the last
// mouse position over the timeline and the height of a layer, in pixels.
struct TimelineArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t layerHeight = 1;
};

struct PanelHooks {
    // Sets a display switch of the render core; the preview redraws after
    // the command's scope.
    std::function<void(ViewSwitch which, bool on)> setViewSwitch;
    // The timeline's object area; false when there is no timeline.
    std::function<bool(TimelineArea& area)> timelineArea;
    // Whether the mouse input service tracks a press.
    std::function<bool()> mouseTracksPress;
    // The timeline shows a cleared frame range (repaints its ruler).
    std::function<void()> frameRangeCleared;
};

// The drag tracking of a clicked control.
class DragTracking {
public:
    virtual ~DragTracking() = default;
    virtual bool hasDragTarget() const = 0;
    virtual int32_t dragMode() const = 0;
    // Makes the control the drag target in that mode.
    virtual void startDrag(int32_t mode) = 0;
};

// Drag modes of the selection.
inline constexpr int32_t dragModeSelect = 17;
inline constexpr int32_t dragModeRange = 0x10000;

}  // namespace Edit
