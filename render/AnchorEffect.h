#pragma once
// The anchor side of every effect whose numbers hold a position: what it adds
// to a preview frame's anchor list while the frame renders, and how a press,
// double click or drag of one of its anchors changes its numbers.
//
// The bases are mixed into a concrete effect beside its Effect::EffectBase
// (the built-in classes get theirs through the catalogue's item classes): the
// effect passes itself in, points the anchor group (and the zoom item of a
// MoveEffect) at its own items, and forwards its collectAnchor and
// anchorEvent to the base's.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/math/Matrix.h"
#include "render/AnchorList.h"

namespace Edit {
class Object;
}
namespace Anchor {
class AnchorEvent;
}
namespace Render {
class ObjectContext;
class OutputView;
}  // namespace Render

namespace Effect {

class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;

using Platform::Math::Matrix4;
using Platform::Math::Vector4;

// What the anchors ask of the object setting panel, which registers it when
// it starts. Without it no object counts as shown.
struct AnchorSettingPanel {
    // The object the panel shows (empty for none) and its current section.
    // Read on the render worker without a lock, as the panel keeps it.
    std::function<std::shared_ptr<Edit::Object>(int32_t& section)> shownObject;
    // Sets the current section from a frame of the shown object, records the
    // scene's cursor frame and redraws the panel (UI thread).
    std::function<void(int32_t frame)> setCurrentFrame;
};

class AnchorEffectBase {
public:
    using ObjectRef = std::shared_ptr<Edit::Object>;
    using EffectRef = std::shared_ptr<EffectBase>;

    explicit AnchorEffectBase(EffectBase& self) : self_(self) {}
    AnchorEffectBase(const AnchorEffectBase&) = delete;
    AnchorEffectBase& operator=(const AnchorEffectBase&) = delete;
    virtual ~AnchorEffectBase() = default;

    static void setSettingPanel(AnchorSettingPanel panel);

    // Adds this effect's anchors to the context's list, unless the effect
    // or its layer is locked, or it is a filter of an object out of focus.
    // The context's frame, section time and view position are kept.
    void collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height);
    // Codes 1 (drag step), 2 (press) and 3 (double click); others are not handled.
    bool anchorEvent(Anchor::AnchorEvent& event);

    virtual void addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height) = 0;
    virtual void dragAnchor(Anchor::AnchorEvent& event) = 0;
    // A 20-pixel point for a filter, 36 pixels for other effects.
    virtual Anchor::AnchorItem& createAnchor(Anchor::AnchorList& list, const ObjectRef& object, const EffectRef& effect,
                                             int32_t index, const Anchor::Point3& point, Matrix4 matrix, int32_t flags);
    // The anchors of the current position and of key point k; the base throws "not implement.".
    virtual void setCurrentAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t index, int32_t flags);
    virtual void setSectionAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t flags);
    // The projected anchor position at a time of the object; moves the context there.
    virtual Vector4 getAnchorPosition(Render::ObjectContext& ctx, double time) = 0;
    // The cross at a point; a filter's in the style colour "Anchor".
    virtual void addCenterCross(Anchor::AnchorList& list, const EffectRef& effect, const Anchor::Point3& point,
                                const Matrix4& matrix);

    // A press: the clipping-view button toggles the view, a key point
    // becomes the setting panel's current section.
    static void selectAnchorFrame(Anchor::AnchorEvent& event);
    // The sampled path of the anchor position over the object with an exact
    // point on every mid point, when some anchor number moves and every
    // movement shows paths.
    void addMotionPath(Render::ObjectContext& ctx, const EffectRef& self);

    // X, Y and, for the MoveEffect and XYZ families, Z.
    EffectItemNumberGroup* anchorGroup = nullptr;

protected:
    std::span<EffectItemNumber* const> anchorNumbers() const;
    // Some anchor number holds two or more values.
    bool anyKeyed() const;
    // Whether handles may exist for key k of an object with m mid points:
    // the value counts fit the key layout and some movement lets value k be edited.
    bool keyAdmissible(int32_t key, int32_t midPointCount) const;
    // The stored values of key k in units; false when a number has none for it.
    bool keyValues(int32_t key, int32_t midPointCount, float (&out)[3]) const;
    bool isFocusObject(const Render::ObjectContext& ctx) const;
    bool isFilter() const;
    // Moves the context to a time: frame, sub-frame 0, section time.
    static void moveTo(Render::ObjectContext& ctx, double time);
    static void moveToKey(Render::ObjectContext& ctx, int32_t key);

    EffectBase& self_;
};

// Outputs and the group and camera controls: X, Y, Z place the object in its parent space.
class MoveEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;

    void addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;
    Vector4 getAnchorPosition(Render::ObjectContext& ctx, double time) override;

    void addObjectAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height,
                         int32_t flags);
    void addEditHandles(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t width, int32_t height);
    void addKeyPointAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t width,
                           int32_t height, int32_t flags);
    // The source's "サイズ" number when this output's object starts with a
    // source whose size does not move, else the zoom item (maybe none).
    EffectItemNumber* getSizeItem(const Edit::Object& object) const;
    bool isSizeEditable(const Render::ObjectContext& ctx) const;
    // Moves the position to the nearest guide point within 8 pixels, per axis.
    void snapAnchorPosition(const Anchor::AnchorEvent& event, Vector4& moved) const;
    void dragEdge(Anchor::AnchorEvent& event);
    // The group and camera controls' view: X, Y, Z at the context's time added.
    void addPositionToView(const Render::ObjectContext& ctx, Render::OutputView& view) const;

    // Rewritten at every collection: anchors then refer to the object's
    // origin and no size edges are shown.
    bool centerAnchor = false;
    EffectItemNumber* zoomItem = nullptr;
};

// Filters with a centre point in the object's own plane: X, Y.
class MoveXYAnchorEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;

    void addAnchors(Render::ObjectContext& ctx, const EffectRef& self, int32_t width, int32_t height) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;
    void setCurrentAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t index, int32_t flags) override;
    void setSectionAnchor(Render::ObjectContext& ctx, const EffectRef& self, int32_t key, int32_t flags) override;
    Vector4 getAnchorPosition(Render::ObjectContext& ctx, double time) override;
};

// The basic movement filter, which gives the anchor slots itself.
class MoveXYZAnchorEffect : public AnchorEffectBase {
public:
    using AnchorEffectBase::AnchorEffectBase;
};

}  // namespace Effect
