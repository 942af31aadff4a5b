#pragma once
// The docked timeline: the scene button, the time ruler, the layer header,
// the object area, the zoom gauge and two scroll bars in one panel. It owns
// what they share: the frame and layer mapping, the scroll state of the
// current scene, the scroll limits and the display switches. Each model
// event repaints only what it touched, inside one drawing section.
#include <cstdint>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "edit/EditCommandHooks.h"
#include "edit/FrameZoom.h"
#include "panels/timeline/EditLayerHeaderControl.h"
#include "panels/timeline/EditLayerObjectControl.h"
#include "panels/timeline/TimeGaugeControl.h"
#include "panels/timeline/TimelineSettings.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/controls/ButtonControl.h"
#include "window/controls/LayoutControl.h"
#include "window/controls/ScrollBarControl.h"
#include "window/controls/ZoomGaugeControl.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit

namespace Component {

namespace Detail {
// The three required metrics of section "Layout", read before any control
// is placed with them.
struct TimelineMetrics {
    TimelineMetrics();
    int32_t timeGaugeHeight;
    int32_t layerHeaderWidth;
    int32_t layerHeight;
    int32_t scrollBarSize;
};
}  // namespace Detail

class EditComponent : public Event::EventInstance,
                      public Window::WindowClientRenderTarget,
                      public System::Singleton<EditComponent>,
                      public Detail::TimelineMetrics {
public:
    static constexpr const char* className = "Component::EditComponent";

    // Needs the edit service; a missing metric throws the settings' exception.
    EditComponent();
    ~EditComponent() override;

    void paint() override;
    void resize() override;
    // The grid and waveform switches, then the submenu of toggles, then the panel's own items.
    void createOptionMenu(Window::BaseMenu& menu) override;
    // Each flips its switch and repaints the panel; no edit of the project.
    void setTempoGrid();
    void setWaveform();
    void recreateClient() override;

    // True when the vertical scroll bar changed.
    bool setLayerScroll(int32_t layer, bool resetRange);
    // True when the horizontal scroll bar changed; fires the visible-range
    // list when the left frame or the frame count changed.
    bool setFrameScroll(int32_t frame, bool resetRange);
    bool applyZoom(const Edit::FrameZoom& zoom);
    // The anchor frame keeps its x (unless the left frame is clamped at 0).
    void setFrameZoom(const Edit::FrameZoom& zoom, int32_t anchor);
    // Scrolls and moves the cursor without resetting the ranges; fires no
    // cursor event.
    void setView(int32_t layer, int32_t frame, int32_t cursor);
    // After a content change: ranges reset, cursor clamped, repainted
    // (one layer's row, or all for -1).
    void refreshAfterChange(int32_t layer);
    // x relative to the object area; scrolls when outside it.
    void moveCursorToPixel(int32_t x);
    // The Shift range selection of the cursor.
    void updateRangeSelection(int32_t frame);
    void repaintParts(bool full, bool layersChanged, bool framesChanged, bool cursorChanged, int32_t layer);
    // Every visible row gets a layer entry.
    void ensureLayerSlots();
    // The strip of zoom gauge and horizontal bar at the bottom or the top.
    void placeScrollBars();
    // Toggles displayScrollBarUp, lays out and repaints.
    void toggleScrollBarUp();

    // The object area's rectangle, the last pointer position over it and
    // the row height, in the window's pixels, as paste reads them.
    bool timelineArea(Edit::TimelineArea& area) const;

    // The edit service's current scene.
    Edit::Scene& scene() const;
    int32_t zoomValue() const;
    // x of a frame and frame at an x, relative to the ruler's or the object area's left edge.
    int32_t xOf(int64_t frame) const;
    int32_t frameAt(int64_t x) const;

    Edit::EditService* editService;
    TimelineSettings settings;
    int32_t visibleLayers = 0;
    int32_t visibleFrames = 0;
    int32_t layerRange = 0;
    int32_t frameRange = 0;
    int32_t lastCursorDrawn = -1;
    // Where the pointer last was over the object area; -1 once it left.
    int32_t mouseX = -1, mouseY = -1;

    Window::WindowControlHost host;
    Control::LayoutControl mainArea;
    Control::LayoutControl rulerRow;
    Control::LayoutControl layerRows;
    Control::LayoutControl scrollStrip;
    Control::ScrollBarControl verticalBar;
    Control::RectControl corner;
    // Its click chooses the current scene; its menu holds the scene commands.
    class SceneButtonControl : public Control::TextButtonControl {
    public:
        SceneButtonControl(EditComponent& owner, Window::WindowControl& parent);
        void contextMenu(int x, int y) override;
        void hoverTip() override;
        // The scenes in display order, the current one marked.
        void showSceneMenu();

    private:
        EditComponent& owner_;
    };
    SceneButtonControl sceneButton;
    TimeGaugeControl ruler;
    EditLayerHeaderControl header;
    EditLayerObjectControl objectArea;
    Control::ZoomGaugeControl zoomGauge;
    Control::ScrollBarControl horizontalBar;

private:
    void onCursorFrame(int32_t frame);
    void onSceneChanged();
    void onPlaybackFrame(int32_t frame);
    void onPlayingChanged(bool playing);
    // A drawing section over the whole panel.
    struct PanelSection;
};

}  // namespace Component
