#pragma once
// One timeline of the project: its layers and objects, its own undo history,
// video and audio format, cursor, selection, display state and tempo grid.
// The UI thread changes a scene inside an edit scope; render threads walk
// its layers and objects inside a read scope and change nothing but the
// caches they own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/IniFile.h"
#include "edit/CameraView.h"
#include "edit/FrameZoom.h"
#include "edit/LayerObjectManager.h"
#include "edit/UndoHistory.h"

namespace Setting {
class SettingService;
}
namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;

class Scene : public LayerObjectManager {
public:
    struct Selection {
        std::vector<std::shared_ptr<Object>> objects;
        Object* lastHit = nullptr;
        bool holdsControl = false;
        int32_t highestLayer = 0;
    };
    using ObjectPredicate = std::function<bool(const std::shared_ptr<Object>&)>;

    Scene(int32_t id, int32_t displayOrder);
    ~Scene();

    // New scenes take the project defaults from this settings service, else
    // from the one in its slot, else the settings' own defaults.
    static void useSettings(const Setting::SettingService* settings);
    static std::wstring getDefaultName(int32_t id);

    // A duplicate of the other scene's format, display state and objects;
    // name, id, undo history and display order stay, the selection is empty.
    void copyFrom(const Scene& source);
    // The "kelmat" section of a legacy scene file: the name (the scene's
    // default name when empty), size, rate and audio rate.
    void loadKmoSection(const System::IniFile::SectionRef& section, const std::wstring& name);

    void addSelection(const std::shared_ptr<Object>& object);
    // False when the object was already selected; otherwise selects it with
    // its whole group.
    bool selectObjectWithGroup(const std::shared_ptr<Object>& object);
    void clearSelection();
    // The selection when it holds an object, else the focus object when it is
    // on a layer.
    bool anyTargetObject(const ObjectPredicate& predicate) const;
    std::vector<std::shared_ptr<Effect::EffectBase>> getSelectedSameEffects(const Object& object,
                                                                            const Effect::EffectBase& effect) const;
    std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>> getSelectedSameEffectObjects(
        const Object& object, const Effect::EffectBase& effect) const;
    // The object of the layer at the frame when the layer is shown, the
    // object enabled (a filter object by any of its effects, any other by
    // its first) and its first effect's media matches: media 0 any, 1
    // video, 2 audio, 3 video or audio, 4 camera filter. Else the shared
    // empty pointer. The caller holds the project lock.
    const std::shared_ptr<Object>& getLayerObjectAt(int32_t layer, int32_t frame, uint8_t media) const;
    // "TotalTime", video and audio lines of the scene list's tool tip.
    std::wstring getToolTipText() const;

    UndoHistory undoHistory;
    std::wstring name;
    int32_t id;
    int32_t videoRate = 30;
    int32_t videoScale = 1;
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t audioRate = 48000;
    int32_t cursorFrame = 0;
    // Written by the player on the UI thread, read by the render and cache
    // threads. While playing, the play start frame follows the frame shown.
    std::atomic<bool> playing{false};
    std::atomic<int32_t> playStartFrame{0};
    std::shared_ptr<Object> focusObject;
    int32_t frameRangeStart = -1;
    int32_t frameRangeEnd = -1;
    int32_t frameRangeAnchor = 0;
    float tempoBeatPerMinute = 120.0f;
    int32_t tempoBeatTime = 4;
    float tempoOffset = 0.0f;
    std::vector<int32_t> gridX;
    std::vector<int32_t> gridY;
    int32_t gridWidth = 200;
    int32_t gridHeight = 200;
    float gridStep = 200.0f;
    float gridRange = 10000.0f;
    Effect::CameraView cameraView;
    int32_t displayFrame = 0;
    int32_t displayFrameCount = 0;
    int32_t displayLayer = 0;
    FrameZoom zoom;
    Selection selection;
    int32_t displayOrder;

private:
    bool addSelectionStep(const std::shared_ptr<Object>& object);
};

// Frames per second of a rate and scale: the key of the first entry of the
// frame-rate table naming the pair, else rate / scale.
double toFrameRate(int32_t rate, int32_t scale);
// The rate and scale of a frame rate: the first table entry whose key is
// exactly it, else the rate in millionths reduced by tens (29.97 gives
// 2997 / 100).
void fromFrameRate(double frameRate, int32_t& rate, int32_t& scale);
// The scenes of the list for which the predicate holds, in order.
std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& scenes,
                                                    const std::function<bool(const Scene&)>& predicate);

// "16,-16" gives 16 and -16; the list ends at the first piece that is not a number.
std::vector<int32_t> parseIntList(const std::wstring& text);
std::wstring formatIntList(const std::vector<int32_t>& values);

}  // namespace Edit
