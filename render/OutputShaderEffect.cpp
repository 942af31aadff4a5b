#include "render/OutputShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/OutputView.h"

namespace Effect {

namespace Gpu = Platform::Gpu;
using Platform::Math::Matrix4;

namespace {

// Blend states of the shared list.
constexpr int blendOver = 0;
constexpr int blendReplace = 4;
// Rasterizer states of the shared list.
constexpr int rasterNoCull = 0;
constexpr int rasterCullBack = 1;

int32_t roundAway(double v)
{
    return static_cast<int32_t>(std::lround(v));
}

// The target pixels the image's quad can touch, a pixel wider on each side
// for filtering; the whole target when a corner lies behind the eye.
Gpu::Rect footprint(const Matrix4& objectToClip, uint32_t imageWidth, uint32_t imageHeight, uint32_t width,
                    uint32_t height)
{
    const float hw = static_cast<float>(imageWidth) * 0.5f, hh = static_cast<float>(imageHeight) * 0.5f;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const auto& c : corners) {
        const auto p = Platform::Math::transform({c[0], c[1], 0.0f, 1.0f}, objectToClip);
        if (!(p.w > 1e-6f)) return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        const float x = (p.x / p.w + 1.0f) * 0.5f * static_cast<float>(width);
        const float y = (1.0f - p.y / p.w) * 0.5f * static_cast<float>(height);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    auto clampTo = [](float v, uint32_t limit) {
        return static_cast<int32_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    return {clampTo(std::floor(left) - 1.0f, width), clampTo(std::floor(top) - 1.0f, height),
            clampTo(std::ceil(right) + 1.0f, width), clampTo(std::ceil(bottom) + 1.0f, height)};
}

}  // namespace

struct OutputShaderEffect::Pass {
    Matrix4 objectToClip;
    float alpha = 1.0f;
    int32_t blend = 0;  // as the program reads it
    const std::shared_ptr<Gpu::SamplerState>* sampler = nullptr;
    bool cull = false;
    int blendState = blendOver;
    Media::ResourceBuffer* image = nullptr;
    // Exactly one of the two targets.
    Media::RenderBuffer* frame = nullptr;
    Media::ResourceBuffer* target = nullptr;
};

const std::shared_ptr<Gpu::ShaderResourceView>& OutputShaderEffect::viewFor(Media::ResourceBuffer& image)
{
    if (image.shaderResourceView) return image.shaderResourceView;
    // Anything the device would refuse a view gets its own, which fails as it should.
    if (!image.texture || !(image.texture->desc().bindFlags & Gpu::Bind::shaderResource)) {
        image.createShaderResourceView();
        return image.shaderResourceView;
    }
    if (!imageView_) Media::Direct3DService::Get().device->createShaderResourceView(image.texture, imageView_);
    if (!imageView_) {
        image.createShaderResourceView();
        return image.shaderResourceView;
    }
    imageView_->texture = image.texture;
    return imageView_;
}

void OutputShaderEffect::releaseView()
{
    // The texture goes back to its pool with its image.
    if (imageView_) imageView_->texture.reset();
}

void OutputShaderEffect::drawPass(const Pass& pass)
{
    Media::ResourceBuffer& image = *pass.image;
    if (!image.texture || image.width == 0 || image.height == 0 || !shaderList) return;
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;

    std::shared_ptr<Gpu::RenderTargetView> targetView;
    uint32_t width = 0, height = 0;
    if (pass.frame) {
        if (!pass.frame->texture) return;
        if (!pass.frame->renderTargetView) pass.frame->createRenderTargetView();
        targetView = pass.frame->renderTargetView;
        width = pass.frame->width;
        height = pass.frame->height;
    } else {
        if (!pass.target->texture) return;
        if (!pass.target->renderTargetView) pass.target->createRenderTargetView();
        targetView = pass.target->renderTargetView;
        width = pass.target->width;
        height = pass.target->height;
    }

    // Modes other than 0 read what lies under the object.
    Media::ResourceBuffer* under = nullptr;
    std::unique_ptr<Media::ResourceBuffer> ownedCopy;
    if (pass.blend != 0) {
        if (pass.frame) {
            under = &pass.frame->copyAreaToPool(footprint(pass.objectToClip, image.width, image.height, width, height));
        } else {
            ownedCopy = pass.target->clone();
            under = ownedCopy.get();
        }
        if (!under->shaderResourceView) under->createShaderResourceView();
    }

    Resource::ObjectConstants constants;
    std::memcpy(constants.rows, pass.objectToClip.m, sizeof(constants.rows));
    constants.width = static_cast<float>(image.width);
    constants.height = static_cast<float>(image.height);
    constants.alpha = pass.alpha;
    constants.blend = pass.blend;
    context.updateSubresource(list.objectConstants, &constants);
    context.vsSetConstantBuffer(0, list.objectConstants);
    context.psSetConstantBuffer(0, list.objectConstants);

    d3d.setSamplerState(pass.sampler && *pass.sampler ? *pass.sampler : samplerStates->get(samplerClip));
    d3d.setBlendState(blendStates->get(pass.blendState));
    d3d.setRasterizerState(rasterizerStates->get(pass.cull ? rasterCullBack : rasterNoCull));
    d3d.setVertexShader(list.objectVertex);
    d3d.setPixelShader(list.objectPixel);

    context.psSetShaderResource(0, viewFor(image));
    if (under) context.psSetShaderResource(1, under->shaderResourceView);
    context.omSetRenderTargets(1, &targetView);
    context.rsSetViewport({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
    context.iaSetVertexBuffer(0, list.objectQuad, 20, 0);
    context.draw(4, 0);
    context.psSetShaderResource(0, nullptr);
    context.psSetShaderResource(1, nullptr);
    context.omSetRenderTargets(0, nullptr);
    releaseView();
}

void OutputShaderEffect::drawObject(Render::ObjectContext& ctx, Media::RenderBuffer& frame,
                                    Media::ResourceBuffer& image)
{
    const Render::OutputView view = ctx.getOutputView();
    if (!(view.alpha > 0.0f)) return;
    Render::OutputView placed = view;
    placed.target = &frame;
    Pass pass;
    pass.objectToClip = placed.getWorldMatrix() * placed.getViewMatrix();
    pass.alpha = view.alpha;
    pass.blend = view.blend >= 20 ? 0 : clampBlend(view.blend);
    pass.sampler = &view.samplerOverride;
    pass.cull = view.hideBackFace;
    pass.image = &image;
    pass.frame = &frame;
    drawPass(pass);
}

void OutputShaderEffect::drawToBuffer(const Render::OutputView& view, Media::ResourceBuffer& target,
                                      Media::ResourceBuffer& image)
{
    Pass pass;
    pass.objectToClip = view.getTransformMatrix() * view.getScreenMatrix(target.width, target.height);
    pass.alpha = view.alpha;
    pass.blend = view.blend;
    pass.blendState = view.blend >= 20 ? blendReplace : blendOver;
    pass.sampler = &view.samplerOverride;
    pass.cull = view.hideBackFace;
    pass.image = &image;
    pass.target = &target;
    drawPass(pass);
}

void OutputShaderEffect::drawOffscreen(Render::ObjectContext& ctx, Media::ResourceBuffer& target,
                                       Media::ResourceBuffer& image)
{
    Render::OutputView view = ctx.getOutputView();
    if (!view.camera && !view.group) {
        // The default screen is the target's.
        Pass pass;
        pass.objectToClip = view.getWorldMatrix() * view.getScreenMatrix(target.width, target.height);
        pass.sampler = &view.samplerOverride;
        pass.image = &image;
        pass.target = &target;
        drawPass(pass);
        return;
    }
    Pass pass;
    pass.objectToClip = view.getWorldMatrix() * view.getViewMatrix();
    pass.sampler = &view.samplerOverride;
    pass.image = &image;
    pass.target = &target;
    drawPass(pass);
}

void OutputShaderEffect::drawWithView(const Render::OutputView& view, Media::RenderBuffer& frame,
                                      Media::ResourceBuffer& image, bool keepBlend)
{
    Pass pass;
    pass.objectToClip = view.getTransformMatrix() * view.getScreenMatrix(frame.width, frame.height);
    pass.alpha = view.alpha;
    pass.sampler = &view.samplerOverride;
    pass.blendState = keepBlend ? blendOver : blendReplace;
    pass.image = &image;
    pass.frame = &frame;
    drawPass(pass);
}

void OutputShaderEffect::drawDirect(Render::ObjectContext& ctx, Media::RenderBuffer& frame,
                                    Media::ResourceBuffer& image)
{
    if (!image.texture || !frame.texture || !shaderList) return;
    const int32_t ox = roundAway((static_cast<double>(image.width) - frame.width) * 0.5 + (ctx.view.cx - ctx.view.x));
    const int32_t oy = roundAway((static_cast<double>(image.height) - frame.height) * 0.5 + (ctx.view.cy - ctx.view.y));
    const Render::OutputView view = ctx.getOutputView();
    // The image covers frame pixels p with p + offset inside it.
    const Gpu::Rect area{-ox, -oy, -ox + static_cast<int32_t>(image.width), -oy + static_cast<int32_t>(image.height)};
    const int32_t blend = clampBlend(view.blend);

    Gpu::GpuLock lock;
    auto& context = *Media::Direct3DService::Get().context;
    Resource::ShaderList& list = *shaderList;
    if (blend == 0) {
        const struct {
            float alpha;
            int32_t offset[2];
            int32_t unused;
        } constants{view.alpha, {ox, oy}, 0};
        context.updateSubresource(list.constantBuffer, &constants);
        context.psSetConstantBuffer(0, list.constantBuffer);
        Media::FrameDraw::draw(list.pixelShaders[10], frame, viewFor(image), blendStates->get(blendOver), &area);
        releaseView();
        return;
    }
    const struct {
        int32_t blend;
        float alpha;
        int32_t offset[2];
    } constants{blend, view.alpha, {ox, oy}};
    Media::ResourceBuffer& under = frame.copyAreaToPool(area);
    context.updateSubresource(list.constantBuffer, &constants);
    context.psSetConstantBuffer(0, list.constantBuffer);
    if (!under.shaderResourceView) under.createShaderResourceView();
    Media::FrameDraw::draw(list.pixelShaders[Resource::ShaderList::blendComposeOffset], frame, viewFor(image),
                           under.shaderResourceView, blendStates->get(blend >= 20 ? blendReplace : blendOver), &area);
    releaseView();
}

}  // namespace Effect
