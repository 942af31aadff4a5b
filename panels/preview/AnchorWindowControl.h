#pragma once
// The anchor layer of the preview: the handles of the frame on screen laid
// out in pixels over the video's rectangle, hit-tested, drawn over the frame,
// and the gestures on them (hover, clicks, drags with one undo step per drag,
// arrow keys, tooltips) handed to the owning effects. It is also the control
// the effects' drags read (Anchor::AnchorControl).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/draw/Brush.h"
#include "render/AnchorEvent.h"
#include "render/AnchorList.h"
#include "window/MouseDragTracking.h"
#include "window/WindowControl.h"

namespace Edit {
class EditService;
}
namespace Undo {
class UndoService;
}

namespace Anchor {

// What the layer asks of the object setting panel: its current section and
// its "SectionViewMode". Without the panel, section 0 and mode 2.
struct AnchorSectionSource {
    std::function<int32_t()> currentSection;
    std::function<int32_t()> sectionViewMode;
};

class AnchorWindowControl : public Window::WindowControlRenderTarget, public AnchorControl {
public:
    enum DragState : int32_t { dragNone = 0, dragLeft = 1, dragRight = 2 };
    enum Button : int32_t { buttonLeft = 0, buttonRight = 1 };

    AnchorWindowControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t width, int32_t height);
    ~AnchorWindowControl() override;

    // The drag-facing side.
    VideoRect getVideoRect() const override { return videoRect; }
    const AnchorList& getAnchorList() const override { return anchors; }
    std::span<const SnapPoint> getSnapPoints() const override { return snapPoints; }

    // Pixel shapes of every item from videoRect, the hit candidates and snap
    // points rebuilt, the hover found again by effect, index and flags.
    void layoutAnchors();
    // Inside the caller's paint.
    void drawAnchors();
    // Control pixels; the handle a press there takes, or null.
    AnchorItem* hitTest(int32_t x, int32_t y);
    AnchorItem* findCameraAnchor();
    // Before the context menu: the object of the handle at the control
    // pixel is selected (a key point stands for its object's position
    // handle); nothing while Ctrl is held.
    void selectObjectForMenu(int32_t x, int32_t y);

    void mouseMove(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void cancelDrag() override;
    bool dragKeyDown(uint32_t virtualKey) override;
    void keyUp() override;
    void leftDown(int x, int y) override;
    void rightDown(int x, int y) override;
    void mouseLeave() override;
    void pressCancel() override;
    void hoverTip() override;

    bool setHover(AnchorItem* item);
    void clearHover();
    void press(int32_t x, int32_t y, int32_t button, AnchorItem* item);
    void drag(int32_t dx, int32_t dy);
    void endDrag();

    // The shape a handle is drawn and hit with: its screen points, or the
    // box that stands for a rectangle too small to take a press.
    std::span<const Point> shapeOf(const AnchorItem& item) const;

    static AnchorSectionSource& sectionSource();

    VideoRect videoRect;
    AnchorList anchors;
    AnchorItem* hover = nullptr;
    std::shared_ptr<Effect::EffectBase> hoverEffect;
    int32_t hoverIndex = 0, hoverFlags = 0;
    std::vector<AnchorItem*> items;
    std::vector<SnapPoint> snapPoints;
    int32_t dragState = dragNone;
    int32_t dragOffsetX = 0, dragOffsetY = 0;
    std::vector<AnchorEvent> events;

protected:
    void layoutItem(AnchorItem& item, float cx, float cy, float hw, float hh);
    bool hitTestItem(const AnchorItem& item, float x, float y) const;
    void drawItem(const AnchorItem& item, const Platform::Draw::Brush& brush, float width,
                  const Platform::Draw::StrokeStyle* style, bool hovered);
    int brushFor(const AnchorItem& item) const;

    Edit::EditService* editService() const;
    Undo::UndoService* undoService() const;

private:
    bool objectSelected(const AnchorItem& item) const;
    const Platform::Draw::StrokeStyle* dashStyle();
    void beginUndo();
    void recordUndo(const std::shared_ptr<Effect::EffectBase>& effect);

    // Boxes of too-small rectangles, by item position (-1: none).
    std::vector<int32_t> boxOf_;
    std::vector<std::array<Point, 4>> boxes_;
    std::vector<AnchorItem*> candidates_;
    std::vector<const AnchorItem*> drawOrder_;
    Platform::Draw::SolidColorBrush colourBrush_{{1, 1, 1, 1}};
    std::shared_ptr<Platform::Draw::StrokeStyle> ownDash_;
    Window::MouseDragTracking tracking_{*this};
};

}  // namespace Anchor
