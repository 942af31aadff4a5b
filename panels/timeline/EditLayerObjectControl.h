#pragma once
// The object area of the timeline: every layer of the current scene a row,
// every object a bar. Hit testing (which object and which part of it lies
// under the pointer, 8 pixels of grace either side), the hover and focus
// records that repaint rows, the two tooltips, the temporary marks and the
// painting of rows.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "edit/ObjectListExtent.h"
#include "media/resource/ResourceMixins.h"
#include "media/resource/WindowTemporaryImage.h"
#include "panels/timeline/TextLayoutCache.h"
#include "window/MouseDragTracking.h"
#include "window/WindowControl.h"
#include "window/controls/ControlTheme.h"

namespace Edit {
class EditService;
class Object;
class Scene;
}  // namespace Edit

namespace Render {
class ObjectContextBase;
}

namespace Component {

class EditComponent;

enum ObjectHitPart : int32_t { Body = 0, StartEdge = 1, EndEdge = 2, SectionPoint = 3 };

enum ObjectDragMode : int32_t {
    None = 0,
    MoveObjects = 1,
    TrimStart = 2,
    TrimEnd = 3,
    MoveSectionPoint = 4,
    MoveCursor = 5,
    SelectRange = 6,
    ScrollView = 7
};

class EditLayerObjectControl : public Window::WindowControlRenderTarget,
                               public Resource::StrokeStyleResource,
                               public Event::EventInstance {
public:
    struct HitPart {
        int32_t part = Body;
        int32_t index = -1;
        bool operator==(const HitPart&) const = default;
    };
    struct DragState {
        int32_t mode = None;
        int32_t subMode = 0;
        int32_t startDisplayLayer = 0, startDisplayFrame = 0;
        int32_t startLayer = 0, startFrame = 0;
        int32_t currentLayer = 0, currentFrame = 0;
        // The grabbed object's start when the drag began.
        int32_t grabbedStart = 0;
        // Start (trim of starts) or end (trim of ends) frames at the press, in selection order.
        std::vector<int32_t> savedEdges;
    };
    struct HoverRecord {
        std::shared_ptr<Edit::Object> object;
        int32_t part = Body;
        int32_t index = -1;
        std::function<void(int32_t)> rowChanged;
    };
    struct FocusRecord {
        std::shared_ptr<Edit::Object> object;
        std::function<void(int32_t)> rowChanged;
    };
    struct RubberBand {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int32_t startX = 0, startY = 0;
        int32_t width = 0, height = 0;
    };

    // In the timeline's layer rows, the layer header's width from the left.
    EditLayerObjectControl(EditComponent& owner, Window::WindowControl& parent, int32_t left);
    ~EditLayerObjectControl() override;

    void mouseMove(int x, int y) override;
    void leftDown(int x, int y) override;
    void rightDown(int x, int y) override;
    void mouseDrag(int x, int y) override;
    bool dragKeyDown(uint32_t virtualKey) override;
    void keyUp() override;
    void cancelDrag() override;
    void pressCancel() override;
    void wheel(int x, int y, int delta) override;
    bool dragOver(int x, int y, Window::DropData& data) override;
    bool drop(int x, int y, Window::DropData& data) override;
    void dragLeave() override;
    void contextMenu(int x, int y) override;
    void mouseLeave() override;
    void hoverTip() override;
    void paint() override;

    // Coordinates relative to the control's top-left corner.
    int32_t frameAt(int64_t x) const;
    int32_t xOf(int64_t frame) const;
    int32_t layerAt(int32_t y) const;

    // The object within 8 pixels of the point, else empty.
    std::shared_ptr<Edit::Object> hitTestObject(int32_t x, int32_t y) const;
    // The mid point within 8 pixels of x, else -1.
    int32_t hitTestSectionPoint(const Edit::Object& object, int32_t x) const;
    HitPart hitTestPart(const Edit::Object& object, int32_t x) const;

    void clearHover();
    void setHover(const std::shared_ptr<Edit::Object>& object, HitPart part);
    void setFocusTarget(const std::shared_ptr<Edit::Object>& object);

    // The times of the grabbed edge or section point below its row.
    void showMoveTimeTip();
    // The text of showMoveTimeTip.
    std::wstring moveTimeText() const;
    // The hover tooltip's text: the first effect's name, and its display
    // name when that differs.
    std::wstring hoverText() const;

    // A guide line in the middle of the frame's cell, over saved pixels.
    void drawDropMarker(int32_t frame);
    // Puts the pixels saved under a mark back.
    void removeOverlay();
    bool holdsOverlay() const { return overlayHeld_; }
    // The play mark at the frame shown, over saved pixels.
    void drawPlayPosition(int32_t frame);

    // One row; nothing outside the visible layers.
    void paintLayerRow(int32_t layer);
    void drawLayerRange(int32_t start, int32_t end, bool isLast);
    void drawTempoGrid(int32_t f0, int32_t f1);
    // True when the name is to stay hidden.
    bool drawWaveform(const std::shared_ptr<Edit::Object>& object, int32_t f0, int32_t f1, int32_t left, int32_t right);
    void drawSectionMark(float x, float left, float right, int brush);
    // The nearest beat (or bar when beats lie too close) to the frame, or -1.
    int32_t findTempoGridFrame(int32_t frame) const;

    // Presses and drags (EditLayerObjectDrag.cpp).
    void startDragMode(int32_t mode, int32_t x, int32_t y);
    void startEditDrag(int32_t mode, int32_t x, int32_t y);
    void selectEdgeGroup();
    void selectInRange();
    void endDrag(bool releaseSelection);
    void finishDrag();
    void notifyTrimmedSources();

    // Edit steps with snapping (EditLayerObjectSteps.cpp); each runs in an
    // edit scope of its own and opens no undo step. Deltas come back reduced
    // to what was applied.
    void dragMove(int32_t x, int32_t y);
    void moveSelection(int32_t& dLayer, int32_t& dFrame);
    bool resolveMoveCollision(int32_t& dLayer, int32_t& dFrame, int32_t fallbackFrame);
    bool probeFootprint(int32_t layerOffset, int32_t base, int32_t& shift) const;
    void trimStart(int32_t& delta);
    void trimEnd(int32_t& delta);
    void moveSectionPoint(int32_t& delta);
    void clampStartDelta(const Edit::Object& object, int32_t& delta) const;
    void clampEndDelta(const Edit::Object& object, int32_t& delta) const;
    void snapDelta(int32_t& delta) const;
    void findSnapFrame(int32_t frame, int32_t& best) const;
    // The selection commands of the menu (EditLayerObjectMenu.cpp).
    void selectAllObjects();
    void selectObjectsFromCursor();
    void selectObjectsToCursor();
    // Adds the objects of unlocked layers the predicate holds for.
    void selectObjectsIf(const std::function<bool(const Edit::Object&)>& predicate);

    // The frame under x, snapped as a move's start is (EditLayerObjectDrop.cpp).
    int32_t dropFrame(int32_t x) const;

    Edit::EditService* editService;
    EditComponent* owner;
    Media::WindowTemporaryImage overlay;
    // What the dragged objects cover.
    Edit::ObjectListExtent footprint;
    DragState drag;
    HoverRecord hover;
    FocusRecord focus;
    RubberBand rubberBand;
    // Ctrl and the focus wait of the selection the clicks make.
    Window::MouseDragTracking tracking{*this};
    int32_t rowHeight;
    int32_t nameTop = 0;
    Control::ControlFont nameFont{3};

private:
    Edit::Scene& scene() const;
    bool grabbedFrame(const Edit::Object& object, int32_t& frame) const;
    void paintRow(int32_t layer);
    void paintObjects(const Edit::Scene& scene, int32_t layer, int32_t f0, int32_t f1, bool hidden);

    bool overlayHeld_ = false;
    int32_t rowWidth_ = 0;
    int32_t spanEnd_ = 0;
    TextLayoutCache names_;
    // The name being drawn; its room kept from row to row.
    std::wstring nameText_;
    // Asks sources for waveform positions; kept so that painting allocates nothing.
    std::unique_ptr<Render::ObjectContextBase> waveContext_;
};

}  // namespace Component
