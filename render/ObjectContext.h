#pragma once
// What every effect operation that renders is given: where in the scene and
// in time the object is drawn, which object it is and in which of its
// sections the frame lies, which objects contribute effects to it (the
// targets), where it draws and the request's shared services; and the
// dispatchers that run one kind of effect slot over all the targets.
// Contexts are copied into every task: copies share what the pointers share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/SectionTime.h"
#include "render/OutputView.h"

namespace Edit {
class Object;
class Scene;
}  // namespace Edit
namespace Effect {
class EffectBase;
}
namespace Media {
class AudioBuffer;
class ResourceBuffer;
class VertexList;
using AudioBlockBuffer = AudioBuffer;
}  // namespace Media
namespace Anchor {
class AnchorList;
}

namespace Render {

class PreInputBuffer;
class ResourceCache;
class RenderVideoWorker;

using ObjectRef = std::shared_ptr<Edit::Object>;
using TargetList = std::shared_ptr<std::vector<ObjectRef>>;

SectionTime computeSectionTime(const Edit::Object& object, int32_t frame, double time);

// The samples of one frame of a scene.
struct SampleRange {
    int64_t offsetInObject = 0;  // from the object's first sample to the frame's
    int32_t sampleRate = 0;
    int64_t startSample = 0;  // the frame's first sample in the scene
    int32_t sampleCount = 0;
};

class ObjectContextBase {
public:
    ObjectContextBase() = default;
    ObjectContextBase(const ObjectContextBase&) = default;
    ObjectContextBase& operator=(const ObjectContextBase&) = default;
    virtual ~ObjectContextBase() = default;

    Edit::Scene* scene = nullptr;
    int32_t layer = 0;
    int32_t frame = 0;
    double time = 0.0;
    int32_t playOffset = 0;
    // Frames from a nested scene's rendered frame to the current one (scene renders set it).
    int32_t carryFrame = 0;
    // Reset to 0 by the anchor code whenever it moves the frame.
    int32_t subFrame = 0;
    int32_t individualIndex = 0;
    int32_t individualCount = 1;
    int32_t individualFrameOffset = 0;
    ObjectRef object;
    SectionTime sectionTime;
    TargetList targets;

    // Makes the object current and computes its section time at the context's frame.
    void setObject(const ObjectRef& target);
    // What the number items read: the object's key frames and this position.
    Effect::ValueContext valueContext() const;
    // The samples of the context's time (nearest integers, halves away from zero).
    SampleRange getFrameSampleRange() const;
    static SampleRange frameSampleRange(const Edit::Scene& scene, int32_t frame, int32_t objectStart);
    static SampleRange frameSampleRange(const Edit::Scene& scene, double frame, int32_t objectStart);

protected:
    // Switches the current object for one target's effects and restores the
    // one the dispatcher started with.
    class Switch {
    public:
        explicit Switch(ObjectContextBase& context)
            : context_(context), object_(context.object), time_(context.sectionTime)
        {
        }
        ~Switch();
        void to(const ObjectRef& target);

    private:
        ObjectContextBase& context_;
        ObjectRef object_;
        SectionTime time_;
    };

    // The targets' list, or the current object alone outside an object task.
    const std::vector<ObjectRef>& targetList() const;
};

class ObjectContext : public ObjectContextBase {
public:
    OutputView view;
    std::shared_ptr<void> outputState;
    Anchor::AnchorList* anchors = nullptr;
    ResourceCache* cache = nullptr;
    std::shared_ptr<PreInputBuffer> preInput;
    // Drawn without one image rectangle (3D models, particles, script drawing).
    std::shared_ptr<Media::VertexList> customGeometry;
    RenderVideoWorker* worker = nullptr;
    // The walk's record of the group or camera this control task runs.
    std::shared_ptr<GroupVideoRecord> ownGroupRecord;
    std::shared_ptr<CameraRecord> ownCameraRecord;
    bool directOutput = false;
    bool forceMotionPath = false;
    bool transformDone = false;
    bool positionDone = false;
    bool showCameraAnchor = true;
    bool showClippingAnchor = true;
    bool extendedColour = false;
    bool fixedSize = false;
    bool customDrawn = false;
    bool clippingDisplay = false;

    // The base view of a walk: position 0, scale 1, alpha 1, shine 0.7, blend 0.
    void resetView(Media::RenderBuffer* target);

    // Replaces the targets: the object, then the filter objects directly
    // below it (empty layers between them do not end the chain).
    void collectTargetObjects(uint8_t media);
    // The same into a list nothing else reads until the task that gets it ran.
    void collectTargetObjects(uint8_t media, const TargetList& into);
    // Appends the governing groups that carry filters, innermost first.
    void collectGroupObjects();

    void preLoadVideo();
    std::unique_ptr<Media::ResourceBuffer> runFilterVideo(std::unique_ptr<Media::ResourceBuffer> image,
                                                          const Effect::EffectBase* startAfter);
    // runFilterVideo on another image without anchors (extra copies an effect draws).
    std::unique_ptr<Media::ResourceBuffer> filterBuffer(std::unique_ptr<Media::ResourceBuffer> image,
                                                        const Effect::EffectBase* startAfter, ObjectContext* other);
    void collectFilterAnchors(int32_t width, int32_t height);
    void controlFilterVideo();
    void collectCameraFilterAnchors(int32_t width, int32_t height);
    void outputVideo(std::unique_ptr<Media::ResourceBuffer>& image);
    void collectOutputAnchors(int32_t width, int32_t height);
    OutputView getOutputView();

    // The task bodies on the video object thread.
    void renderObject();
    void renderControl();
};

class AudioObjectContext : public ObjectContextBase {
public:
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    Media::AudioBuffer* output = nullptr;
    ObjectRef group;
    // The walk's record of the governing group, and of the group this control task runs.
    std::shared_ptr<const GroupAudioRecord> groupRecord;
    std::shared_ptr<GroupAudioRecord> ownGroupRecord;
    SampleRange range;

    // The governing group's gains, null when no group governs.
    const GroupAudioControlState* groupState() const;

    void setRange();
    void collectTargetObjects();
    void collectTargetObjects(const TargetList& into);
    void collectGroupObjects();
    void preLoadAudio();
    std::unique_ptr<Media::AudioBlockBuffer> runFilterAudio(std::unique_ptr<Media::AudioBlockBuffer> block);
    void outputAudio(std::unique_ptr<Media::AudioBlockBuffer>& block);

    void renderObject();
    void renderControl();
    // The first task of every audio walk: two zeroed channels of the frame's samples.
    void prepareOutput();
};

// The effect tests of the dispatchers.
namespace EffectTest {
bool enabled(const Effect::EffectBase& effect);
bool isVideoFilter(const Effect::EffectBase& effect);
bool isAudioFilter(const Effect::EffectBase& effect);
bool isPreLoadCandidate(const Effect::EffectBase& effect);
bool isCameraFilter(const Effect::EffectBase& effect);
bool hasMedia(const Effect::EffectBase& effect, uint8_t media);
// Names are the registry's: compared by address first, then by text.
bool isNamed(const Effect::EffectBase& effect, const wchar_t* name);
}  // namespace EffectTest

namespace ControlName {
inline constexpr const wchar_t* group = L"グループ制御";
inline constexpr const wchar_t* groupAudio = L"グループ制御(音声)";
inline constexpr const wchar_t* camera = L"カメラ制御";
inline constexpr const wchar_t* timeControl = L"時間制御(オブジェクト)";
inline constexpr const wchar_t* basicOutput = L"基本出力";
inline constexpr const wchar_t* standardDrawing = L"標準描画";
inline constexpr const wchar_t* extendedColour = L"拡張色設定";
}  // namespace ControlName

}  // namespace Render
