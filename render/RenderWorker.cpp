#include "render/RenderWorker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"
#include "platform/math/Matrix.h"
#include "platform/os/Clock.h"
#include "render/ResourceCache.h"

namespace Render {

using Effect::EffectBase;
namespace Gpu = Platform::Gpu;

namespace {

// Frame targets used in turn, and how many are kept while the export reads
// the frames in place.
constexpr size_t framePoolSize = 2;
constexpr size_t frameReadsPoolSize = 4;

}  // namespace

void RenderWorkerBase::waitForRequests()
{
    requests_.flush();
}

void RenderWorkerBase::cancelRequests(RenderTaskType type)
{
    requests_.cancel(static_cast<int32_t>(type));
}

size_t RenderWorkerBase::queuedRequests() const
{
    return requests_.queuedCount();
}

void RenderWorkerBase::stop()
{
    requests_.stop();
    objects_.stop();
}

void RenderWorkerBase::postRequestTask(RenderTaskType type, std::function<void()> task)
{
    requests_.post(static_cast<int32_t>(type), std::move(task));
}

void RenderWorkerBase::waitForObjectTasks()
{
    objects_.flush();
}

RenderVideoWorker::RenderVideoWorker(Media::Direct3DService& d3d, Edit::EditService& edit,
                                     System::IniFile& mainSettings, const System::IniFile& systemConfig,
                                     const System::IniFile& styleConfig)
    : RenderWorkerBase(requestThread_, objectThread_), direct3d_(&d3d), editService_(&edit)
{
    temporaryImageCacheSize_ = systemConfig.getSection("Config").findValue("TemporaryImageCacheSize").toInt();
    binding_ = std::make_unique<System::Config::SectionBinding>(settings, mainSettings);
    const System::ColorRGBA mask = styleConfig.getSection("Color").findValue("ClippingObjectMask").toRGBA();
    clippingMaskColour_ = {mask.red * mask.alpha, mask.green * mask.alpha, mask.blue * mask.alpha, mask.alpha};
}

RenderVideoWorker::~RenderVideoWorker()
{
    requestThread_.stop();
    objectThread_.stop();
    previewAnchors_.clear();
    binding_.reset();
    Gpu::GpuLock lock;
    lastObjectImage_.reset();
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

void RenderVideoWorker::postObjectThreadTask(std::function<void()> task)
{
    objectThread_.post(std::move(task));
}

void RenderVideoWorker::requestRenderingFrame(RenderTaskType type, int32_t frame, FrameCallback callback)
{
    if (type == RenderTaskType::Preview) requestThread_.cancel(static_cast<int32_t>(RenderTaskType::Preview));
    requestThread_.post(static_cast<int32_t>(type),
                        [this, type, frame, callback = std::move(callback)] { renderFrame(type, frame, callback); });
}

std::unique_ptr<Media::ResourceBuffer> RenderVideoWorker::takeLastObjectImage()
{
    return std::move(lastObjectImage_);
}

std::unique_ptr<Media::RenderBuffer> RenderVideoWorker::takeFrame()
{
    {
        std::lock_guard lock(framePoolMutex_);
        // The oldest target, and a second one made while only one exists:
        // a frame's first write into the target the last frame's read-back
        // pass still samples would wait for that pass, and the rasteriser
        // would then wait for the write. A target whose pixels are still
        // being read is never written.
        if (framePool_.size() >= framePoolSize || framesMade_ >= framePoolSize)
            for (auto it = framePool_.begin(); it != framePool_.end(); ++it)
                if (!(*it)->texture || !(*it)->texture->reading()) {
                    auto frame = std::move(*it);
                    framePool_.erase(it);
                    return frame;
                }
        ++framesMade_;
    }
    return std::make_unique<Media::RenderBuffer>(direct3d_->pixelFormat);
}

void RenderVideoWorker::giveBackFrame(std::unique_ptr<Media::RenderBuffer> frame)
{
    if (!frame) return;
    // A reused frame must not show this frame's depth or lights: the side
    // buffers are cleared in place and kept, so the next 3D frame makes none.
    if (!frame->lights.empty() || !frame->shadows.empty() || frame->drawn3D.left < frame->drawn3D.right)
        frame->clearSideBuffers();
    std::lock_guard poolLock(framePoolMutex_);
    if (framePool_.size() < frameReadsPoolSize) framePool_.push_back(std::move(frame));
}

std::shared_ptr<RenderVideoWorker::RenderingBuffer> RenderVideoWorker::renderSceneFrame(Edit::Scene& scene,
                                                                                        int32_t frame,
                                                                                        int32_t playOffset,
                                                                                        int32_t lastLayer)
{
    auto result = std::make_shared<RenderingBuffer>(direct3d_->pixelFormat);
    auto cache = std::make_shared<ResourceCache>(temporaryImageCacheSize_);
    {
        RenderSection section(*this, scene, frame, *result, *cache, nullptr, playOffset, lastLayer, true);
    }
    // Both outlive every task of the nested walk.
    objectThread_.post([result, cache] {});
    return result;
}

void RenderVideoWorker::requestSceneImage(Edit::Scene& scene, int32_t frame, SceneImageCallback callback)
{
    struct Held {
        RenderVideoWorker& worker;
        std::unique_ptr<Media::RenderBuffer> target;
        ResourceCache cache;
        Held(RenderVideoWorker& w) : worker(w), target(w.takeFrame()), cache(w.temporaryImageCacheSize_) {}
        ~Held() { worker.giveBackFrame(std::move(target)); }
    };
    auto held = std::make_shared<Held>(*this);
    {
        RenderSection section(*this, scene, frame, *held->target, held->cache, nullptr, 0, RenderSection::allLayers,
                              false);
    }
    objectThread_.post([held, callback = std::move(callback)] {
        std::shared_ptr<Media::ImageBuffer> image = held->target->copyToImageBuffer();
        callback(std::move(image));
    });
}

void RenderVideoWorker::renderFrame(RenderTaskType type, int32_t frame, const FrameCallback& callback)
{
    if (type == RenderTaskType::Playback && frame < playbackPosition_.load()) return;
    const int64_t started = Platform::Os::performanceCounter();
    frameStarted_ = started;
    struct FrameHolder {
        RenderVideoWorker& worker;
        std::unique_ptr<Media::RenderBuffer> frame;
        ~FrameHolder() { worker.giveBackFrame(std::move(frame)); }
    } target{*this, takeFrame()};
    {
        if (!frameCache_) frameCache_ = std::make_unique<ResourceCache>(temporaryImageCacheSize_);
        ResourceCache& cache = *frameCache_;
        cache.reset(temporaryImageCacheSize_);
        // Nothing of this frame's images outlives it, also when it throws.
        struct Emptied {
            ResourceCache& cache;
            int64_t budget;
            ~Emptied() { cache.reset(budget); }
        } emptied{cache, temporaryImageCacheSize_};
        previewAnchors_.clear();
        {
            Edit::ReadSection read(*editService_);
            if (hooks.rollFrameUsage) hooks.rollFrameUsage();
            renderingScenes.clear();
            try {
                if (read.scene)
                    RenderSection section(*this, *read.scene, frame, *target.frame, cache,
                                          type == RenderTaskType::Preview ? &previewAnchors_ : nullptr, 0,
                                          RenderSection::allLayers, false);
                // The one context flush of the frame, after every task of
                // the walk; run by the object thread, which holds the GPU.
                objectThread_.post([this] { direct3d_->context->flush(); });
                objectThread_.flush();
            } catch (...) {
                // The posted tasks point at the frame and the cache: they
                // finish before either goes.
                objectThread_.flush();
                throw;
            }
        }
        // The callback runs without the project lock and may take the anchors.
        callback(frame, *target.frame, type == RenderTaskType::Preview ? previewAnchors_ : noAnchors_);
        noAnchors_.clear();
        const double ms = static_cast<double>(Platform::Os::performanceCounter() - started) * 1000.0 /
                          static_cast<double>(Platform::Os::performanceFrequency());
        System::Log::verbose("Render::RenderVideoWorker::requestRenderingFrame::task",
                             "rendered video frame [%d] %1.3lf ms", frame, ms);
    }
}

void RenderVideoWorker::postFirstTask(Media::RenderBuffer& target, uint32_t width, uint32_t height)
{
    objectThread_.post([&target, width, height] {
        target.createTexture2D(width, height);
        if (!target.texture) return;
        if (!target.renderTargetView) target.createRenderTargetView();
        static const float clear[4] = {0, 0, 0, 0};
        target.Direct3D.context->clearRenderTargetView(target.renderTargetView, clear);
    });
}

void RenderVideoWorker::postLastTask()
{
    objectThread_.post([this] { lastObjectImage_.reset(); });
}

void RenderVideoWorker::postObjectTask(ObjectContext& context, const ObjectRef& object)
{
    auto& slot = contexts_.acquire();
    try {
        context.setObject(object);
        context.collectTargetObjects(EffectBase::mediaVideo, slot.targets);
        context.collectGroupObjects();
        context.preLoadVideo();
        slot.context = context;
    } catch (...) {
        context.targets.reset();
        contexts_.release(slot);
        throw;
    }
    context.targets.reset();
    objectThread_.post([&slot] { slot.run(&ObjectContext::renderObject); });
}

void RenderVideoWorker::postControlTask(ObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    object->effects.front()->preLoadVideo(context);
    auto& slot = contexts_.acquire();
    slot.context = context;
    // What the control's pre-load left (a before-frame) belongs to its task alone.
    context.preInput.reset();
    objectThread_.post([&slot] { slot.run(&ObjectContext::renderControl); });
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
    // By the depth of the transformed origin, largest (nearest) first; the
    // transparent and blended ones after all the opaque ones.
    for (auto& d : depthSorted) {
        const OutputView view = d.context.getOutputView();
        const auto p = Platform::Math::transform({0, 0, 0, 1}, view.getWorldMatrix() * view.getViewMatrix());
        d.depth = p.z > 0 && p.w != 0 ? p.z / p.w : p.z;
        if (view.alpha < 1.0f || view.blend != 0) d.depth -= 10000.0;
    }
    std::stable_sort(
        depthSorted.begin(), depthSorted.end(),
        [](const RenderSection::Deferred& a, const RenderSection::Deferred& b) { return a.depth > b.depth; });
    for (auto& d : depthSorted) postObjectTask(d.context, d.context.object);
    // The camera's closing call draws its 3D result into the frame.
    ObjectContext closing = context;
    if (context.view.cameraRecord && context.view.cameraRecord->object == camera)
        closing.ownCameraRecord = std::const_pointer_cast<CameraRecord>(context.view.cameraRecord);
    postControlTask(closing, camera);
    // Only the first camera range of a frame shows the camera's own anchor.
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
    if (!clip.open()) {
        clip.backdrop =
            std::shared_ptr<Media::ResourceBuffer>(Media::ResourceBuffer::create(0, 0, direct3d_->pixelFormat));
        clip.coverage = std::make_shared<Media::RenderBuffer>(direct3d_->maskFormat);
        clip.endLayer = 0;
        // The frame as it was when the clip opened, and an empty mask of its size.
        objectThread_.post([target = context.view.target, backdrop = clip.backdrop, coverage = clip.coverage] {
            if (!target || !target->texture) return;
            const uint32_t w = std::min(target->width, 16384u), h = std::min(target->height, 16384u);
            if (!backdrop->texture || backdrop->width != w || backdrop->height != h) {
                backdrop->release();
                backdrop->width = w;
                backdrop->height = h;
                backdrop->createTexture2D(nullptr, false);
            }
            backdrop->Direct3D.context->copyResource(backdrop->texture, target->texture);
            coverage->createTexture2D(target->width, target->height);
            if (!coverage->renderTargetView) coverage->createRenderTargetView();
            static const float none[4] = {0, 0, 0, 0};
            coverage->Direct3D.context->clearRenderTargetView(coverage->renderTargetView, none);
        });
    }
    // The clipping object lands in the mask, not in the frame.
    ObjectContext masked = context;
    masked.view.target = clip.coverage.get();
    masked.clippingDisplay = true;
    postObjectTask(masked, object);
    context.showClippingAnchor = false;
}

void RenderVideoWorker::finishClipping(ObjectContext& context, RenderSection::Clip& clip)
{
    if (!clip.open()) return;
    objectThread_.post([this, target = context.view.target, preview = context.anchors != nullptr,
                        backdrop = std::move(clip.backdrop), coverage = std::move(clip.coverage)] {
        if (!target || !target->texture || !backdrop->texture || !coverage->texture) return;
        auto& resources = Resource::ResourceService::Get();
        if (!backdrop->shaderResourceView) backdrop->createShaderResourceView();
        const auto& mask = coverage->createShaderResourceView();
        // Outside the clipping objects' coverage the frame goes back to what
        // it was when the clip opened.
        Media::FrameDraw::draw(resources.shaders.pixelShaders[7], *target, backdrop->shaderResourceView, mask, nullptr,
                               resources.blendStates.get(5));
        if (preview && visibleClippingObject != 0) {
            auto& shaders = resources.shaders;
            std::copy(clippingMaskColour_.begin(), clippingMaskColour_.end(), shaders.constantValues);
            shaders.updateConstantBuffer();
            Media::FrameDraw::draw(shaders.pixelShaders[8], *target, mask, nullptr, &shaders.constantBuffer,
                                   resources.blendStates.get(0));
        }
    });
    clip = {};
}

// ---------------------------------------------------------------------------

RenderAudioWorker::RenderAudioWorker(Edit::EditService& edit)
    : RenderWorkerBase(requestThread_, objectThread_), editService_(&edit)
{
}

RenderAudioWorker::~RenderAudioWorker()
{
    requestThread_.stop();
    objectThread_.stop();
}

void RenderAudioWorker::requestRenderingAudio(RenderTaskType type, int32_t frame, AudioCallback callback)
{
    if (type == RenderTaskType::Preview) requestThread_.cancel(static_cast<int32_t>(RenderTaskType::Preview));
    requestThread_.post(static_cast<int32_t>(type),
                        [this, frame, callback = std::move(callback)] { renderAudio(frame, callback); });
}

void RenderAudioWorker::renderAudio(int32_t frame, const AudioCallback& callback)
{
    Media::AudioBuffer buffer;
    {
        Edit::ReadSection read(*editService_);
        renderingScenes.clear();
        try {
            if (read.scene) RenderSection section(*this, *read.scene, frame, buffer);
            objectThread_.flush();
        } catch (...) {
            objectThread_.flush();
            throw;
        }
    }
    callback(frame, buffer);
}

std::shared_ptr<RenderAudioWorker::RenderingBuffer> RenderAudioWorker::requestSceneAudio(Edit::Scene& scene,
                                                                                         int32_t frame)
{
    auto result = std::make_shared<RenderingBuffer>();
    // Until the samples are there, renders join the hold of the one waiting
    // for them: an audio request queued before this task must not wait for
    // the lock behind an edit that waits for that render. The event is set
    // however the task ends, unrun when the worker stops included.
    struct Pending {
        Sync::ReadWriteLock& lock;
        std::shared_ptr<RenderingBuffer> result;
        ~Pending()
        {
            result->event.set();
            lock.endJoin();
        }
    };
    Sync::ReadWriteLock& lock = editService_->getLock();
    lock.beginJoin();
    // Made in place: a temporary would set the event and end the join at once.
    const std::shared_ptr<Pending> pending(new Pending{lock, result});
    requestThread_.post(static_cast<int32_t>(RenderTaskType::Other), [this, &scene, frame, pending] {
        RenderingBuffer& out = *pending->result;
        {
            // Inside the hold of the render that asked; if that one has gone,
            // a hold of its own keeps edits out meanwhile.
            Edit::ReadSection read(*editService_);
            renderingScenes.clear();
            try {
                RenderSection section(*this, scene, frame, out.buffer);
                objectThread_.flush();
            } catch (...) {
                objectThread_.flush();
                throw;
            }
        }
        out.event.set();
    });
    return result;
}

void RenderAudioWorker::createSceneAudioBlock(Edit::Scene& scene, int32_t block, SceneAudioCallback callback)
{
    const int64_t R = std::max(scene.audioRate, 0);
    const int64_t r = scene.videoRate, c = scene.videoScale;
    auto result = std::make_shared<Media::AudioBlockBuffer>();
    result->allocate(static_cast<int>(R), 2);
    result->clear();
    auto scratch = std::make_shared<Media::AudioBuffer>();
    const auto nearest = [](double x) { return static_cast<int64_t>(std::llround(x)); };
    if (R > 0 && r > 0 && c > 0 && block >= 0) {
        int64_t f = static_cast<int64_t>(block) * R * r / (c * R);
        int64_t written = 0;
        while (f <= scene.lastFrame) {
            {
                RenderSection section(*this, scene, static_cast<int32_t>(f), *scratch);
            }
            const int64_t start = nearest(static_cast<double>(R) * static_cast<double>(f) * c / r);
            const int64_t n = nearest(static_cast<double>(R) * static_cast<double>(f + 1) * c / r) - start;
            const int64_t off = static_cast<int64_t>(block) * R + written - start;
            if (static_cast<uint64_t>(off) > static_cast<uint64_t>(n)) {
                System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock",
                                   "invalid rendering sample position.");
                break;
            }
            objectThread_.post([result, written, scratch, off, n] {
                if (scratch->samples != n) {
                    System::Log::error("Render::RenderAudioWorker::createSceneAudioBlock::copy",
                                       "invalid rendering sample num.");
                    return;
                }
                const int64_t count = std::min<int64_t>(n - off, result->samples - written);
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n(scratch->getChannel(ch) + off, std::max<int64_t>(count, 0),
                                result->getChannel(ch) + written);
            });
            written += n - off;
            ++f;
            if (written >= R) break;
        }
    }
    objectThread_.post([result, callback = std::move(callback)] { callback(result); });
}

void RenderAudioWorker::postFirstTask(AudioObjectContext& context)
{
    auto& slot = contexts_.acquire();
    slot.context = context;
    objectThread_.post([&slot] { slot.run(&AudioObjectContext::prepareOutput); });
}

void RenderAudioWorker::postObjectTask(AudioObjectContext& context, const ObjectRef& object)
{
    auto& slot = contexts_.acquire();
    try {
        context.setObject(object);
        context.setRange();
        context.collectTargetObjects(slot.targets);
        context.collectGroupObjects();
        context.preLoadAudio();
        slot.context = context;
    } catch (...) {
        context.targets.reset();
        contexts_.release(slot);
        throw;
    }
    context.targets.reset();
    objectThread_.post([&slot] { slot.run(&AudioObjectContext::renderObject); });
}

void RenderAudioWorker::postControlTask(AudioObjectContext& context, const ObjectRef& object)
{
    context.setObject(object);
    context.setRange();
    object->effects.front()->preLoadAudio(context);
    auto& slot = contexts_.acquire();
    slot.context = context;
    objectThread_.post([&slot] { slot.run(&AudioObjectContext::renderControl); });
}

}  // namespace Render
