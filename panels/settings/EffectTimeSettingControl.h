#pragma once
// The curve editor of the time-control panel: the easing curve of one
// time-controlled number drawn in a graph with a 10-pixel margin, its points
// and handles dragged with the mouse (one undo step a drag), points added and
// deleted, whole curves copied and pasted through a clipboard of its own, and
// the timeline cursor sought by a press on the empty graph. Every change is
// written into the item at once inside an edit scope.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "panels/settings/TimeCurve.h"
#include "platform/draw/Types.h"
#include "window/Menu.h"
#include "window/WindowControl.h"

namespace Edit {
class EditService;
class Object;
}  // namespace Edit
namespace Effect {
class EffectBase;
class EffectItemNumber;
}  // namespace Effect

namespace Component {

// The panel's view options the editor draws and snaps by.
struct TimeSettingView {
    int32_t displaySectionPosition = 0;
    int32_t displaySectionTime = 0;
};

class EffectTimeSettingControl : public Window::WindowControlRenderTarget {
public:
    using ControlAnchor = Component::ControlAnchor;
    enum Part : int32_t { partNone = 0, partEnd = 1, partMiddle = 2, partIncoming = 3, partOutgoing = 4 };
    // The most points drawn; a stored curve beyond it draws its first part.
    static constexpr int32_t segmentRoom = 256;

    EffectTimeSettingControl(Window::WindowControlHost& host, const TimeSettingView& view, int32_t x, int32_t y,
                             int32_t width, int32_t height);
    ~EffectTimeSettingControl() override;

    void mouseMove(int x, int y) override;
    void mouseDrag(int dx, int dy) override;
    void keyUp() override;
    void pressCancel() override;
    void leftDown(int x, int y) override;
    void contextMenu(int x, int y) override;
    void paint() override;
    void resize() override;

    // False when all three are the current target already.
    bool setTarget(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                   Effect::EffectItemNumber* item);
    // False when there was no target.
    bool clearTarget();
    bool hasTarget() const { return item_ != nullptr; }
    void setControlPoints(const std::vector<double>& list);
    std::vector<double> getControlPointParams() const;
    // A whole curve with an undo step of its own (paste, presets).
    void updateControlPoints(const std::vector<double>& list);
    void setTimePosition(int32_t frame);
    // The list into the item, or into every member of its linked group.
    void writeCurveParams(const std::vector<double>& list);
    void addControlPoint(double x, double y);
    void deleteControlPoint(int32_t index);
    void copyCurve();
    void pasteCurve();

    // The part under a point of the control; a change repaints.
    void hitTest(int x, int y);
    // One move of a part drag by the offsets from the press.
    void dragPart(int dx, int dy, bool shift);
    void seekFrame(int x);
    void endDrag();

    const std::shared_ptr<Edit::Object>& targetObject() const { return object_; }
    const std::shared_ptr<Effect::EffectBase>& targetEffect() const { return effect_; }
    Effect::EffectItemNumber* targetItem() const { return item_; }
    const std::vector<ControlAnchor>& points() const { return points_; }
    const std::vector<double>& clipboard() const { return clipboard_; }
    int32_t graphWidth() const { return w_; }
    int32_t graphHeight() const { return h_; }
    float timePosition() const { return timePosition_; }
    int32_t dragKind() const { return dragKind_; }
    // While its own edit scope runs: the refresh that scope's close brings
    // only reloads the points, and the editor repaints once after it.
    bool editing() const { return editing_; }

    int32_t hoverKind = partNone;
    int32_t hoverIndex = -1;
    // The lower part of the context menu: the panel's option items.
    std::function<void(Window::BaseMenu&)> optionMenu;

private:
    // An edit scope on the target, its own undo step when asked.
    template <class Change>
    void edit(bool ownStep, Change change);
    void writePoints();
    // The key positions of the target's movement, kept for the options.
    void refreshKeyPositions();
    double snapTime(double x) const;
    double snapPosition(double y) const;
    void drawControlPoint(const ControlAnchor& point, bool incoming, bool outgoing, int32_t highlight);
    Platform::Draw::Point screenOf(const ControlAnchor& point) const;

    const TimeSettingView& view_;
    Edit::EditService* editService_;
    std::shared_ptr<Edit::Object> object_;
    std::shared_ptr<Effect::EffectBase> effect_;
    Effect::EffectItemNumber* item_ = nullptr;
    int32_t w_ = 0, h_ = 0;
    int32_t dragKind_ = partNone;
    int32_t dragIndex_ = -1;
    ControlAnchor dragStart_;
    bool seeking_ = false;
    bool editing_ = false;
    float timePosition_ = -1;
    std::vector<ControlAnchor> points_;
    std::vector<double> clipboard_;
    std::vector<double> flat_;
    std::vector<double> keyPositions_;
    std::vector<Platform::Draw::BezierSegment> segments_;
};

}  // namespace Component
