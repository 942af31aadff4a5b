#pragma once
// The layers of a scene and the operations that place, move and find objects
// on them. Changes that could unsort a layer, leave a removed object in its
// list or invalidate its range list only raise a flag on the entry;
// updateLayers settles every flag at once when the edit scope closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/IniFile.h"
#include "edit/LayerEntry.h"

namespace Edit {

class GroupNumbering;
class Object;
class Scene;

class LayerObjectManager {
public:
    using RangeCallback = std::function<void(int32_t start, int32_t end, bool reachesExactly)>;
    // Edits place nothing at or past this layer (as the project file reads
    // none): the empty slots before it would exhaust memory.
    static constexpr int32_t layerLimit = 1000000;

    LayerObjectManager();
    LayerObjectManager(const LayerObjectManager&) = delete;
    LayerObjectManager& operator=(const LayerObjectManager&) = delete;
    ~LayerObjectManager();

    int32_t layerCount() const { return static_cast<int32_t>(layers.size()); }
    // Appends entries until index L exists.
    void ensureLayer(int32_t layer);
    // The entry, or the shared empty entry for an index outside the list.
    const LayerEntry& getLayer(int32_t layer) const;
    // The entry of an index inside the list; null outside it.
    LayerEntry* findLayer(int32_t layer);

    // A new object without effects, appended to the layer's list. A negative
    // layer is refused: no slot can hold it.
    std::shared_ptr<Object>& createObject(int32_t layer, int32_t start, int32_t end);
    // The same with an effect of the named definition and its default values;
    // on failure no object is left behind.
    std::shared_ptr<Object>& createObjectWithEffect(const std::wstring& effectName, int32_t layer, int32_t start,
                                                    int32_t end);
    // An object of a legacy scene file with its effects: 1-based layer and
    // frames, its group by number. On any error nothing of it stays in the
    // scene. A layer at or past the limit is refused like a negative one.
    static std::shared_ptr<Object> loadObjectKmoFile(Scene& scene, const System::IniFile& file,
                                                     const System::IniFile::SectionRef& section,
                                                     GroupNumbering& numbering, int32_t slotLimit = layerLimit);
    void moveObjectToLayer(const std::shared_ptr<Object>& object, int32_t layer);
    // Takes the object out of the scene: its layer becomes -1 and its entry
    // drops it at the next update.
    void detachObject(Object& object);
    // Takes an object a failed read had made out of its layer's list and its
    // group at once (the list is not being walked).
    void takeOutObject(Object& object);
    // Settles sorting, purging and range lists; recomputes the totals.
    void updateLayers();
    // Calls back for every range of a layer above L that reaches L and meets
    // [from, to].
    void forEachLayerRangeObject(int32_t layer, int32_t from, int32_t to, const RangeCallback& callback) const;
    // Empties the scene back to one layer.
    void clear();
    // An empty slot at L (the slots from L to the last used one move down);
    // with a record the slot takes it, else fresh settings.
    std::shared_ptr<Layer>& insertLayer(int32_t layer, const std::shared_ptr<Layer>& record = nullptr);
    // Takes every object of L out of the scene and carries the empty slot to
    // the last used layer; returns the slot's fresh settings.
    std::shared_ptr<Layer> deleteLayer(int32_t layer);
    bool moveLayer(int32_t from, int32_t to);
    // Makes an object without mid points last that many frames, never
    // running into its neighbours.
    void fitObjectLength(Object& object, int32_t length, bool fromStart);

    // The object lasts that many frames, its mid points scaled with it and
    // never squeezed below the last mid point + 2 frames; it never runs into
    // the next object (when it would, nothing changes). False when unchanged.
    bool setObjectLength(Object& object, int32_t length);
    // Section k spans that many frames; the later keys and the end move with
    // it, the end stopping before the next object.
    bool setSectionLength(Object& object, int32_t section, int32_t length);

    int32_t lastUsedLayer = 0;
    int32_t lastFrame = 0;
    std::vector<std::unique_ptr<LayerEntry>> layers;
};

}  // namespace Edit
