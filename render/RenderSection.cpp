// The walk of a scene's layers at one frame: what each layer's object is,
// how control objects change the walk's context for the layers below them,
// and which tasks go to the object thread in which order.
#include <algorithm>

#include "core/Log.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "render/ControlState.h"
#include "render/LayerCover.h"
#include "render/RenderWorker.h"

namespace Render {

using Effect::EffectBase;

namespace {

constexpr int32_t everyLayer = 1000000;
constexpr int32_t nestedKeyOffset = 1000000000;

int32_t layerRangeOf(const Edit::Object& object)
{
    if (object.effects.empty()) return everyLayer;
    const auto* integer = dynamic_cast<const Effect::EffectItemInteger*>(&object.effects.front()->getLayerRange());
    const int32_t value = integer ? integer->value : 0;
    return value == 0 ? everyLayer : value;
}

// Where a time shift, a clip or a camera's gathering that the object opens ends.
int32_t reachOf(const Edit::Object& object)
{
    return object.actsOnLayersBelow ? objectEndLayer(object) : object.layer;
}

}  // namespace

int32_t objectEndLayer(const Edit::Object& object)
{
    return object.layer + layerRangeOf(object);
}

RenderWorkerBase::RenderWorkerBase(Worker::WorkerThread& requests, ObjectThread& objects)
    : requests_(requests), objects_(objects)
{
}

RenderWorkerBase::RenderSection::~RenderSection() = default;

template <class Context>
void RenderWorkerBase::RenderSection::restoreFrame(Context& context)
{
    context.frame = requestFrame_;
    context.time = requestFrame_;
}

RenderWorkerBase::RenderSection::RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, int32_t frame,
                                               Media::RenderBuffer& target, ResourceCache& cache,
                                               Anchor::AnchorList* anchors, int32_t playOffset, int32_t lastLayer,
                                               bool nested)
    : worker_(worker), requestFrame_(frame)
{
    worker.postFirstTask(target, static_cast<uint32_t>(std::max(scene.width, 0)),
                         static_cast<uint32_t>(std::max(scene.height, 0)));
    const int32_t key = scene.id + (nested ? nestedKeyOffset : 0);
    if (!worker.renderingScenes.insert(key)) {
        System::Log::warnW("Render::RenderWorkerBase::RenderSection::RenderSection",
                           L"recursive scene. index=%d num=%d", key,
                           static_cast<int32_t>(worker.renderingScenes.size()));
        return;
    }
    sceneKey_.set = &worker.renderingScenes;
    sceneKey_.key = key;

    ObjectContext context;
    context.scene = &scene;
    context.frame = frame;
    context.time = frame;
    context.playOffset = playOffset;
    context.anchors = anchors;
    context.cache = &cache;
    context.worker = &worker;
    context.resetView(&target);
    walkVideo(worker, scene, lastLayer, context);
}

void RenderWorkerBase::RenderSection::walkVideo(RenderVideoWorker& worker, Edit::Scene& scene, int32_t lastLayer,
                                                ObjectContext& context)
{
    Clip clip;
    const int32_t last = std::min(scene.lastUsedLayer, lastLayer);
    // Nothing under an opaque object over the whole frame shows; a preview
    // draws it all the same for the anchors of the objects there.
    const CoveredLayers covered = context.anchors ? CoveredLayers{} : findCoveredLayers(scene, last, context);
    for (int32_t i = 0; i <= last; ++i) {
        if (i >= covered.first && i < covered.end) continue;
        const Edit::LayerEntry& entry = scene.getLayer(i);
        if (entry.layer->hide) continue;
        // A time shift ends before the next layer's object is looked up, so
        // that the object is the one of the frame it is drawn at.
        if (timeShifted_ && timeShiftEnd_ < i) {
            timeShifted_ = false;
            timeShiftEnd_ = 0;
            restoreFrame(context);
        }
        const ObjectRef& object = scene.getLayerObjectAt(i, context.frame, EffectBase::mediaVideo);
        if (!object) continue;
        context.layer = i;
        if (!groupStack_.empty()) {
            while (!groupStack_.empty() && groupStack_.back().endLayer < i) groupStack_.pop_back();
            if (groupStack_.empty()) {
                context.view.group.reset();
                context.view.groupRecord.reset();
            } else {
                context.view.group = groupStack_.back().object;
                context.view.groupRecord = std::static_pointer_cast<const GroupVideoRecord>(groupStack_.back().record);
            }
        }
        if (context.view.camera && objectEndLayer(*context.view.camera) < i) worker.flushCamera(context, deferred_);
        if (clip.endLayer != 0 && clip.endLayer < i) worker.finishClipping(context, clip);

        EffectBase& first = *object->effects.front();
        switch (first.kind) {
            case EffectBase::kindControl: {
                if (clip.open() && clip.endLayer == 0) clip.endLayer = reachOf(*object);
                if (EffectTest::isNamed(first, ControlName::group)) {
                    const int32_t parentLayer = context.view.group ? context.view.group->layer : -1;
                    if (auto* state = dynamic_cast<GroupControlState*>(&first)) state->parentLayer = parentLayer;
                    auto record = worker.groupRecords_.acquire(object);
                    record->parentLayer = parentLayer;
                    if (context.view.group) record->parent = context.view.groupRecord;
                    context.ownGroupRecord = record;
                    worker.postControlTask(context, object);
                    context.ownGroupRecord.reset();
                    context.view.group = object;
                    context.view.groupRecord = record;
                    groupStack_.push_back({object, objectEndLayer(*object), record});
                } else if (EffectTest::isNamed(first, ControlName::camera)) {
                    worker.flushCamera(context, deferred_);
                    auto record = worker.cameraRecords_.acquire(object);
                    context.ownCameraRecord = record;
                    worker.postControlTask(context, object);
                    context.ownCameraRecord.reset();
                    context.view.camera = object;
                    context.view.cameraRecord = record;
                } else if (EffectTest::isNamed(first, ControlName::timeControl)) {
                    if (timeShifted_) restoreFrame(context);
                    context.setObject(object);
                    first.preLoadVideo(context);
                    timeShifted_ = true;
                    timeShiftEnd_ = reachOf(*object);
                } else {
                    worker.postControlTask(context, object);
                }
                break;
            }
            case EffectBase::kindInput: {
                if (object->effects.size() < 2 || !EffectTest::hasMedia(*object->effects[1], EffectBase::mediaVideo))
                    break;
                if (object->clipping) {
                    worker.postClippingObject(context, object, clip);
                    break;
                }
                if (clip.open() && clip.endLayer == 0) clip.endLayer = reachOf(*object);
                if (context.view.camera) {
                    Deferred deferred{context, 1000000000.0};
                    deferred.context.setObject(object);
                    deferred_.push_back(std::move(deferred));
                } else {
                    worker.postObjectTask(context, object);
                }
                break;
            }
            default:
                // Filter objects act through the target lists of the objects above them.
                break;
        }
    }
    worker.flushCamera(context, deferred_);
    worker.finishClipping(context, clip);
    worker.postLastTask();
}

RenderWorkerBase::RenderSection::RenderSection(RenderAudioWorker& worker, Edit::Scene& scene, int32_t frame,
                                               Media::AudioBuffer& output)
    : worker_(worker), requestFrame_(frame)
{
    AudioObjectContext context;
    context.scene = &scene;
    context.frame = frame;
    context.time = frame;
    context.output = &output;
    context.setRange();
    worker.postFirstTask(context);
    if (!worker.renderingScenes.insert(scene.id)) {
        System::Log::warnW("Render::RenderWorkerBase::RenderSection::RenderSection",
                           L"recursive scene. index=%d num=%d", scene.id,
                           static_cast<int32_t>(worker.renderingScenes.size()));
        return;
    }
    sceneKey_.set = &worker.renderingScenes;
    sceneKey_.key = scene.id;
    walkAudio(worker, scene, context);
}

void RenderWorkerBase::RenderSection::walkAudio(RenderAudioWorker& worker, Edit::Scene& scene,
                                                AudioObjectContext& context)
{
    for (int32_t i = 0; i <= scene.lastUsedLayer; ++i) {
        const Edit::LayerEntry& entry = scene.getLayer(i);
        if (entry.layer->hide) continue;
        if (timeShifted_ && timeShiftEnd_ < i) {
            timeShifted_ = false;
            timeShiftEnd_ = 0;
            restoreFrame(context);
            context.setRange();
        }
        const ObjectRef& object = scene.getLayerObjectAt(i, context.frame, EffectBase::mediaAudio);
        if (!object) continue;
        context.layer = i;
        if (!groupStack_.empty()) {
            while (!groupStack_.empty() && groupStack_.back().endLayer < i) groupStack_.pop_back();
            if (groupStack_.empty()) {
                context.group.reset();
                context.groupRecord.reset();
            } else {
                context.group = groupStack_.back().object;
                context.groupRecord = std::static_pointer_cast<const GroupAudioRecord>(groupStack_.back().record);
            }
        }
        EffectBase& first = *object->effects.front();
        if (first.kind == EffectBase::kindControl) {
            if (EffectTest::isNamed(first, ControlName::groupAudio)) {
                const int32_t parentLayer = context.group ? context.group->layer : -1;
                if (auto* state = dynamic_cast<GroupControlState*>(&first)) state->parentLayer = parentLayer;
                auto record = worker.groupRecords_.acquire(object);
                record->parentLayer = parentLayer;
                if (context.group) record->parent = context.groupRecord;
                context.ownGroupRecord = record;
                worker.postControlTask(context, object);
                context.ownGroupRecord.reset();
                context.group = object;
                context.groupRecord = record;
                groupStack_.push_back({object, objectEndLayer(*object), record});
            } else if (EffectTest::isNamed(first, ControlName::timeControl)) {
                if (timeShifted_) {
                    restoreFrame(context);
                    context.setRange();
                }
                context.setObject(object);
                context.setRange();
                first.preLoadAudio(context);
                timeShifted_ = true;
                timeShiftEnd_ = reachOf(*object);
            } else {
                worker.postControlTask(context, object);
            }
        } else if (first.kind == EffectBase::kindInput) {
            if (object->effects.size() >= 2 && EffectTest::hasMedia(*object->effects[1], EffectBase::mediaAudio))
                worker.postObjectTask(context, object);
        }
    }
}

}  // namespace Render
