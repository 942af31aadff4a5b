#include "objects/GroupControl.h"

#include "core/Failure.h"
#include "core/StringConvert.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"
#include "media/resource/RenderBuffer.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace Effect {

namespace {

using Platform::Math::degreeToRadian;
using Platform::Math::Matrix4;

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::GroupControl", "item not found.", System::String::toAnsi(name));
    return item;
}

}  // namespace

GroupControlEffect::GroupControlEffect()
    : MoveEffect(static_cast<EffectBase&>(*this)),
      x_(itemOf<EffectItemNumber>(*this, L"X")),
      y_(itemOf<EffectItemNumber>(*this, L"Y")),
      z_(itemOf<EffectItemNumber>(*this, L"Z")),
      rotationX_(itemOf<EffectItemNumber>(*this, L"X軸回転")),
      rotationY_(itemOf<EffectItemNumber>(*this, L"Y軸回転")),
      rotationZ_(itemOf<EffectItemNumber>(*this, L"Z軸回転")),
      zoom_(itemOf<EffectItemNumber>(*this, L"拡大率"))
{
    anchorGroup = itemOf<EffectItemNumberGroup>(*this, L"Group");
    zoomItem = zoom_;
}

void GroupControlEffect::controlVideo(Render::ObjectContext& ctx)
{
    const ValueContext v = ctx.valueContext();
    const auto x = static_cast<float>(x_->getValue(v));
    const auto y = static_cast<float>(y_->getValue(v));
    const auto z = static_cast<float>(z_->getValue(v));
    const auto rx = static_cast<float>(rotationX_->getValue(v));
    const auto ry = static_cast<float>(rotationY_->getValue(v));
    const auto rz = static_cast<float>(rotationZ_->getValue(v));
    const auto zoom = static_cast<float>(zoom_->getValue(v) * 0.01);
    const Matrix4 own = Matrix4::rotationZ(rz * degreeToRadian) * Matrix4::rotationY(ry * degreeToRadian) *
                        Matrix4::rotationX(rx * degreeToRadian) * Matrix4::scaling(zoom, zoom, zoom) *
                        Matrix4::translation(x, y, z);
    const bool ownFlat = zoom == 1.0f && z == 0.0f && rx == 0.0f && ry == 0.0f && rz == 0.0f;
    // The view at the time of the call is the enclosing group's.
    if (const Render::GroupVideoControlState* enclosing = ctx.view.groupState()) {
        groupMatrix = own * enclosing->groupMatrix;
        viewMatrix = enclosing->viewMatrix;
        flat = enclosing->flat && ownFlat;
        return;
    }
    groupMatrix = own;
    // The default camera at 1024, its vanishing point at the group's position.
    Render::OutputView screen;
    screen.x = x;
    screen.y = y;
    const Media::RenderBuffer* frame = ctx.view.target;
    viewMatrix = screen.getScreenMatrix(frame ? frame->width : 0, frame ? frame->height : 0);
    flat = ownFlat;
}

void GroupControlEffect::getOutputView(Render::ObjectContext& ctx, Render::OutputView& view)
{
    addPositionToView(ctx, view);
}

void GroupControlEffect::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t height)
{
    MoveEffect::collectAnchor(ctx, width, height);
}

bool GroupControlEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    return MoveEffect::anchorEvent(event);
}

std::shared_ptr<EffectBase> GroupControlEffect::create()
{
    return std::make_shared<GroupControlEffect>();
}

// ---------------------------------------------------------------------------

GroupAudioControlEffect::GroupAudioControlEffect()
    : volume_(itemOf<EffectItemNumber>(*this, L"音量")), pan_(itemOf<EffectItemNumber>(*this, L"左右"))
{
}

void GroupAudioControlEffect::controlAudio(Render::AudioObjectContext& ctx)
{
    const ValueContext v = ctx.valueContext();
    const double volume = volume_->getValue(v) * 0.01;
    double left = volume, right = volume;
    const double pan = pan_->getValue(v);
    if (pan > 0) left = left * (100.0 - pan) * 0.01;
    if (pan < 0) right = right * (100.0 + pan) * 0.01;
    gainLeft = static_cast<float>(left);
    gainRight = static_cast<float>(right);
    // The context's group at the time of the call is the enclosing one.
    if (const Render::GroupAudioControlState* enclosing = ctx.groupState()) {
        gainLeft *= enclosing->gainLeft;
        gainRight *= enclosing->gainRight;
    }
}

std::shared_ptr<EffectBase> GroupAudioControlEffect::create()
{
    return std::make_shared<GroupAudioControlEffect>();
}

}  // namespace Effect
