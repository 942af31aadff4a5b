#include "render/RenderWorker.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "platform/gpu/GpuLock.h"
#include "platform/math/Matrix.h"
#include "platform/os/Clock.h"
#include "render/ResourceCache.h"

namespace Render {

using Effect::EffectBase;
namespace Gpu = Platform::Gpu;

namespace {

// Kept frame targets: one in use, one spare for the next request.
constexpr size_t framePoolSize = 2;

}  // namespace

RenderVideoWorker::RenderVideoWorker(Media::Direct3DService& d3d, Edit::EditService& edit,
                                     System::IniFile& mainSettings, const System::IniFile& systemConfig,
                                     const System::IniFile& styleConfig)
    : direct3d(&d3d), editService(&edit)
{
    temporaryImageCacheSize = systemConfig.getSection("Config").findValue("TemporaryImageCacheSize").toInt();
    binding_ = std::make_unique<System::Config::SectionBinding>(settings, mainSettings);
    const System::ColorRGBA mask = styleConfig.getSection("Color").findValue("ClippingObjectMask").toRGBA();
    clippingMaskColour = {mask.red * mask.alpha, mask.green * mask.alpha, mask.blue * mask.alpha, mask.alpha};
}

RenderVideoWorker::~RenderVideoWorker()
{
    requestThread.stop();
    objectThread.stop();
    previewAnchors.clear();
    binding_.reset();
    Gpu::GpuLock lock;
    lastObjectImage.reset();
    framePool_.clear();
}

int32_t* RenderVideoWorker::findSetting(const char* key)
{
    if (std::strcmp(key, "GridXY") == 0) return &gridXY;
    if (std::strcmp(key, "CameraGrid") == 0) return &cameraGrid;
    if (std::strcmp(key, "VisibleClippingObject") == 0) return &visibleClippingObject;
    if (std::strcmp(key, "CameraFreeView") == 0) return &cameraFreeView;
    return nullptr;
}

void RenderVideoWorker::requestRenderingFrame(RenderTaskType type, int32_t frame, FrameCallback callback)
{
    if (type == RenderTaskType::Preview) requestThread.cancel(static_cast<int32_t>(RenderTaskType::Preview));
    requestThread.post(static_cast<int32_t>(type),
                       [this, type, frame, callback = std::move(callback)] { renderFrame(type, frame, callback); });
}

std::unique_ptr<Media::ResourceBuffer> RenderVideoWorker::takeLastObjectImage()
{
    return std::move(lastObjectImage);
}

std::unique_ptr<Media::RenderBuffer> RenderVideoWorker::takeFrame()
{
    if (framePool_.empty()) return std::make_unique<Media::RenderBuffer>(direct3d->pixelFormat);
    auto frame = std::move(framePool_.back());
    framePool_.pop_back();
    return frame;
}

void RenderVideoWorker::giveBackFrame(std::unique_ptr<Media::RenderBuffer> frame)
{
    if (!frame) return;
    const bool sideBuffers = !frame->lights.empty() || !frame->shadows.empty() || frame->depthBuffer ||
                             frame->transparentBuffer || frame->transparentDepthBuffer || frame->normalBuffer ||
                             frame->normalTransparentBuffer;
    if (!sideBuffers && framePool_.size() < framePoolSize) {
        framePool_.push_back(std::move(frame));
        return;
    }
    Gpu::GpuLock lock;
    // Side buffers are made and cleared again when a frame first asks for
    // them; a reused frame must not show the last frame's depth or lights.
    frame->lights.clear();
    frame->shadows.clear();
    frame->depthBuffer.reset();
    frame->transparentBuffer.reset();
    frame->transparentDepthBuffer.reset();
    frame->normalBuffer.reset();
    frame->normalTransparentBuffer.reset();
    if (framePool_.size() < framePoolSize) framePool_.push_back(std::move(frame));
}

void RenderVideoWorker::renderFrame(RenderTaskType type, int32_t frame, const FrameCallback& callback)
{
    if (type == RenderTaskType::Playback && frame < playbackPosition.load()) return;
    const int64_t started = Platform::Os::performanceCounter();
    frameStarted = started;
    struct FrameHolder {
        RenderVideoWorker& worker;
        std::unique_ptr<Media::RenderBuffer> frame;
        ~FrameHolder() { worker.giveBackFrame(std::move(frame)); }
    } target{*this, takeFrame()};
    {
        ResourceCache cache(temporaryImageCacheSize);
        previewAnchors.clear();
        {
            Edit::ReadSection read(*editService);
            if (hooks.rollFrameUsage) hooks.rollFrameUsage();
            renderingScenes.clear();
            try {
                if (read.scene)
                    RenderSection section(*this, *read.scene, frame, *target.frame, cache,
                                          type == RenderTaskType::Preview ? &previewAnchors : nullptr, 0,
                                          RenderSection::allLayers, false);
                // The one context flush of the frame, after every task of
                // the walk; run by the object thread, which holds the GPU.
                objectThread.post([this] { direct3d->context->flush(); });
                objectThread.flush();
            } catch (...) {
                // The posted tasks point at the frame and the cache: they
                // finish before either goes.
                objectThread.flush();
                throw;
            }
        }
        // The callback runs without the project lock and may take the anchors.
        callback(frame, *target.frame, type == RenderTaskType::Preview ? previewAnchors : noAnchors_);
        noAnchors_.clear();
        const double ms = static_cast<double>(Platform::Os::performanceCounter() - started) * 1000.0 /
                          static_cast<double>(Platform::Os::performanceFrequency());
        System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame::task",
                             "rendered video frame [%d] %1.3lf ms", frame, ms);
    }
}

void RenderVideoWorker::postFirstTask(Media::RenderBuffer& target, uint32_t width, uint32_t height)
{
    objectThread.post([&target, width, height] {
        target.createTexture2D(width, height);
        if (!target.texture) return;
        if (!target.renderTargetView) target.createRenderTargetView();
        static const float clear[4] = {0, 0, 0, 0};
        target.Direct3D.context->clearRenderTargetView(target.renderTargetView, clear);
    });
}

void RenderVideoWorker::postLastTask()
{
    objectThread.post([this] { lastObjectImage.reset(); });
}

void RenderVideoWorker::postObjectTask(ObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    context.collectTargetObjects(EffectBase::mediaVideo);
    context.collectGroupObjects();
    context.preLoadVideo();
    objectThread.post([copy = context]() mutable { copy.renderObject(); });
    context.targets.reset();
}

void RenderVideoWorker::postControlTask(ObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    object->effects.front()->preLoadVideo(context);
    objectThread.post([copy = context]() mutable { copy.renderControl(); });
}

void RenderVideoWorker::flushCamera(ObjectContext& context, std::vector<RenderSection::Deferred>& deferred)
{
    if (!context.view.camera) return;
    const ObjectRef camera = context.view.camera;
    std::vector<RenderSection::Deferred> depthSorted, flat;
    for (auto& d : deferred) {
        const Edit::Object& o = *d.context.object;
        const bool threeD = o.camera && !o.clipping && o.effects.size() > 1 &&
                            !EffectTest::isNamed(*o.effects[1], ControlName::basicOutput);
        (threeD ? depthSorted : flat).push_back(std::move(d));
    }
    deferred.clear();
    // Nearer objects last; transparent ones after the opaque ones.
    for (auto& d : depthSorted) {
        const OutputView view = d.context.getOutputView();
        const auto p = Platform::Math::transform({0, 0, 0, 1}, view.getWorldMatrix() * view.getViewMatrix());
        if (p.z > 0 && p.w != 0) d.depth = p.z / p.w;
        if (view.alpha < 1.0f || view.blend != 0) d.depth -= 10000.0;
    }
    std::stable_sort(
        depthSorted.begin(), depthSorted.end(),
        [](const RenderSection::Deferred& a, const RenderSection::Deferred& b) { return a.depth > b.depth; });
    for (auto& d : depthSorted) postObjectTask(d.context, d.context.object);
    // The camera's closing call draws its 3D result into the frame.
    ObjectContext closing = context;
    closing.setObject(camera);
    objectThread.post([copy = std::move(closing)]() mutable { copy.renderControl(); });
    context.view.camera.reset();
    context.showCameraAnchor = false;
    for (auto& d : flat) {
        d.context.view.camera.reset();
        d.context.showCameraAnchor = false;
        postObjectTask(d.context, d.context.object);
    }
}

void RenderVideoWorker::postClippingObject(ObjectContext& context, const ObjectRef& object, RenderSection::Clip& clip)
{
    if (clip.object) finishClipping(context, clip);
    clip.object = object;
    clip.endLayer = 0;
    ObjectContext flat = context;
    flat.clippingDisplay = true;
    postObjectTask(flat, object);
    context.showClippingAnchor = false;
}

void RenderVideoWorker::finishClipping(ObjectContext&, RenderSection::Clip& clip)
{
    clip = {};
}

// ---------------------------------------------------------------------------

RenderAudioWorker::RenderAudioWorker(Edit::EditService& edit) : editService(&edit) {}

RenderAudioWorker::~RenderAudioWorker()
{
    requestThread.stop();
    objectThread.stop();
}

void RenderAudioWorker::requestRenderingAudio(RenderTaskType type, int32_t frame, AudioCallback callback)
{
    if (type == RenderTaskType::Preview) requestThread.cancel(static_cast<int32_t>(RenderTaskType::Preview));
    requestThread.post(static_cast<int32_t>(type),
                       [this, frame, callback = std::move(callback)] { renderAudio(frame, callback); });
}

void RenderAudioWorker::renderAudio(int32_t frame, const AudioCallback& callback)
{
    Media::AudioBuffer buffer;
    {
        Edit::ReadSection read(*editService);
        renderingScenes.clear();
        try {
            if (read.scene) RenderSection section(*this, *read.scene, frame, buffer);
            objectThread.flush();
        } catch (...) {
            objectThread.flush();
            throw;
        }
    }
    callback(frame, buffer);
}

void RenderAudioWorker::postFirstTask(AudioObjectContext& context)
{
    objectThread.post([copy = context]() mutable { copy.prepareOutput(); });
}

void RenderAudioWorker::postObjectTask(AudioObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    context.setRange();
    context.collectTargetObjects();
    context.collectGroupObjects();
    context.preLoadAudio();
    objectThread.post([copy = context]() mutable { copy.renderObject(); });
    context.targets.reset();
}

void RenderAudioWorker::postControlTask(AudioObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    context.setRange();
    object->effects.front()->preLoadAudio(context);
    objectThread.post([copy = context]() mutable { copy.renderControl(); });
}

}  // namespace Render
