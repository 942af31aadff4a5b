#include "tests/render/TestEffects.h"

#include <algorithm>
#include <cmath>

#include "edit/Object.h"
#include "media/AudioBuffer.h"
#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "platform/math/Matrix.h"
#include "render/AnchorList.h"

namespace RenderTest {

namespace Gpu = Platform::Gpu;

void Journal::add(std::string line)
{
    std::lock_guard l(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> Journal::lines()
{
    std::lock_guard l(mutex_);
    return lines_;
}

void Journal::clear()
{
    std::lock_guard l(mutex_);
    lines_.clear();
}

void TestEffect::note(const char* operation, const Render::ObjectContextBase& ctx)
{
    if (journal) journal->add(tag + ":" + operation + "@" + std::to_string(ctx.frame));
}

namespace {

void addAnchor(Render::ObjectContext& ctx, const std::string& tag)
{
    if (ctx.anchors) ctx.anchors->addImageButton(nullptr, nullptr, 0, 0).label = tag;
}

}  // namespace

// ---------------------------------------------------------------------------

ImageSource::ImageSource(std::string tag, Journal* journal, uint32_t width, uint32_t height, const float (&c)[4])
    : TestEffect(L"画像", kindInput, mediaVideo, std::move(tag), journal), width(width), height(height)
{
    std::copy(c, c + 4, colour);
}

void ImageSource::preLoadVideo(Render::ObjectContext& ctx)
{
    note("preload", ctx);
}

std::unique_ptr<Media::ResourceBuffer> ImageSource::inputVideo(Render::ObjectContext& ctx)
{
    note("input", ctx);
    if (during) during(ctx);
    if (width == 0 || height == 0) return nullptr;
    Gpu::GpuLock lock;
    if (!prepared) {
        prepared = std::make_unique<Media::ResourceBuffer>(width, height);
        prepared->clear(colour);
    }
    return prepared->clone();
}

// ---------------------------------------------------------------------------

void RectOutput::getOutputView(Render::ObjectContext&, Render::OutputView& view)
{
    view.x += x;
    view.y += y;
    view.alpha *= alpha;
    view.blend = blend;
}

void RectOutput::collectAnchor(Render::ObjectContext& ctx, int32_t width, int32_t)
{
    note("anchor", ctx);
    anchorSizes.push_back(width);
    addAnchor(ctx, tag);
}

void RectOutput::outputVideo(Render::ObjectContext& ctx, Media::ResourceBuffer& image)
{
    note("output", ctx);
    Media::RenderBuffer* frame = ctx.view.target;
    if (!frame || !frame->texture || !image.texture) return;
    const Render::OutputView view = ctx.getOutputView();
    const auto p = Platform::Math::project(0, 0, 0, view.getWorldMatrix() * view.getViewMatrix());
    const auto W = static_cast<int32_t>(frame->width), H = static_cast<int32_t>(frame->height);
    const auto w = static_cast<int32_t>(image.width), h = static_cast<int32_t>(image.height);
    const int32_t left = static_cast<int32_t>(std::lround((p.x + 1.0f) * 0.5f * W)) - w / 2;
    const int32_t top = static_cast<int32_t>(std::lround((1.0f - p.y) * 0.5f * H)) - h / 2;
    const int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int32_t x1 = std::min(left + w, W), y1 = std::min(top + h, H);
    if (x0 >= x1 || y0 >= y1) return;

    Gpu::GpuLock lock;
    auto& resources = Resource::ResourceService::Get();
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    if (!constants) Media::ConstantBufferCommon::create(constants, nullptr, 16);
    if (!image.shaderResourceView) image.createShaderResourceView();
    if (!frame->renderTargetView) frame->createRenderTargetView();
    Media::PixelShader* shader;
    std::shared_ptr<Gpu::BlendState> state;
    if (view.blend == 0) {
        struct {
            float alpha;
            int32_t offset[2];
            int32_t pad;
        } c{view.alpha, {-left, -top}, 0};
        context.updateSubresource(constants, &c);
        shader = &resources.shaders.pixelShaders[10];
        state = resources.blendStates.get(0);
        context.psSetShaderResource(0, image.shaderResourceView);
    } else {
        Media::ResourceBuffer& frameCopy = frame->copyAreaToPool({x0, y0, x1, y1});
        if (!frameCopy.shaderResourceView) frameCopy.createShaderResourceView();
        struct {
            int32_t blend;
            float alpha;
            int32_t offset[2];
        } c{view.blend, view.alpha, {-left, -top}};
        context.updateSubresource(constants, &c);
        shader = &resources.shaders.pixelShaders[25];
        state = resources.blendStates.get(view.blend >= 20 ? 4 : 0);
        context.psSetShaderResource(0, image.shaderResourceView);
        context.psSetShaderResource(1, frameCopy.shaderResourceView);
    }
    context.psSetConstantBuffer(0, constants);
    context.omSetRenderTargets(1, &frame->renderTargetView);
    context.rsSetViewport({static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                           static_cast<float>(y1 - y0), 0.0f, 1.0f});
    shader->drawFunction(shader, state, nullptr);
    context.psSetShaderResource(0, nullptr);
    context.psSetShaderResource(1, nullptr);
    context.omSetRenderTargets(0, nullptr);
}

// ---------------------------------------------------------------------------

FillFilter::FillFilter(std::string tag, Journal* journal, const float (&c)[4], bool returnsNothing)
    : TestEffect(L"塗り", kindFilter, mediaVideo, std::move(tag), journal), returnsNothing(returnsNothing)
{
    std::copy(c, c + 4, colour);
}

std::unique_ptr<Media::ResourceBuffer> FillFilter::filterVideo(Render::ObjectContext& ctx,
                                                               std::unique_ptr<Media::ResourceBuffer> input)
{
    note(("filter[" + std::to_string(ctx.object ? ctx.object->layer : -1) + "]").c_str(), ctx);
    sawAnchors.push_back(ctx.anchors != nullptr);
    if (filtersACopy) {
        Gpu::GpuLock lock;
        ctx.filterBuffer(input->clone(), this, nullptr);
    }
    if (returnsNothing) {
        Gpu::GpuLock lock;
        input.reset();
        return input;
    }
    Gpu::GpuLock lock;
    input->clear(colour);
    return input;
}

void FillFilter::collectAnchor(Render::ObjectContext& ctx, int32_t, int32_t)
{
    note("anchor", ctx);
    addAnchor(ctx, tag);
}

void FillFilter::preLoadVideo(Render::ObjectContext& ctx)
{
    note("preload", ctx);
}

// ---------------------------------------------------------------------------

void RangeControl::controlVideo(Render::ObjectContext& ctx)
{
    note(ctx.view.camera ? "control+camera" : "control", ctx);
}

void RangeControl::controlAudio(Render::AudioObjectContext& ctx)
{
    note("control", ctx);
}

void RangeControl::preLoadVideo(Render::ObjectContext& ctx)
{
    note("preload", ctx);
}

void RangeControl::collectAnchor(Render::ObjectContext& ctx, int32_t, int32_t)
{
    note(ctx.forceMotionPath ? "anchor+path" : "anchor", ctx);
    addAnchor(ctx, tag);
}

void GroupControl::controlVideo(Render::ObjectContext& ctx)
{
    RangeControl::controlVideo(ctx);
    // The group's own placement, inside its parent group when there is one.
    Render::OutputView own = ctx.view;
    own.x = dx;
    own.y = dy;
    own.group = ctx.view.group;
    groupMatrix = Platform::Math::Matrix4::translation(dx, dy, 0);
    if (const auto* parent = own.groupState()) groupMatrix = groupMatrix * parent->groupMatrix;
    Render::OutputView screen;
    screen.target = ctx.view.target;
    viewMatrix = screen.getViewMatrix();
}

void TimeControl::preLoadVideo(Render::ObjectContext& ctx)
{
    note("shift", ctx);
    ctx.frame += shift;
    ctx.time += shift;
}

void TimeControl::preLoadAudio(Render::AudioObjectContext& ctx)
{
    note("shift", ctx);
    ctx.frame += shift;
    ctx.time += shift;
}

// ---------------------------------------------------------------------------

std::unique_ptr<Media::AudioBlockBuffer> ConstantAudioSource::inputAudio(Render::AudioObjectContext& ctx)
{
    note("input", ctx);
    auto block = std::make_unique<Media::AudioBlockBuffer>();
    block->allocate(ctx.range.sampleCount, 2);
    for (int c = 0; c < 2; ++c) std::fill_n(block->getChannel(c), block->samples, value);
    return block;
}

void MixOutput::outputAudio(Render::AudioObjectContext& ctx, Media::AudioBlockBuffer& block)
{
    note("output", ctx);
    if (!ctx.output) return;
    const int n = std::min(block.samples, ctx.output->samples);
    for (int c = 0; c < 2; ++c) {
        float* out = ctx.output->getChannel(c);
        const float* in = block.getChannel(c);
        const float gain = c == 0 ? ctx.gainLeft : ctx.gainRight;
        for (int i = 0; i < n; ++i) out[i] += in[i] * gain;
    }
}

std::unique_ptr<Media::AudioBlockBuffer> GainFilter::filterAudio(Render::AudioObjectContext& ctx,
                                                                 std::unique_ptr<Media::AudioBlockBuffer> input)
{
    note("filter", ctx);
    for (int c = 0; c < 2; ++c) {
        float* s = input->getChannel(c);
        for (int i = 0; i < input->samples; ++i) s[i] *= gain;
    }
    return input;
}

}  // namespace RenderTest
