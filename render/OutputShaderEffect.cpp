#include "render/OutputShaderEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/ConstantBuffer.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/VertexBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "media/resource/VertexList.h"
#include "platform/gpu/GpuLock.h"
#include "render/ObjectContext.h"
#include "render/ObjectSampling.h"
#include "render/OutputView.h"

namespace Effect {

namespace Gpu = Platform::Gpu;
using Platform::Math::Matrix4;

namespace {

// Blend states of the shared list.
constexpr int blendOver = 0;
constexpr int blendReplace = 4;
constexpr int blendMultiply = 11;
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

// Where the image's top-left texel lands, when the quad is drawn upright
// (neither mirrored nor turned) at its size.
bool uprightAt(const Matrix4& objectToClip, uint32_t imageWidth, uint32_t imageHeight, uint32_t width, uint32_t height,
               int64_t& x, int64_t& y)
{
    const float hw = static_cast<float>(imageWidth) * 0.5f, hh = static_cast<float>(imageHeight) * 0.5f;
    double px[2], py[2];
    for (int i = 0; i < 2; ++i) {
        const float s = i == 0 ? -1.0f : 1.0f;
        const auto p = Platform::Math::transform({s * hw, s * hh, 0.0f, 1.0f}, objectToClip);
        if (!(p.w > 1e-6f)) return false;
        px[i] = std::round((p.x / p.w + 1.0) * 0.5 * width);
        py[i] = std::round((1.0 - p.y / p.w) * 0.5 * height);
    }
    if (px[1] - px[0] != imageWidth || py[1] - py[0] != imageHeight) return false;
    x = static_cast<int64_t>(px[0]);
    y = static_cast<int64_t>(py[0]);
    return true;
}

// The view and size of a pass's target; false when it has no texture.
struct PassTarget {
    std::shared_ptr<Gpu::RenderTargetView> view;
    uint32_t width = 0, height = 0;
};

template <class Buffer>
bool targetOf(Buffer& buffer, PassTarget& out)
{
    if (!buffer.texture) return false;
    if (!buffer.renderTargetView) buffer.createRenderTargetView();
    out.view = buffer.renderTargetView;
    out.width = buffer.width;
    out.height = buffer.height;
    return true;
}

bool passTarget(Media::RenderBuffer* frame, Media::ResourceBuffer* target, PassTarget& out)
{
    return frame ? targetOf(*frame, out) : targetOf(*target, out);
}

// What lies under a pass: the area of the frame, copied through its pool, or
// a copy of all of an image target (kept in owned).
Media::ResourceBuffer* readUnder(Media::RenderBuffer* frame, Media::ResourceBuffer* target, const Gpu::Rect& area,
                                 std::unique_ptr<Media::ResourceBuffer>& owned)
{
    Media::ResourceBuffer* under = nullptr;
    if (frame) {
        under = &frame->copyAreaToPool(area);
    } else {
        owned = target->clone();
        under = owned.get();
    }
    if (!under->shaderResourceView) under->createShaderResourceView();
    return under;
}

void bindTarget(Gpu::DeviceContext& context, const PassTarget& target, Media::ResourceBuffer* under)
{
    if (under) context.psSetShaderResource(1, under->shaderResourceView);
    context.omSetRenderTargets(1, &target.view);
    context.rsSetViewport(
        {0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height), 0.0f, 1.0f});
}

void unbindPass(Gpu::DeviceContext& context)
{
    context.psSetShaderResource(0, nullptr);
    context.psSetShaderResource(1, nullptr);
    context.omSetRenderTargets(0, nullptr);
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
    Media::VertexList* geometry = nullptr;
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
    if (pass.geometry) {
        drawGeometry(pass);
        return;
    }
    Media::ResourceBuffer& image = *pass.image;
    if (!image.texture || image.width == 0 || image.height == 0 || !shaderList) return;
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;

    PassTarget target;
    if (!passTarget(pass.frame, pass.target, target)) return;

    const bool over = pass.blendState == blendOver;
    auto sampling = objectSampling(pass.objectToClip, image.width, image.height, target.width, target.height);
    // The one filtered sample of a halving is the footprint's average only
    // through a linear filter.
    const std::shared_ptr<Gpu::SamplerState>* sampler = pass.sampler && *pass.sampler ? pass.sampler : nullptr;
    if (sampling == Shaders::ObjectSampling::halved && sampler &&
        (*sampler)->desc.filter != static_cast<uint32_t>(Gpu::Filter::minMagMipLinear))
        sampling = Shaders::ObjectSampling::average2;
    // An opaque image drawn unscaled at whole pixels in the normal mode
    // replaces what lies under it by its texels: one colour over all of the
    // target is a clear, an upright image a copy, neither a pass.
    if (over && pass.blend == 0 && pass.alpha == 1.0f && !pass.cull && sampling == Shaders::ObjectSampling::fetch &&
        image.texture->desc().format == target.view->texture->desc().format && image.opaque()) {
        float colour[4];
        if (image.uniformColour(colour) &&
            coversTarget(pass.objectToClip, image.width, image.height, target.width, target.height)) {
            context.clearRenderTargetView(target.view, colour);
            return;
        }
        int64_t x, y;
        if (uprightAt(pass.objectToClip, image.width, image.height, target.width, target.height, x, y)) {
            const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
            const int64_t right = std::min<int64_t>(x + image.width, target.width);
            const int64_t bottom = std::min<int64_t>(y + image.height, target.height);
            if (left < right && top < bottom) {
                const Gpu::Box box{static_cast<uint32_t>(left - x),  static_cast<uint32_t>(top - y),    0,
                                   static_cast<uint32_t>(right - x), static_cast<uint32_t>(bottom - y), 1};
                context.copySubresourceRegion(target.view->texture, static_cast<uint32_t>(left),
                                              static_cast<uint32_t>(top), image.texture, &box);
            }
            return;
        }
    }

    // Under another blend state the general program keeps the arithmetic.
    Media::PixelShader& program =
        over || pass.blend == 0 || pass.blend >= 20 ? list.objectPixelFor(sampling, pass.blend) : list.objectPixel;
    // The modes that are no blend equation read what lies under the object:
    // a copy, unless the program reads its target in place.
    const bool readsFrame = over ? Resource::ShaderList::objectReadsFrame(pass.blend) : pass.blend != 0;
    Media::ResourceBuffer* under = nullptr;
    std::unique_ptr<Media::ResourceBuffer> ownedCopy;
    if (readsFrame && !program.readsTargetInPlace()) {
        const Gpu::Rect area =
            pass.frame ? footprint(pass.objectToClip, image.width, image.height, target.width, target.height)
                       : Gpu::Rect{};
        under = readUnder(pass.frame, pass.target, area, ownedCopy);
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

    d3d.setSamplerState(sampler ? *sampler : samplerStates->get(samplerClip));
    // An opaque image halved inside its own texels leaves nothing of the frame
    // under it: no blending to read the target for.
    const bool replaces =
        over && pass.blend == 0 && pass.alpha == 1.0f && sampling == Shaders::ObjectSampling::halved && image.opaque();
    d3d.setBlendState(blendStates->get(replaces ? blendReplace
                                       : over   ? Resource::ShaderList::objectBlendState(pass.blend)
                                                : pass.blendState));
    d3d.setRasterizerState(rasterizerStates->get(pass.cull ? rasterCullBack : rasterNoCull));
    d3d.setVertexShader(list.objectVertex);
    d3d.setPixelShader(program);

    context.psSetShaderResource(0, viewFor(image));
    bindTarget(context, target, under);
    context.iaSetPrimitiveTopology(Gpu::Topology::triangleStrip);
    context.iaSetVertexBuffer(0, list.objectQuad, 20, 0);
    // The quad lies inside its footprint: drawn there, what a clear of the
    // target must fill again is only that.
    const Gpu::Rect bounds = footprint(pass.objectToClip, image.width, image.height, target.width, target.height);
    context.setDrawBounds(&bounds);
    context.draw(4, 0);
    context.setDrawBounds(nullptr);
    unbindPass(context);
    releaseView();
}

void OutputShaderEffect::drawGeometry(const Pass& pass)
{
    Media::VertexList& geometry = *pass.geometry;
    Media::ResourceBuffer& image = *pass.image;
    const bool textured = geometry.isTextured();
    if (geometry.isEmpty() || !shaderList) return;
    if (textured && (!image.texture || image.width == 0 || image.height == 0)) return;
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;

    PassTarget target;
    if (!passTarget(pass.frame, pass.target, target)) return;

    // A list may cover any part of the target: the blend modes read a copy of all of it.
    Media::ResourceBuffer* under = nullptr;
    std::unique_ptr<Media::ResourceBuffer> ownedCopy;
    if (pass.blend != 0) {
        const Gpu::Rect all{0, 0, static_cast<int32_t>(target.width), static_cast<int32_t>(target.height)};
        under = readUnder(pass.frame, pass.target, all, ownedCopy);
    }

    Resource::Object3DConstants constants{};
    const Matrix4 columns = pass.objectToClip.transposed();
    std::memcpy(constants.projection, columns.m, sizeof(constants.projection));
    constants.alpha = pass.alpha;
    constants.blend = pass.blend;
    for (int i = 0; i < 4; ++i) constants.normalWorld[i * 5] = 1.0f;
    constants.shine = 0.7f;
    context.updateSubresource(list.constants3D, &constants);
    context.vsSetConstantBuffer(0, list.constants3D);
    context.psSetConstantBuffer(0, list.constants3D);

    d3d.setSamplerState(pass.sampler && *pass.sampler ? *pass.sampler : samplerStates->get(samplerClamp));
    d3d.setBlendState(blendStates->get(pass.blendState));
    d3d.setRasterizerState(rasterizerStates->get(pass.cull ? rasterCullBack : rasterNoCull));
    geometry.setShader();

    if (textured) context.psSetShaderResource(0, viewFor(image));
    bindTarget(context, target, under);
    geometry.draw();
    unbindPass(context);
    if (textured) releaseView();
}

void OutputShaderEffect::drawWithTexture(Media::ResourceBuffer* image, Media::VertexList& geometry)
{
    Gpu::GpuLock lock;
    auto& context = *Media::Direct3DService::Get().context;
    if (image && image->texture) context.psSetShaderResource(0, viewFor(*image));
    geometry.draw();
    unbindPass(context);
    releaseView();
}

void OutputShaderEffect::drawObject(Render::ObjectContext& ctx, Media::RenderBuffer& frame,
                                    Media::ResourceBuffer& image)
{
    Render::OutputView view = ctx.getOutputView();
    if (!(view.alpha > 0.0f)) return;
    view.target = &frame;
    Matrix4 world = view.getWorldMatrix();
    const bool camera = view.camera != nullptr;
    if (camera && view.orientation != 0) {
        ctx.fixedSize = true;
        if (view.orientation == 3) {
            if (const auto* c = view.cameraState()) {
                static const float origin[3] = {0, 0, 0};
                Matrix4 facing;
                if (Platform::Math::inverse(Render::lookToUpright(origin, c->look), facing)) world = facing * world;
            }
        }
    }
    if (camera || ctx.customGeometry) {
        draw3D(ctx, view, world, frame, image);
        return;
    }
    Pass pass;
    pass.objectToClip = world * view.getViewMatrix();
    pass.alpha = view.alpha;
    pass.blend = view.blend >= 20 ? 0 : clampBlend(view.blend);
    pass.sampler = &view.samplerOverride;
    pass.cull = view.hideBackFace;
    pass.image = &image;
    pass.frame = &frame;
    drawPass(pass);
}

namespace {

void storeColumns(float (&out)[16], const Matrix4& m)
{
    const Matrix4 t = m.transposed();
    std::memcpy(out, t.m, sizeof(out));
}

void bindSideBuffers(Media::RenderBuffer& frame, bool normals)
{
    Media::ResourceBuffer* buffers[5] = {&frame.getDepthBuffer(), &frame.getTransparentBuffer(),
                                         &frame.getTransparentDepthBuffer(), nullptr, nullptr};
    if (normals) {
        buffers[3] = &frame.getNormalBuffer();
        buffers[4] = &frame.getNormalTransparentBuffer();
    }
    std::shared_ptr<Gpu::UnorderedAccessView> views[5];
    const uint32_t count = normals ? 5 : 3;
    for (uint32_t i = 0; i < count; ++i) {
        if (!buffers[i]->unorderedAccessView) buffers[i]->createUnorderedAccessView();
        views[i] = buffers[i]->unorderedAccessView;
    }
    Media::FrameDraw::setRenderTargetAndUnorderedAccessViews(frame, count, views);
}

int32_t lightKind(const Media::LightRecord& light)
{
    int32_t kind;
    std::memcpy(&kind, &light.values[0], sizeof(kind));
    return kind;
}

Render::LightView lightView(const Media::LightRecord& light)
{
    Render::LightView v;
    v.offset[0] = light.values[1];
    v.offset[1] = light.values[2];
    v.offset[2] = light.values[3];
    v.extent = light.values[8];
    v.depth = light.values[9];
    return v;
}

constexpr size_t lightLimit = 8;

}  // namespace

void OutputShaderEffect::draw3D(Render::ObjectContext& ctx, const Render::OutputView& view, const Matrix4& world,
                                Media::RenderBuffer& frame, Media::ResourceBuffer& image)
{
    if (!frame.texture || !shaderList) return;
    const bool custom = ctx.customGeometry != nullptr;
    if (!custom && (!image.texture || image.width == 0 || image.height == 0)) return;
    if (custom && ctx.customGeometry->isEmpty()) return;
    const bool camera = view.camera != nullptr;
    const bool lit = camera && !frame.lights.empty();

    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;
    Media::VertexList& geometry =
        custom ? *ctx.customGeometry : Media::VertexListQuadPosUvCommon::getCenteredQuad(image.width, image.height);

    const Matrix4 objectToClip = world * view.getViewMatrix();
    Resource::Object3DConstants constants{};
    storeColumns(constants.projection, objectToClip);
    constants.alpha = view.alpha;
    constants.blend = view.blend >= 20 ? 0 : clampBlend(view.blend);
    if (lit) {
        Matrix4 normalWorld;
        if (!Platform::Math::inverse(world, normalWorld)) normalWorld = Matrix4{};
        std::memcpy(constants.normalWorld, normalWorld.m, sizeof(constants.normalWorld));
        constants.shine = view.shine;
    }
    context.updateSubresource(list.constants3D, &constants);
    context.vsSetConstantBuffer(0, list.constants3D);
    context.psSetConstantBuffer(0, list.constants3D);

    const auto& sampler =
        view.samplerOverride ? view.samplerOverride : samplerStates->get(custom ? samplerClamp : samplerClip);
    d3d.setSamplerState(sampler);
    d3d.setBlendState(blendStates->get(blendOver));
    d3d.setRasterizerState(rasterizerStates->get(view.hideBackFace ? rasterCullBack : rasterNoCull));

    const Gpu::Rect area = custom
                               ? Gpu::Rect{0, 0, static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)}
                               : footprint(objectToClip, image.width, image.height, frame.width, frame.height);
    if (camera) frame.addDrawn3D(area);
    if (constants.blend != 0) {
        Media::ResourceBuffer& under = frame.copyAreaToPool(area);
        if (!under.shaderResourceView) under.createShaderResourceView();
        context.psSetShaderResource(1, under.shaderResourceView);
    }
    if (image.texture) context.psSetShaderResource(0, viewFor(image));

    if (lit) {
        bindSideBuffers(frame, true);
        geometry.setShaderNormal();
        geometry.drawWithNormal();
    } else if (camera) {
        bindSideBuffers(frame, false);
        geometry.setShaderDepth();
        geometry.draw();
    } else {
        Media::FrameDraw::setRenderTarget(frame);
        geometry.setShader();
        geometry.draw();
    }
    context.psSetShaderResource(1, nullptr);
    context.omSetRenderTargets(0, nullptr);

    if (lit && view.blend == 0) {
        const size_t count = std::min(frame.lights.size(), lightLimit);
        for (size_t i = 0; i < count && i < frame.shadows.size(); ++i)
            if (lightKind(frame.lights[i]) == 2)
                castShadow(frame.lights[i], view, world, frame.getShadowBuffer(i), image, geometry, custom);
    }
    context.psSetShaderResource(0, nullptr);
    releaseView();
}

void OutputShaderEffect::castShadow(const Media::LightRecord& light, const Render::OutputView& view,
                                    const Matrix4& world, Media::ResourceBuffer& shadow, Media::ResourceBuffer& image,
                                    Media::VertexList& geometry, bool customGeometry)
{
    if (!shadow.texture || !shaderList) return;
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;
    float lightProjection[16];
    storeColumns(lightProjection, world * view.getOutputMatrix(lightView(light)));
    context.updateSubresource(list.lightProjection3D, lightProjection);
    context.vsSetConstantBuffer(1, list.lightProjection3D);
    d3d.setSamplerState(view.samplerOverride ? view.samplerOverride
                                             : samplerStates->get(customGeometry ? samplerClamp : samplerClip));
    d3d.setBlendState(blendStates->get(blendReplace));
    d3d.setRasterizerState(rasterizerStates->get(rasterNoCull));
    if (!shadow.unorderedAccessView) shadow.createUnorderedAccessView();
    context.omSetRenderTargetsAndUnorderedAccessViews(0, nullptr, 0, 1, &shadow.unorderedAccessView);
    context.rsSetViewport(
        {0.0f, 0.0f, static_cast<float>(shadow.width), static_cast<float>(shadow.height), 0.0f, 1.0f});
    if (image.texture) context.psSetShaderResource(0, viewFor(image));
    geometry.setShaderShadow();
    geometry.draw();
    context.omSetRenderTargets(0, nullptr);
}

void OutputShaderEffect::drawShadow(const Media::LightRecord& light, Render::ObjectContext& ctx,
                                    Media::ResourceBuffer& shadow, Media::ResourceBuffer& image,
                                    Media::VertexList* geometry)
{
    Render::OutputView view = ctx.getOutputView();
    if (!(view.alpha > 0.0f) || !shaderList) return;
    if (!geometry && (!image.texture || image.width == 0 || image.height == 0)) return;
    Gpu::GpuLock lock;
    const Matrix4 world = view.getWorldMatrix();
    Resource::Object3DConstants constants{};
    constants.alpha = view.alpha;
    auto& context = *Media::Direct3DService::Get().context;
    context.updateSubresource(shaderList->constants3D, &constants);
    context.vsSetConstantBuffer(0, shaderList->constants3D);
    Media::VertexList& g =
        geometry ? *geometry : Media::VertexListQuadPosUvCommon::getCenteredQuad(image.width, image.height);
    castShadow(light, view, world, shadow, image, g, geometry != nullptr);
    context.psSetShaderResource(0, nullptr);
    releaseView();
}

void OutputShaderEffect::bindDepthTargets(Media::RenderBuffer& frame)
{
    // What is drawn this way may reach any pixel.
    frame.addDrawn3D({0, 0, static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)});
    bindSideBuffers(frame, false);
}

void OutputShaderEffect::composeTransparent(Media::RenderBuffer& frame)
{
    if (!frame.texture || !shaderList || !frame.transparentBuffer) return;
    if (frame.drawn3D.left >= frame.drawn3D.right) return;
    Gpu::GpuLock lock;
    const bool normals = frame.normalBuffer && frame.normalTransparentBuffer;
    bindSideBuffers(frame, normals);
    {
        // Only where 3D drawing went; the pass leaves the side buffers clean there.
        Media::DrawAreaScope scope(&frame.drawn3D, frame.width, frame.height);
        if (scope.any())
            Media::FullFrameDraw::get().drawPosition(
                normals ? &shaderList->resolveClearingNormals : &shaderList->resolveClearing,
                blendStates->get(blendOver), nullptr);
    }
    Media::Direct3DService::Get().context->omSetRenderTargets(0, nullptr);
    frame.drawn3D = {};
}

void OutputShaderEffect::drawLighting(Render::ObjectContext& ctx, Media::RenderBuffer& frame, const float (&rays)[4][3])
{
    if (!frame.texture || !shaderList || frame.lights.empty()) return;
    if (frame.drawn3D.left >= frame.drawn3D.right) return;
    const Render::CameraControlState* camera = ctx.view.cameraState();
    if (!camera) return;
    Gpu::GpuLock lock;
    auto& d3d = Media::Direct3DService::Get();
    auto& context = *d3d.context;
    Resource::ShaderList& list = *shaderList;

    // The screen's quad, the rays as its normals.
    Media::VertexBufferCommon& quad = list.quadNormalBuffer3D;
    float* out = quad.records<float>();
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const int rayOf[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i, out += 10) {
        const float* r = rays[rayOf[i]];
        const float v[10] = {corners[i][0], corners[i][1], 0, r[0], r[1], r[2], 0, 0, 1, 0};
        std::memcpy(out, v, sizeof(v));
    }

    const float w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    Matrix4 unproject;
    if (!Platform::Math::inverse(camera->viewProjection, unproject)) return;
    const Matrix4 screenToWorld = Matrix4::rows({2.0f / w, 0, 0, 0,   //
                                                 0, -2.0f / h, 0, 0,  //
                                                 0, 0, 1, 0,          //
                                                 -1, 1, 0, 1}) *
                                  unproject;
    Render::OutputView view = ctx.view;
    view.target = &frame;
    Resource::LightingConstants c{};
    const size_t count = std::min(frame.lights.size(), lightLimit);
    float ambient[3] = {0, 0, 0}, remainder = 1.0f;
    for (size_t i = 0; i < count; ++i) {
        const Media::LightRecord& light = frame.lights[i];
        std::memcpy(&c.source[i], &light, sizeof(c.source[i]));
        const int32_t kind = lightKind(light);
        if (kind == 0)
            for (int k = 0; k < 3; ++k) ambient[k] += light.values[4 + k];
        if (kind == 2)
            storeColumns(c.projection[i],
                         screenToWorld * view.getOutputMatrix(lightView(light)) * Matrix4::scaling(1, -1, 1));
        remainder *= light.values[7];
    }
    c.lightNum = static_cast<int32_t>(count);
    for (int k = 0; k < 3; ++k) c.ambient[k] = ambient[k] + remainder;

    if (!lightingConstants_) Media::ConstantBufferCommon::create(lightingConstants_, nullptr, sizeof(c));
    context.updateSubresource(lightingConstants_, &c);
    context.psSetConstantBuffer(0, lightingConstants_);
    for (size_t i = 0; i < count; ++i) {
        if (lightKind(frame.lights[i]) != 2 || i >= frame.shadows.size() || !frame.shadows[i]) continue;
        Media::ResourceBuffer& map = *frame.shadows[i];
        if (!map.shaderResourceView) map.createShaderResourceView();
        context.psSetShaderResource(static_cast<uint32_t>(i), map.shaderResourceView);
    }
    // A light whose map nothing was drawn into reads the cleared map: unshadowed.
    for (size_t i = 0; i < count; ++i) {
        if (lightKind(frame.lights[i]) != 2 || (i < frame.shadows.size() && frame.shadows[i])) continue;
        Media::ResourceBuffer& map = frame.getShadowBuffer(i);
        if (!map.shaderResourceView) map.createShaderResourceView();
        context.psSetShaderResource(static_cast<uint32_t>(i), map.shaderResourceView);
    }
    d3d.setSamplerState(samplerStates->get(7));
    // No surface lies outside what 3D drawing touched.
    d3d.setRasterizerState(Media::FullFrameDraw::get().areaRasterizer);
    context.rsSetScissorRect(frame.drawn3D);
    d3d.setBlendState(blendStates->get(blendMultiply));
    d3d.setVertexShader(list.vertexShaders3D[6]);
    d3d.setPixelShader(list.lightingFor(static_cast<int>(std::min<size_t>(count, 8))));

    const auto pass = [&](const std::shared_ptr<Gpu::RenderTargetView>& target, Media::ResourceBuffer& depth,
                          Media::ResourceBuffer& normal) {
        if (!depth.unorderedAccessView) depth.createUnorderedAccessView();
        if (!normal.unorderedAccessView) normal.createUnorderedAccessView();
        const std::shared_ptr<Gpu::UnorderedAccessView> views[4] = {depth.unorderedAccessView, nullptr, nullptr,
                                                                    normal.unorderedAccessView};
        context.omSetRenderTargetsAndUnorderedAccessViews(1, &target, 1, 4, views);
        context.rsSetViewport({0.0f, 0.0f, w, h, 0.0f, 1.0f});
        d3d.drawVertexBuffer(quad);
        context.omSetRenderTargets(0, nullptr);
    };
    quad.update();
    quad.topology = static_cast<int32_t>(Gpu::Topology::triangleStrip);
    if (!frame.renderTargetView) frame.createRenderTargetView();
    pass(frame.renderTargetView, frame.getDepthBuffer(), frame.getNormalBuffer());
    Media::ResourceBuffer& layer = frame.getTransparentBuffer();
    if (!layer.renderTargetView) layer.createRenderTargetView();
    pass(layer.renderTargetView, frame.getTransparentDepthBuffer(), frame.getNormalTransparentBuffer());
    for (size_t i = 0; i < count; ++i) context.psSetShaderResource(static_cast<uint32_t>(i), nullptr);
}

void OutputShaderEffect::drawToBuffer(const Render::OutputView& view, Media::ResourceBuffer& target,
                                      Media::ResourceBuffer& image, Media::VertexList* geometry)
{
    Pass pass;
    pass.objectToClip = view.getTransformMatrix() * view.getScreenMatrix(target.width, target.height);
    pass.alpha = view.alpha;
    pass.blend = view.blend;
    pass.blendState = view.blend >= 20 ? blendReplace : blendOver;
    pass.sampler = &view.samplerOverride;
    pass.cull = view.hideBackFace;
    pass.image = &image;
    pass.geometry = geometry;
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
    Media::PixelShader& program = list.blendComposeFor(true, blend);
    static const std::shared_ptr<Gpu::ShaderResourceView> none;
    const std::shared_ptr<Gpu::ShaderResourceView>* under = &none;
    if (!program.readsTargetInPlace()) {
        Media::ResourceBuffer& copy = frame.copyAreaToPool(area);
        if (!copy.shaderResourceView) copy.createShaderResourceView();
        under = &copy.shaderResourceView;
    }
    context.updateSubresource(list.constantBuffer, &constants);
    context.psSetConstantBuffer(0, list.constantBuffer);
    Media::FrameDraw::draw(program, frame, viewFor(image), *under,
                           blendStates->get(blend >= 20 ? blendReplace : blendOver), &area);
    releaseView();
}

}  // namespace Effect
