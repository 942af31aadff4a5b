#include "render/ObjectContext.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/AnchorList.h"
#include "render/ControlState.h"
#include "render/RenderWorker.h"

namespace Render {

using Effect::EffectBase;

namespace EffectTest {

bool enabled(const EffectBase& effect)
{
    return !effect.disable;
}

bool hasMedia(const EffectBase& effect, uint8_t media)
{
    return effect.media == media || effect.media == (EffectBase::mediaVideo | EffectBase::mediaAudio);
}

bool isVideoFilter(const EffectBase& effect)
{
    return effect.kind == EffectBase::kindFilter && hasMedia(effect, EffectBase::mediaVideo) && enabled(effect);
}

bool isAudioFilter(const EffectBase& effect)
{
    return effect.kind == EffectBase::kindFilter && hasMedia(effect, EffectBase::mediaAudio) && enabled(effect);
}

bool isPreLoadCandidate(const EffectBase& effect)
{
    return (effect.kind == EffectBase::kindInput || effect.kind == EffectBase::kindFilter) && enabled(effect);
}

bool isCameraFilter(const EffectBase& effect)
{
    return effect.kind == EffectBase::kindFilter && effect.media == EffectBase::mediaCamera && enabled(effect);
}

bool isNamed(const EffectBase& effect, const wchar_t* name)
{
    return effect.name == name || (effect.name && std::wcscmp(effect.name, name) == 0);
}

}  // namespace EffectTest

namespace {

int64_t nearest(double x)
{
    return std::llround(x);  // halves away from zero
}

const std::vector<ObjectRef>& noTargets()
{
    static const std::vector<ObjectRef> none;
    return none;
}

EffectBase* firstEffect(const Edit::Object& object)
{
    return object.effects.empty() ? nullptr : object.effects.front().get();
}

EffectBase* outputEffect(const Edit::Object& object)
{
    return object.effects.size() < 2 ? nullptr : object.effects[1].get();
}

bool isControl(const Edit::Object& object)
{
    const EffectBase* first = firstEffect(object);
    return first && first->kind == EffectBase::kindControl;
}

}  // namespace

SectionTime computeSectionTime(const Edit::Object& object, int32_t frame, double time)
{
    const int32_t s = object.start;
    const int32_t e = object.end;
    const std::vector<int32_t>& m = object.midPoints;
    SectionTime t;
    t.index = static_cast<int32_t>(std::upper_bound(m.begin(), m.end(), frame - s) - m.begin());
    t.count = static_cast<int32_t>(m.size()) + 1;
    const int32_t first = t.index == 0 ? s : s + m[t.index - 1];
    t.offset = time - first;
    int32_t length;
    if (m.empty())
        length = e - s;
    else if (t.index == 0)
        length = m[0];
    else if (t.index < static_cast<int32_t>(m.size()))
        length = m[t.index] - m[t.index - 1];
    else
        length = e - (s + m.back());
    t.length = std::max(length, 1);
    t.progress = (time - s) / std::max(e - s, 1);
    return t;
}

// ---------------------------------------------------------------------------

void ObjectContextBase::setObject(const ObjectRef& target)
{
    object = target;
    if (object) sectionTime = computeSectionTime(*object, frame, time);
}

Effect::ValueContext ObjectContextBase::valueContext() const
{
    Effect::ValueContext v;
    if (object) {
        v.object.start = object->start;
        v.object.end = object->end;
        v.object.midPoints = object->midPoints;
    }
    v.layer = layer;
    v.individualIndex = individualIndex;
    v.frame = frame;
    v.time = time;
    v.sectionTime = sectionTime;
    v.render = dynamic_cast<const ObjectContext*>(this);
    return v;
}

SampleRange ObjectContextBase::frameSampleRange(const Edit::Scene& scene, int32_t frame, int32_t objectStart)
{
    return frameSampleRange(scene, static_cast<double>(frame), objectStart);
}

SampleRange ObjectContextBase::frameSampleRange(const Edit::Scene& scene, double frame, int32_t objectStart)
{
    const double rate = scene.videoRate > 0 ? scene.videoRate : 1;
    const double scale = scene.videoScale;
    const double samplesPerFrame = static_cast<double>(scene.audioRate) * scale / rate;
    SampleRange r;
    r.sampleRate = scene.audioRate;
    r.startSample = nearest(samplesPerFrame * frame);
    const int64_t next = nearest(samplesPerFrame * (frame + 1));
    r.sampleCount = static_cast<int32_t>(next - r.startSample);
    r.offsetInObject = r.startSample - nearest(samplesPerFrame * objectStart);
    return r;
}

SampleRange ObjectContextBase::getFrameSampleRange() const
{
    if (!scene) return {};
    // A time control's fractional frame moves the samples with it.
    return frameSampleRange(*scene, time, object ? object->start : 0);
}

ObjectContextBase::Switch::~Switch()
{
    context_.object = std::move(object_);
    context_.sectionTime = time_;
}

void ObjectContextBase::Switch::to(const ObjectRef& target)
{
    if (context_.object != target) context_.setObject(target);
}

const std::vector<ObjectRef>& ObjectContextBase::targetList() const
{
    return targets ? *targets : noTargets();
}

// ---------------------------------------------------------------------------

void ObjectContext::resetView(Media::RenderBuffer* target)
{
    view = OutputView{};
    view.target = target;
}

namespace {

void collectTargets(ObjectContextBase& context, TargetList& targets, uint8_t media)
{
    if (!targets) targets = std::make_shared<std::vector<ObjectRef>>();
    targets->clear();
    targets->push_back(context.object);
    if (!context.scene) return;
    for (int32_t l = context.layer + 1; l <= context.scene->lastUsedLayer; ++l) {
        const ObjectRef& o = context.scene->getLayerObjectAt(l, context.frame, media);
        if (!o) continue;
        if (o->effects.front()->kind != EffectBase::kindFilter) break;
        targets->push_back(o);
    }
}

// The governing group, then each enclosing group outwards, when it holds
// filters after its control.
template <class Record>
void collectGroups(ObjectContextBase& context, const ObjectRef& group, const std::shared_ptr<const Record>& record)
{
    if (!group) return;
    if (!context.targets) context.targets = std::make_shared<std::vector<ObjectRef>>();
    if (!record || record->object != group) {
        if (group->effects.size() > 1) context.targets->push_back(group);
        return;
    }
    for (const Record* r = record.get(); r; r = r->parent.get())
        if (r->object && r->object->effects.size() > 1) context.targets->push_back(r->object);
}

}  // namespace

void ObjectContext::collectTargetObjects(uint8_t media)
{
    // A copy posted earlier may still read the old list: always a new one.
    targets.reset();
    collectTargets(*this, targets, media);
}

void ObjectContext::collectTargetObjects(uint8_t media, const TargetList& into)
{
    targets = into;
    collectTargets(*this, targets, media);
}

void ObjectContext::collectGroupObjects()
{
    collectGroups(*this, view.group, view.groupRecord);
}

void ObjectContext::preLoadVideo()
{
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        s.to(t);
        for (const auto& e : t->effects)
            if (EffectTest::isPreLoadCandidate(*e)) e->preLoadVideo(*this);
    }
}

std::unique_ptr<Media::ResourceBuffer> ObjectContext::runFilterVideo(std::unique_ptr<Media::ResourceBuffer> image,
                                                                     const EffectBase* startAfter)
{
    bool skipping = startAfter != nullptr;
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        if (!image) break;
        s.to(t);
        for (const auto& e : t->effects) {
            if (skipping) {
                skipping = e.get() != startAfter;
                continue;
            }
            if (!EffectTest::isVideoFilter(*e)) continue;
            image = e->filterVideo(*this, std::move(image));
            if (!image) return image;
        }
    }
    return image;
}

std::unique_ptr<Media::ResourceBuffer> ObjectContext::filterBuffer(std::unique_ptr<Media::ResourceBuffer> image,
                                                                   const EffectBase* startAfter, ObjectContext* other)
{
    Anchor::AnchorList* saved = anchors;
    anchors = nullptr;
    struct Restore {
        ObjectContext& c;
        Anchor::AnchorList* a;
        ~Restore() { c.anchors = a; }
    } restore{*this, saved};
    if (other && forceMotionPath) other->forceMotionPath = true;
    return runFilterVideo(std::move(image), startAfter);
}

void ObjectContext::collectFilterAnchors(int32_t width, int32_t height)
{
    if (!anchors) return;
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        s.to(t);
        for (const auto& e : t->effects)
            if (EffectTest::isVideoFilter(*e)) e->collectAnchor(*this, width, height);
    }
}

void ObjectContext::controlFilterVideo()
{
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        s.to(t);
        for (const auto& e : t->effects)
            if (e->kind == EffectBase::kindFilter && EffectTest::enabled(*e)) e->controlVideo(*this);
    }
}

void ObjectContext::collectCameraFilterAnchors(int32_t width, int32_t height)
{
    if (!anchors) return;
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        s.to(t);
        for (const auto& e : t->effects)
            if (EffectTest::isCameraFilter(*e)) e->collectAnchor(*this, width, height);
    }
}

void ObjectContext::outputVideo(std::unique_ptr<Media::ResourceBuffer>& image)
{
    if (!image && !outputState && !customGeometry) return;
    if (!object || isControl(*object)) return;
    const auto& list = targetList();
    if (list.empty()) return;
    EffectBase* output = outputEffect(*list.front());
    if (!output) return;
    Switch s(*this);
    s.to(list.front());
    if (image) {
        output->outputVideo(*this, *image);
    } else {
        // Geometry or particles without a picture of their own.
        Media::ResourceBuffer none;
        output->outputVideo(*this, none);
    }
}

void ObjectContext::collectOutputAnchors(int32_t width, int32_t height)
{
    if (!anchors || !object || isControl(*object)) return;
    const auto& list = targetList();
    if (list.empty()) return;
    EffectBase* output = outputEffect(*list.front());
    if (!output) return;
    Switch s(*this);
    s.to(list.front());
    output->collectAnchor(*this, width, height);
}

OutputView ObjectContext::getOutputView()
{
    OutputView result = view;
    if (!object) return result;
    if (isControl(*object)) {
        firstEffect(*object)->getOutputView(*this, result);
        return result;
    }
    const auto& list = targetList();
    const ObjectRef& placed = list.empty() ? object : list.front();
    EffectBase* output = outputEffect(*placed);
    if (!output) return result;
    Switch s(*this);
    s.to(placed);
    output->getOutputView(*this, result);
    return result;
}

void ObjectContext::renderObject()
{
    if (object->clipping) view.camera.reset();
    for (const ObjectRef& t : targetList()) {
        for (const auto& e : t->effects)
            if (EffectTest::enabled(*e) && EffectTest::isNamed(*e, ControlName::extendedColour)) {
                extendedColour = true;
                break;
            }
        if (extendedColour) break;
    }
    std::unique_ptr<Media::ResourceBuffer> image = firstEffect(*object)->inputVideo(*this);
    if (!image) return;
    if (worker) worker->lastObjectImage_.reset();
    image = runFilterVideo(std::move(image), nullptr);
    if (!image) return;
    outputVideo(image);
    const auto w = static_cast<int32_t>(image->width), h = static_cast<int32_t>(image->height);
    if (!directOutput) collectFilterAnchors(w, h);
    collectOutputAnchors(w, h);
    if (worker) worker->lastObjectImage_ = std::move(image);
}

void ObjectContext::renderControl()
{
    if (worker) worker->lastObjectImage_.reset();
    EffectBase* first = firstEffect(*object);
    if (ownGroupRecord) loadRecord(*ownGroupRecord, *first);
    if (ownCameraRecord) loadRecord(*ownCameraRecord, *first);
    first->controlVideo(*this);
    if (ownGroupRecord) storeRecord(*ownGroupRecord, *first);
    if (ownCameraRecord) storeRecord(*ownCameraRecord, *first);
    if (anchors) {
        forceMotionPath = true;
        first->collectAnchor(*this, 0, 0);
    }
}

// ---------------------------------------------------------------------------

void AudioObjectContext::setRange()
{
    range = getFrameSampleRange();
}

void AudioObjectContext::collectTargetObjects()
{
    targets.reset();
    collectTargets(*this, targets, EffectBase::mediaAudio);
}

void AudioObjectContext::collectTargetObjects(const TargetList& into)
{
    targets = into;
    collectTargets(*this, targets, EffectBase::mediaAudio);
}

void AudioObjectContext::collectGroupObjects()
{
    collectGroups(*this, group, groupRecord);
}

void AudioObjectContext::preLoadAudio()
{
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        s.to(t);
        for (const auto& e : t->effects)
            if (EffectTest::isPreLoadCandidate(*e)) e->preLoadAudio(*this);
    }
}

namespace {

bool hasSamples(const std::unique_ptr<Media::AudioBlockBuffer>& block)
{
    return block && block->samples > 0;
}

}  // namespace

std::unique_ptr<Media::AudioBlockBuffer> AudioObjectContext::runFilterAudio(
    std::unique_ptr<Media::AudioBlockBuffer> block)
{
    Switch s(*this);
    for (const ObjectRef& t : targetList()) {
        if (!hasSamples(block)) break;
        s.to(t);
        for (const auto& e : t->effects) {
            if (!EffectTest::isAudioFilter(*e)) continue;
            block = e->filterAudio(*this, std::move(block));
            if (!hasSamples(block)) return block;
        }
    }
    return block;
}

void AudioObjectContext::outputAudio(std::unique_ptr<Media::AudioBlockBuffer>& block)
{
    if (!hasSamples(block)) return;
    const auto& list = targetList();
    if (list.empty()) return;
    EffectBase* output = outputEffect(*list.front());
    if (!output) return;
    Switch s(*this);
    s.to(list.front());
    output->outputAudio(*this, *block);
}

void AudioObjectContext::renderObject()
{
    std::unique_ptr<Media::AudioBlockBuffer> block = firstEffect(*object)->inputAudio(*this);
    if (!hasSamples(block)) return;
    block = runFilterAudio(std::move(block));
    if (hasSamples(block)) outputAudio(block);
}

void AudioObjectContext::renderControl()
{
    EffectBase* first = firstEffect(*object);
    if (ownGroupRecord) loadRecord(*ownGroupRecord, *first);
    first->controlAudio(*this);
    if (ownGroupRecord) storeRecord(*ownGroupRecord, *first);
}

const GroupAudioControlState* AudioObjectContext::groupState() const
{
    if (!group) return nullptr;
    if (groupRecord && groupRecord->object == group && groupRecord->filled()) return groupRecord.get();
    return group->effects.empty() ? nullptr : dynamic_cast<const GroupAudioControlState*>(group->effects.front().get());
}

void AudioObjectContext::prepareOutput()
{
    if (!output) return;
    output->allocate(std::max(range.sampleCount, 0), 2);
    output->clear();
}

}  // namespace Render
