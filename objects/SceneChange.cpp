#include "objects/SceneChange.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Log.h"
#include "core/StringConvert.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "filters/BlurFilters.h"
#include "filters/BokashiFilter.h"
#include "filters/FilterCommon.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"
#include "render/RenderWorker.h"
#include "shaders/LayerControlShaders.h"

namespace Effect {

namespace {

using Media::RenderBuffer;
using Media::ResourceBuffer;
using Params = SceneChangeEffect::SceneChangeParams;
using Define = SceneChangeEffect::SceneChangeDefine;
using Platform::Gpu::GpuLock;

// Shared blend states.
constexpr int blendOver = 0;
constexpr int blendReplace = 4;
// dest = source * (1 - m) + dest * m, and the other way round, m the second source's alpha.
constexpr int blendRevealBySecond = 5;
constexpr int blendCoverBySecond = 6;
// dest = source * (1 - factor) + dest * factor.
constexpr int blendTowardsDest = 21;
constexpr int twoTargetCopy = 7;
constexpr double pi = 3.14159265358979323846;

template <class Item>
Item* itemOf(const BuiltinEffect& effect, const wchar_t* name)
{
    auto* item = dynamic_cast<Item*>(effect.findItem(name));
    if (!item) throw System::makeNoteException("Effect::SceneChange", "item not found.", System::String::toAnsi(name));
    return item;
}

Resource::ResourceService& resources()
{
    return Resource::ResourceService::Get();
}

const std::shared_ptr<Platform::Gpu::BlendState>& blend(int index)
{
    return resources().blendStates.get(index);
}

void clearFrame(RenderBuffer& frame, const float (&colour)[4])
{
    if (!frame.renderTargetView) frame.createRenderTargetView();
    frame.Direct3D.context->clearRenderTargetView(frame.renderTargetView, colour);
}

constexpr float transparent[4] = {0, 0, 0, 0};

std::unique_ptr<ResourceBuffer> copyFrame(RenderBuffer& frame)
{
    return frame.toResourceBuffer(true);
}

void replaceFrame(RenderBuffer& frame, ResourceBuffer& image)
{
    if (!image.texture) {
        clearFrame(frame, transparent);
        return;
    }
    if (image.width == frame.width && image.height == frame.height && image.format == frame.format) {
        frame.Direct3D.context->copyResource(frame.texture, image.texture);
        return;
    }
    Media::FrameDraw::draw(resources().shaders.pixelShaders[Resource::ShaderList::copy], frame, image,
                           blend(blendReplace), nullptr);
}

// frame = image * (1 - factor) + frame * factor.
void mix(RenderBuffer& frame, ResourceBuffer& image, float factor)
{
    const float f[4] = {factor, factor, factor, factor};
    Media::FrameDraw::draw(resources().shaders.pixelShaders[Resource::ShaderList::copy], frame, image,
                           blend(blendTowardsDest), f);
}

int32_t roundAway(double v)
{
    return Filters::roundPixels(v);
}

// The image read at pixel + (dx, dy) over the frame; what falls outside it is left alone.
void drawShifted(Params& p, ResourceBuffer& image, int32_t dx, int32_t dy)
{
    const int32_t offset[4] = {dx, dy, 0, 0};
    p.frame->Direct3D.context->updateSubresource(p.resource->constants, offset);
    Media::FrameDraw::draw(p.resource->offset, *p.frame, image, p.resource->constants, blend(blendOver));
}

// The picture that moves and its progress: the before picture over the
// after picture, or with "反転" the after picture over the before picture
// the other way in time.
struct Moving {
    std::unique_ptr<ResourceBuffer> owned;
    ResourceBuffer* image;
    float x;
};

Moving moving(Params& p)
{
    Moving m{nullptr, p.before.get(), p.t};
    if (p.invert) {
        m.owned = copyFrame(*p.frame);
        replaceFrame(*p.frame, *p.before);
        m.image = m.owned.get();
        m.x = 1 - p.t;
    }
    return m;
}

// The divide count of the bands, at most half the frame's height.
uint32_t bands(const Params& p)
{
    const int32_t half = static_cast<int32_t>(p.frame->height / 2);
    return static_cast<uint32_t>(std::max(half >= p.divide ? p.divide : half, 1));
}

Render::OutputView flatView()
{
    Render::OutputView v;
    v.shine = 0.7f;
    return v;
}

void crossFade(Params& p, const Define&)
{
    mix(*p.frame, *p.before, p.t);
}

void fadeThrough(Params& p, const float (&colour)[4])
{
    const float x = 2 * p.t;
    if (x < 1) {
        clearFrame(*p.frame, colour);
        mix(*p.frame, *p.before, x);
    } else {
        p.before->clear(colour);
        mix(*p.frame, *p.before, x - 1);
    }
}

void slice(Params& p, const Define&)
{
    Moving m = moving(p);
    const auto o = static_cast<uint32_t>(std::max(std::trunc(static_cast<double>(p.frame->width) * m.x), 0.0));
    const uint32_t constants[4] = {p.vertical ? 0 : o, p.vertical ? o : 0, bands(p), 0};
    p.frame->Direct3D.context->updateSubresource(p.resource->constants, constants);
    Media::FrameDraw::draw(p.resource->slice, *p.frame, *m.image, p.resource->constants, blend(blendOver));
}

void randomLine(Params& p, const Define&)
{
    const uint32_t d = bands(p);
    const struct {
        float ratio;
        uint32_t divideX, divideY, pad;
    } constants{p.t, p.vertical ? d : 0, p.vertical ? 0 : d, 0};
    p.frame->Direct3D.context->updateSubresource(p.resource->constants, &constants);
    const auto& random = resources().noise0.get();
    if (!random->shaderResourceView) random->createShaderResourceView();
    if (!p.before->shaderResourceView) p.before->createShaderResourceView();
    Media::FrameDraw::draw(p.resource->randomLine, *p.frame, p.before->shaderResourceView, random->shaderResourceView,
                           &p.resource->constants, blend(blendOver));
}

void slide(Params& p, const Define&)
{
    Moving m = moving(p);
    const double w = p.frame->width, h = p.frame->height;
    const double a = p.angle * pi / 180, c = std::cos(a), s = std::sin(a);
    double dx, dy;
    if (std::abs(h * c) <= std::abs(w * s)) {
        dx = h * c / std::abs(s);
        dy = s <= 0 ? -h : h;
    } else {
        dy = w * s / std::abs(c);
        dx = c <= 0 ? -w : w;
    }
    drawShifted(p, *m.image, roundAway(dx * m.x), roundAway(dy * m.x));
}

void push(Params& p, const Define&)
{
    double ox = p.vertical ? 0 : p.frame->width, oy = p.vertical ? -static_cast<double>(p.frame->height) : 0;
    if (p.invert) ox = -ox, oy = -oy;
    auto after = copyFrame(*p.frame);
    clearFrame(*p.frame, transparent);
    drawShifted(p, *p.before, roundAway(ox * p.t), roundAway(oy * p.t));
    drawShifted(p, *after, roundAway((p.t - 1) * ox), roundAway((p.t - 1) * oy));
}

void swap(Params& p, const Define&)
{
    const double s = std::sin(pi * p.t), c = std::cos(pi * p.t);
    double e = p.invert ? s : -s, f = 0, g = p.frame->width;
    if (p.vertical) {
        g = p.frame->height;
        f = -e;
        e = 0;
    }
    auto after = copyFrame(*p.frame);
    clearFrame(*p.frame, transparent);
    Render::OutputView afterView = flatView(), beforeView = flatView();
    afterView.x = static_cast<float>(-e * g * 0.33);
    afterView.y = static_cast<float>(-f * g * 0.33);
    afterView.z = static_cast<float>((c + 1) * 512);
    beforeView.x = static_cast<float>(e * g * 0.33);
    beforeView.y = static_cast<float>(f * g * 0.33);
    beforeView.z = static_cast<float>((1 - c) * 512);
    // The farther first; each draw replaces what it covers.
    if (p.t < 0.5f) {
        p.effect->drawWithView(afterView, *p.frame, *after, false);
        p.effect->drawWithView(beforeView, *p.frame, *p.before, false);
    } else {
        p.effect->drawWithView(beforeView, *p.frame, *p.before, false);
        p.effect->drawWithView(afterView, *p.frame, *after, false);
    }
}

void shrinkTurn(Params& p, const Define&)
{
    Moving m = moving(p);
    Render::OutputView v = flatView();
    v.z = 8192 * m.x * m.x;
    v.rz = 360 * m.x;
    v.alpha = 1 - m.x * m.x;
    p.effect->drawWithView(v, *p.frame, *m.image, true);
}

void turn(Params& p, const Define&)
{
    auto after = copyFrame(*p.frame);
    clearFrame(*p.frame, transparent);
    const float angle = p.invert ? -180 * p.t : 180 * p.t;
    Render::OutputView v = flatView();
    float& axis = p.vertical ? v.rx : v.ry;
    if (p.t < 0.5f) {
        axis = angle;
        p.effect->drawWithView(v, *p.frame, *p.before, true);
    } else {
        axis = angle + 180;
        p.effect->drawWithView(v, *p.frame, *after, true);
    }
}

void cube(Params& p, const Define&)
{
    auto after = copyFrame(*p.frame);
    clearFrame(*p.frame, transparent);
    const float a = static_cast<float>(p.vertical ? p.frame->height : p.frame->width);
    const float d = p.invert ? -90.0f : 90.0f;
    Render::OutputView afterView = flatView(), beforeView = flatView();
    for (Render::OutputView* v : {&afterView, &beforeView}) {
        v->z = a / 2;
        v->cz = a / 2;
    }
    (p.vertical ? afterView.rx : afterView.ry) = (p.t - 1) * d;
    (p.vertical ? beforeView.rx : beforeView.ry) = p.t * d;
    if (p.t < 0.5f) {
        p.effect->drawWithView(afterView, *p.frame, *after, true);
        p.effect->drawWithView(beforeView, *p.frame, *p.before, true);
    } else {
        p.effect->drawWithView(beforeView, *p.frame, *p.before, true);
        p.effect->drawWithView(afterView, *p.frame, *after, true);
    }
}

// Strongest half way, none at either end.
double peak(float t)
{
    return 1 - std::abs(2.0 * t - 1);
}

void radial(Params& p, const Define&)
{
    const auto amount = static_cast<float>(peak(p.t) * 80);
    std::unique_ptr<ResourceBuffer> after;
    ResourceBuffer* source = p.before.get();
    if (p.t >= 0.5f) {
        after = copyFrame(*p.frame);
        source = after.get();
    }
    float cx = 0, cy = 0;
    auto blurred = Filters::defaultEffect<BlurFilter>().radialBlur(*source, cx, cy, amount, 0, 0, true);
    if (blurred) replaceFrame(*p.frame, *blurred);
}

void soften(Params& p, const Define&)
{
    const int32_t r = roundAway(peak(p.t) * 400);
    std::unique_ptr<ResourceBuffer> image = p.t < 0.5f ? std::move(p.before) : copyFrame(*p.frame);
    image = Filters::defaultEffect<BokashiFilter>().blur(std::move(image), r, 0.0f, BokashiFilter::modeEdge);
    if (image) replaceFrame(*p.frame, *image);
}

}  // namespace

const std::vector<Define>& SceneChangeEffect::defines()
{
    static const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    static const std::vector<Define> table = {
        {L"クロスフェード", crossFade, 0},
        {L"暗転", [](Params& p, const Define&) { fadeThrough(p, black); }, 0},
        {L"ホワイトアウト", [](Params& p, const Define&) { fadeThrough(p, white); }, 0},
        {L"スライス", slice, 0x25},
        {L"ランダムライン", randomLine, 0x24},
        {L"スライド", slide, 0x03},
        {L"押し出し", push, 0x21},
        {L"スワップ", swap, 0x21},
        {L"縮小回転", shrinkTurn, 0x01},
        {L"回転", turn, 0x21},
        {L"キューブ回転", cube, 0x21},
        {L"放射ブラー", radial, 0},
        {L"ぼかし", soften, 0},
    };
    return table;
}

SceneChangeResource::SceneChangeResource()
{
    GpuLock lock;
    using namespace Shaders::Embedded;
    slice.loadFromMemory(SceneChangeSlice.data, SceneChangeSlice.size);
    offset.loadFromMemory(SceneChangeOffset.data, SceneChangeOffset.size);
    randomLine.loadFromMemory(SceneChangeRandomLine.data, SceneChangeRandomLine.size);
    Filters::createConstantBuffer(constants, 16);
}

SceneChangeEffect::SceneChangeEffect()
    : type_(itemOf<EffectItemSelect>(*this, L"種類")),
      angle_(itemOf<EffectItemNumber>(*this, L"角度")),
      divide_(itemOf<EffectItemNumber>(*this, L"分割数")),
      blur_(itemOf<EffectItemNumber>(*this, L"ぼかし")),
      vertical_(itemOf<EffectItemCheck>(*this, L"縦方向")),
      invert_(itemOf<EffectItemCheck>(*this, L"反転")),
      keepAspect_(itemOf<EffectItemCheck>(*this, L"縦横比固定"))
{
}

float SceneChangeEffect::progress(int32_t frame, int32_t start, int32_t end)
{
    const double length = static_cast<double>(end) - start + 1;
    if (!(length > 0)) return 1;
    const double t = (static_cast<double>(frame) - (static_cast<double>(start) - 1)) / length;
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

void SceneChangeEffect::preLoadVideo(Render::ObjectContext& ctx)
{
    if (!ctx.worker || !ctx.scene || !ctx.object) return;
    const int32_t before = ctx.object->start - 1;
    ctx.preInput = ctx.worker->renderSceneFrame(*ctx.scene, before, ctx.frame - before, ctx.layer - 1);
}

void SceneChangeEffect::controlVideo(Render::ObjectContext& ctx)
{
    if (!ctx.preInput) {
        System::Log::warn("Effect::SceneChange::controlVideo", "no before frame buffer");
        return;
    }
    auto* before = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(ctx.preInput.get());
    if (!before) {
        System::Log::warn("Effect::SceneChange::controlVideo", "invalid before frame buffer");
        return;
    }
    RenderBuffer* frame = ctx.view.target;
    if (!frame || !frame->texture || !before->texture || !ctx.object) return;
    CommonResource& common = commonResource();

    const ValueContext v = ctx.valueContext();
    GpuLock lock;
    Params p;
    p.effect = this;
    p.resource = &common;
    p.before = before->toResourceBuffer(true);
    if (!p.before || !p.before->texture) return;
    p.frame = frame;
    p.t = progress(ctx.frame, ctx.object->start, ctx.object->end);
    p.angle = roundAway(angle_->getValue(v));
    p.divide = roundAway(divide_->getValue(v));
    p.blur = roundAway(blur_->getValue(v));
    p.vertical = vertical_->value;
    p.invert = invert_->value;
    p.keepAspect = keepAspect_->value;

    // The last frame shows the after picture whatever the transition's
    // rounding or soft edge would leave of the before picture there.
    if (p.t >= 1.0f) return;
    const int32_t type = type_->value;
    if (type >= wipeBase) {
        wipe(p, type - wipeBase);
        return;
    }
    const auto& table = defines();
    if (type < 0 || !table[static_cast<size_t>(type)].function) {
        System::Log::warn("Effect::SceneChange::controlVideo", "no scene change func");
        return;
    }
    const Define& define = table[static_cast<size_t>(type)];
    define.function(p, define);
}

void SceneChangeEffect::wipe(SceneChangeParams& p, int32_t index)
{
    const Resource::TransitionList& list = resources().transitionList;
    if (index < 0 || index >= list.count()) {
        System::Log::warn("Effect::SceneChange::wipe", "no scene change mask");
        return;
    }
    const float x = p.invert ? 1 - p.t : p.t;
    auto mask = list[index].createMaskImage(p.frame->width, p.frame->height, x, p.blur, p.keepAspect);
    if (!mask || !mask->texture) return;
    Media::FrameDraw::draw(resources().shaders.pixelShaders[twoTargetCopy], *p.frame, *p.before, *mask,
                           blend(p.invert ? blendCoverBySecond : blendRevealBySecond));
}

bool SceneChangeEffect::command(NotifyParam& param)
{
    if (param.code != EffectBase::notifyItemChanged) return false;
    // A new type shows its own items.
    if (param.scope) param.scope->refreshEffectPanels();
    return true;
}

void SceneChangeEffect::updateItemState()
{
    const int32_t type = type_->value;
    const auto& table = defines();
    const uint32_t mask = type >= wipeBase                                         ? wipeMask
                          : type >= 0 && type < static_cast<int32_t>(table.size()) ? table[type].mask
                                                                                   : 0;
    invert_->shown = (mask & 0x01) != 0;
    angle_->shown = (mask & 0x02) != 0;
    divide_->shown = (mask & 0x04) != 0;
    blur_->shown = (mask & 0x08) != 0;
    keepAspect_->shown = (mask & 0x10) != 0;
    vertical_->shown = (mask & 0x20) != 0;
}

std::shared_ptr<EffectBase> SceneChangeEffect::create()
{
    return std::make_shared<SceneChangeEffect>();
}

}  // namespace Effect
