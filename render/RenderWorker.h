#pragma once
// The render workers. Each has a request thread, which takes render
// requests one at a time, holds the project lock shared for the whole
// request and walks the scene (RenderSection), and an object thread, which
// runs the per-object work the walk posts, in posting order, so that the
// walk of later layers overlaps the drawing of earlier ones.
// The render service owns both workers. The Direct3D and edit services a
// worker points to are made before the render service and outlive it (the
// start-up order): a worker stops its threads in its destructor, so no
// request or object task runs once the services may be gone.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/IniFile.h"
#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "media/AudioBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "render/AnchorList.h"
#include "render/ContextPool.h"
#include "render/ControlState.h"
#include "render/ObjectContext.h"
#include "render/ObjectThread.h"
#include "render/PreInputBuffer.h"
#include "render/RenderTaskType.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Media {
class Direct3DService;
class ImageBuffer;
}  // namespace Media

namespace Render {

class ResourceCache;
class RenderVideoWorker;
class RenderAudioWorker;

class RenderWorkerBase {
public:
    virtual ~RenderWorkerBase() = default;

    // Returns once the requests queued before have run (their callbacks
    // included); not on the request thread.
    void waitForRequests();
    void cancelRequests(RenderTaskType type);
    size_t queuedRequests() const;
    // Stops both threads; queued requests and tasks are dropped unrun.
    void stop();
    // For tests: a task on the request thread behind the queued requests,
    // and the wait for every object task posted so far.
    void postRequestTask(RenderTaskType type, std::function<void()> task);
    void waitForObjectTasks();

    class RenderSection;

    // A few keys in reserved room: a walk adds and removes one per frame
    // without allocating.
    class SceneKeySet {
    public:
        SceneKeySet() { keys_.reserve(16); }
        // False when the key is in already.
        bool insert(int32_t key)
        {
            if (count(key)) return false;
            keys_.push_back(key);
            return true;
        }
        void erase(int32_t key) { std::erase(keys_, key); }
        size_t count(int32_t key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }
        size_t size() const { return keys_.size(); }
        bool empty() const { return keys_.empty(); }
        void clear() { keys_.clear(); }

    private:
        std::vector<int32_t> keys_;
    };

    // The scenes this worker's request thread is walking now: a scene shown
    // inside itself is caught here. Only that thread touches it.
    SceneKeySet renderingScenes;

protected:
    // The threads are the derived worker's members, declared after the
    // state their tasks use.
    RenderWorkerBase(Worker::WorkerThread& requests, ObjectThread& objects);

private:
    Worker::WorkerThread& requests_;
    ObjectThread& objects_;
};

// One walk of one scene at one frame. The constructor does the whole walk on
// the calling request thread and returns once it has posted its tasks; the
// caller flushes the object thread when it needs the result.
class RenderWorkerBase::RenderSection {
public:
    static constexpr int32_t allLayers = 2147483647;

    RenderSection(RenderVideoWorker& worker, Edit::Scene& scene, int32_t frame, Media::RenderBuffer& target,
                  ResourceCache& cache, Anchor::AnchorList* anchors, int32_t playOffset, int32_t lastLayer,
                  bool nested);
    RenderSection(RenderAudioWorker& worker, Edit::Scene& scene, int32_t frame, Media::AudioBuffer& output);
    ~RenderSection();
    RenderSection(const RenderSection&) = delete;
    RenderSection& operator=(const RenderSection&) = delete;

    // An open clip: the mask the clipping objects draw into, the frame as it
    // was when the clip opened, and the last layer of the clip's range (0
    // until known).
    struct Clip {
        std::shared_ptr<Media::RenderBuffer> coverage;
        std::shared_ptr<Media::ResourceBuffer> backdrop;
        int32_t endLayer = 0;
        bool open() const { return coverage != nullptr; }
    };
    // An object gathered under a camera control, drawn when the camera's range ends.
    struct Deferred {
        ObjectContext context;
        double depth = 1000000000.0;
    };

private:
    struct GroupEntry {
        ObjectRef object;
        int32_t endLayer;
        // The walk's record of the group (video or audio).
        std::shared_ptr<const void> record;
    };
    template <class Context>
    void restoreFrame(Context& context);
    void walkVideo(RenderVideoWorker& worker, Edit::Scene& scene, int32_t lastLayer, ObjectContext& context);
    void walkAudio(RenderAudioWorker& worker, Edit::Scene& scene, AudioObjectContext& context);

    // Takes the walk's scene key out of the worker's set however the walk
    // ends, a throwing pre-load included.
    struct SceneKey {
        SceneKeySet* set = nullptr;
        int32_t key = -1;
        ~SceneKey()
        {
            if (set) set->erase(key);
        }
    };

    RenderWorkerBase& worker_;
    int32_t requestFrame_;
    std::vector<GroupEntry> groupStack_;
    // The objects gathered under the open camera (nested walks keep their own).
    std::vector<Deferred> deferred_;
    bool timeShifted_ = false;
    int32_t timeShiftEnd_ = 0;
    SceneKey sceneKey_;

    friend class RenderVideoWorker;
    friend class RenderAudioWorker;
};

// The end layer of an object acting on the layers below: its layer plus the
// range its first effect names (0 = 1000000).
int32_t objectEndLayer(const Edit::Object& object);

class RenderVideoWorker : public RenderWorkerBase {
public:
    using FrameCallback = std::function<void(int32_t, Media::RenderBuffer&, Anchor::AnchorList&)>;

    // The frame of a nested scene render, kept for the input that shows it.
    class RenderingBuffer : public PreInputBuffer, public Media::RenderBuffer {
    public:
        explicit RenderingBuffer(int32_t format) : Media::RenderBuffer(format) {}
    };

    // What later subsystems hook in.
    struct Hooks {
        // The VRAM cache's frame roll: what it cached during the frame that
        // just ended becomes its budget's count.
        std::function<void()> rollFrameUsage;
    };

    // Reads "TemporaryImageCacheSize" (section "Config" of the system
    // configuration) and "ClippingObjectMask" (section "Color" of the style
    // file) strictly; binds "Render.video" to the main settings file.
    RenderVideoWorker(Media::Direct3DService& direct3d, Edit::EditService& editService, System::IniFile& mainSettings,
                      const System::IniFile& systemConfig, const System::IniFile& styleConfig);
    ~RenderVideoWorker() override;

    // Returns at once; the callback runs later on the request thread with the
    // frame, the composed frame and the preview anchors (empty unless a preview).
    void requestRenderingFrame(RenderTaskType type, int32_t frame, FrameCallback callback);
    std::unique_ptr<Media::ResourceBuffer> takeLastObjectImage();

    // Scene renders inside a running walk, on the request thread (pre-load
    // slots). The nested walk posts its tasks at once, so its result is
    // complete before any task the caller posts afterwards.
    // A frame of the scene up to the last layer, movies advanced by the play
    // offset (the scene change's before-frame).
    std::shared_ptr<RenderingBuffer> renderSceneFrame(Edit::Scene& scene, int32_t frame, int32_t playOffset,
                                                      int32_t lastLayer);
    using SceneImageCallback = std::function<void(std::shared_ptr<Media::ImageBuffer>)>;
    // The whole frame read back into a CPU image, handed to the callback on
    // the object thread (the image cache's scene frames).
    void requestSceneImage(Edit::Scene& scene, int32_t frame, SceneImageCallback callback);

    // The walk's posting operations (request thread).
    void postFirstTask(Media::RenderBuffer& target, uint32_t width, uint32_t height);
    void postLastTask();
    void postObjectTask(ObjectContext& context, const ObjectRef& object);
    void postControlTask(ObjectContext& context, const ObjectRef& object);
    // Draws what the walk gathered under its camera (3D objects nearest
    // first, then the camera's closing call, then the flat ones) and closes
    // the camera. Nothing without a camera.
    void flushCamera(ObjectContext& context, std::vector<RenderSection::Deferred>& deferred);
    // Opens the clip when none is (the frame copied, the mask cleared) and
    // draws the clipping object into its mask.
    void postClippingObject(ObjectContext& context, const ObjectRef& object, RenderSection::Clip& clip);
    // Keeps what was drawn since the clip opened only inside the mask; tints
    // the mask on preview frames. Nothing when no clip is open.
    void finishClipping(ObjectContext& context, RenderSection::Clip& clip);

    // A frame target from the warm pool; given back with its lights and side
    // buffers dropped, from the request thread or (nested scene frames) the
    // object thread.
    std::unique_ptr<Media::RenderBuffer> takeFrame();
    void giveBackFrame(std::unique_ptr<Media::RenderBuffer> frame);

    // For tests: a task on the object thread behind the posted ones.
    void postObjectThreadTask(std::function<void()> task);

    Edit::EditService& getEditService() const { return *editService_; }
    // The performance counter when the frame being rendered began: the frame
    // callback, on the request thread, reads it to time the composition.
    int64_t frameStartTime() const { return frameStarted_; }
    // The frame the player shows now; renders of playback behind it are skipped.
    void setPlaybackPosition(int32_t frame) { playbackPosition_ = frame; }
    int32_t getPlaybackPosition() const { return playbackPosition_.load(); }
    int32_t getTemporaryImageCacheSize() const { return temporaryImageCacheSize_; }
    // The final image of the object drawn most recently (object thread only).
    const Media::ResourceBuffer* peekLastObjectImage() const { return lastObjectImage_.get(); }
    // "ClippingObjectMask", premultiplied.
    const std::array<float, 4>& getClippingMaskColour() const { return clippingMaskColour_; }

    System::Config::Section settings{"Render.video"};
    int32_t gridXY = 0;
    int32_t cameraGrid = 1;
    int32_t visibleClippingObject = 1;
    int32_t cameraFreeView = 0;
    System::Config::Int gridXYParam{settings, "GridXY", &gridXY, 0};
    System::Config::Int cameraGridParam{settings, "CameraGrid", &cameraGrid, 1};
    System::Config::Int visibleClippingObjectParam{settings, "VisibleClippingObject", &visibleClippingObject, 1};
    System::Config::Int cameraFreeViewParam{settings, "CameraFreeView", &cameraFreeView, 0};
    // The value of a "Render.video" key, or null for another key.
    int32_t* findSetting(const char* key);
    Hooks hooks;

private:
    friend class RenderWorkerBase::RenderSection;
    friend class ObjectContext;

    void renderFrame(RenderTaskType type, int32_t frame, const FrameCallback& callback);

    Worker::WorkerThread requestThread_{"RenderVideoWorker"};
    Media::Direct3DService* direct3d_;
    Edit::EditService* editService_;
    int32_t temporaryImageCacheSize_ = 0;
    // The final image of the object drawn most recently; object thread only.
    std::unique_ptr<Media::ResourceBuffer> lastObjectImage_;
    std::atomic<int32_t> playbackPosition_{0};
    int64_t frameStarted_ = 0;
    std::array<float, 4> clippingMaskColour_{};
    Anchor::AnchorList previewAnchors_;
    // Before the object thread: destroyed after it, with any slot a dropped task kept.
    ContextPool<ObjectContext> contexts_;
    RecordPool<GroupVideoRecord> groupRecords_;
    RecordPool<CameraRecord> cameraRecords_;
    ObjectThread objectThread_{"RenderObjectWorkerVideo", 8};

    std::unique_ptr<System::Config::SectionBinding> binding_;
    std::mutex framePoolMutex_;
    std::vector<std::unique_ptr<Media::RenderBuffer>> framePool_;
    size_t framesMade_ = 0;
    Anchor::AnchorList noAnchors_;
    // The named images of the frame being rendered (request thread only);
    // emptied after each frame, its tables kept.
    std::unique_ptr<ResourceCache> frameCache_;
};

class RenderAudioWorker : public RenderWorkerBase {
public:
    using AudioCallback = std::function<void(int32_t, Media::AudioBuffer&)>;

    class RenderingBuffer : public PreInputBuffer {
    public:
        Media::AudioBuffer buffer;
        Sync::Event event;
    };

    explicit RenderAudioWorker(Edit::EditService& editService);
    ~RenderAudioWorker() override;

    // Returns at once; the callback runs later on the request thread with the
    // frame and two planar channels of exactly that frame's samples.
    void requestRenderingAudio(RenderTaskType type, int32_t frame, AudioCallback callback);

    // A frame of a scene's sound rendered in a task of its own on the request
    // thread, behind the requests queued before it (key Other: no preview
    // removes it). Returns at once; the buffer is complete when its event is
    // set. Callable from any thread of a render, which keeps the scene alive
    // until then; neither of this worker's threads may wait for it.
    std::shared_ptr<RenderingBuffer> requestSceneAudio(Edit::Scene& scene, int32_t frame);
    using SceneAudioCallback = std::function<void(std::shared_ptr<Media::AudioBlockBuffer>)>;
    // One second of the scene (block n: samples n x rate to (n + 1) x rate -
    // 1, two channels, silent past the scene's end), assembled frame by frame
    // on the request thread and handed to the callback on the object thread.
    void createSceneAudioBlock(Edit::Scene& scene, int32_t block, SceneAudioCallback callback);

    void postFirstTask(AudioObjectContext& context);
    void postObjectTask(AudioObjectContext& context, const ObjectRef& object);
    void postControlTask(AudioObjectContext& context, const ObjectRef& object);

    Edit::EditService& getEditService() const { return *editService_; }

private:
    friend class RenderWorkerBase::RenderSection;

    void renderAudio(int32_t frame, const AudioCallback& callback);

    Worker::WorkerThread requestThread_{"RenderAudioWorker"};
    Edit::EditService* editService_;
    ContextPool<AudioObjectContext> contexts_;
    RecordPool<GroupAudioRecord> groupRecords_;
    ObjectThread objectThread_{"RenderObjectWorkerAudio", 10, false};
};

}  // namespace Render
