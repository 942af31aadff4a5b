#pragma once
// The strip under the preview: the time counter, the seek bar over the whole
// scene (with the timeline's visible frames and the frame range selection),
// play, stop, frame and section steps, the range start and end, the volume
// and the zoom. It follows the cursor, the scene and the player.
#include <cstdint>
#include <functional>

#include "core/EventService.h"
#include "panels/preview/PlayerButtons.h"
#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/TrackBarControl.h"

namespace Edit {
class EditService;
}

namespace Component {

class PreviewControl;

class PlayerNavigateControl : public Window::WindowControlRenderTarget {
public:
    PlayerNavigateControl(Window::WindowControlHost& host, Edit::EditService& edit, PreviewControl& preview, int32_t x,
                          int32_t y, int32_t width, int32_t height);
    ~PlayerNavigateControl() override;

    void contextMenu(int x, int y) override;
    void paint() override;

    // The seek bar and the counter after the cursor, the scene, an object or
    // a playback frame changed; nothing when the bar already shows it.
    void update();
    // Enables the frame and section steps by the cursor and the focus object.
    void updateButtonStates();
    // The range from the cursor to the old end (or the scene's end), from the
    // old start (or 0) to the cursor, or none.
    void setRangeStart();
    void setRangeEnd();
    void clearRange();
    // The play button's icon and tooltip for the player's state.
    void showPlaying(bool playing);

    // Repaints the timeline's time ruler after a range change; set by app/.
    static std::function<void()>& repaintTimeRuler();

    Edit::EditService& edit;
    int32_t barHeight;
    Control::LayoutControl row;
    TimeCounterControl counter;
    Control::TrackBarControl seekBar;
    Control::LayoutControl buttonRow;
    Control::IconButtonControl playButton;
    Control::IconButtonControl stopButton;
    Control::RepeatClickButtonControl previousFrameButton;
    Control::RepeatClickButtonControl nextFrameButton;
    Control::IconButtonControl previousSectionButton;
    Control::IconButtonControl nextSectionButton;
    Control::IconButtonControl rangeStartButton;
    Control::IconButtonControl rangeEndButton;
    Control::LayoutControl rightRow;
    VolulmeButtonControl volume;
    ZoomButtonControl zoom;

private:
    void setRange(int32_t start, int32_t end);
    // The values the seek bar shows, gathered from the scene.
    struct SeekState {
        int32_t last = 0, cursor = 0, trackStart = 0, trackEnd = 0, selectStart = -1, selectEnd = -1;
        bool playing = false;
        bool operator==(const SeekState&) const = default;
    };
    SeekState gather() const;

    SeekState shown_;
    bool shownValid_ = false;
    Event::EventInstance events_;
};

}  // namespace Component
