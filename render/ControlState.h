#pragma once
// What the control effects keep for the layers below them, as the walk and
// the output view read it. The group and camera controls derive from these
// beside Effect::EffectBase, so that the renderer finds them by a dynamic
// cast of a control object's first effect without knowing the controls.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "edit/CameraView.h"
#include "platform/math/Matrix.h"

namespace Edit {
class Object;
}

namespace Render {

using Platform::Math::Matrix4;

// The group control of video ("グループ制御") and of audio ("グループ制御(音声)").
struct GroupControlState {
    virtual ~GroupControlState() = default;
    // The layer of the group that governs this group's own object, -1 for
    // none; written by the walk before the group's control task is posted.
    int32_t parentLayer = -1;
};

struct GroupVideoControlState : GroupControlState {
    // Written by the group's controlVideo for the layers below it.
    Matrix4 groupMatrix;
    Matrix4 viewMatrix;
    // Zoom 100 with Z and the three rotations 0 at the frame: the anchors
    // of the group's members then snap.
    bool flat = false;
};

struct GroupAudioControlState : GroupControlState {
    // Written by the group's controlAudio; the mix multiplies its members' gains by them.
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

// One light of a camera as its shadow drawing needs it.
struct LightView {
    float offset[3] = {0, 0, 0};  // from the camera's target to the light
    float extent = 1.0f;          // shadow extent across
    float depth = 1.0f;           // shadow depth range
};

// The camera control ("カメラ制御"). Written by the camera's opening call;
// the objects of its range and its closing call read it.
struct CameraControlState {
    virtual ~CameraControlState() = default;
    Matrix4 viewProjection;
    // The chosen camera's view (without projection), for the lighting pass's rays.
    Matrix4 view;
    float eye[3] = {0, 0, -1024};
    float target[3] = {0, 0, 0};
    // Target minus eye, never zero.
    float look[3] = {0, 0, 1};
    float focal = 1024;
    bool freeView = false;
    // The camera the items give, rewritten by every opening call; camera
    // scripts change it ("camera_param") before the matrices are made.
    Effect::CameraView effectCamera;
    // The scene's focus object's position, written by its anchors at every
    // collection; cleared (w = 0) by the opening call.
    float focusPosition[4] = {0, 0, 0, 1};
};

// What one walk keeps of a control it ran, for the layers below it. A
// control's own state is scratch: the walk's record is exchanged with it
// around each of its control calls on the object thread, so a nested walk
// in between (a scene change's before-frame) cannot leak its state into
// the outer frame's later objects.
template <class State>
struct ControlRecord : State {
    std::shared_ptr<Edit::Object> object;
    // The record of the enclosing group (groups only).
    std::shared_ptr<const ControlRecord> parent;
    // Set once the control's first call has filled it; read by the walking
    // thread, which may look before the object thread got there.
    std::atomic<bool> written{false};

    bool filled() const { return written.load(std::memory_order_acquire); }
    void reset()
    {
        static_cast<State&>(*this) = State{};
        object.reset();
        parent.reset();
        written.store(false, std::memory_order_relaxed);
    }
};

using GroupVideoRecord = ControlRecord<GroupVideoControlState>;
using GroupAudioRecord = ControlRecord<GroupAudioControlState>;
using CameraRecord = ControlRecord<CameraControlState>;

// Copies the state between a control effect and its walk's record: into the
// effect before a call that follows an earlier one, back after every call.
// Nothing when the effect keeps no state of that kind.
template <class State, class Effect>
void loadRecord(const ControlRecord<State>& record, Effect& effect)
{
    if (!record.filled()) return;
    if (auto* state = dynamic_cast<State*>(&effect)) *state = static_cast<const State&>(record);
}
template <class State, class Effect>
void storeRecord(ControlRecord<State>& record, const Effect& effect)
{
    if (const auto* state = dynamic_cast<const State*>(&effect)) static_cast<State&>(record) = *state;
    record.written.store(true, std::memory_order_release);
}

// The records of one worker's walks, reused once no task holds them. Only
// the walking thread acquires; tasks on the object thread let go.
template <class Record>
class RecordPool {
public:
    std::shared_ptr<Record> acquire(const std::shared_ptr<Edit::Object>& object)
    {
        for (auto& r : records_)
            if (r.use_count() == 1) {
                // The last holder's reads happen before this reuse.
                std::atomic_thread_fence(std::memory_order_acquire);
                r->reset();
                r->object = object;
                return r;
            }
        records_.push_back(std::make_shared<Record>());
        records_.back()->object = object;
        return records_.back();
    }

private:
    std::vector<std::shared_ptr<Record>> records_;
};

}  // namespace Render
