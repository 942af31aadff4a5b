#pragma once
// Detached deep copies of objects that copy and cut fill and paste reads.
// The copies keep the layer and frames they were copied with and the group
// pointer of their original (without being members), so that a paste can
// regroup them.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Edit {

class EditService;
class Object;
class Scene;
class UpdateSection;

class ObjectCopyBuffer {
public:
    struct Span {
        int32_t start;
        int32_t end;
    };

    // A deep copy of the object that belongs to no layer.
    void add(const Object& object);
    void clear();
    bool empty() const { return objects.empty(); }
    int32_t size() const { return static_cast<int32_t>(objects.size()); }

    // Bounds and per-layer spans from the objects.
    void computeBounds();
    // Whether any buffered layer's span, shifted, meets an object on the
    // shifted layer of the scene.
    bool collides(const Scene& scene, int32_t layerOffset, int32_t frameOffset) const;
    // The first object of the scene a shifted span meets, with the span's
    // start; null when none does.
    const Object* findCollision(const Scene& scene, int32_t layerOffset, int64_t frameOffset, int32_t& spanStart) const;
    // The smallest layer offset from the given one at which the block
    // meets nothing.
    int32_t findFreeLayerOffset(const Scene& scene, int32_t layerOffset, int32_t frameOffset) const;
    // Pastes at the layer and frame: the lowest buffered layer goes to the
    // layer, the earliest start to the frame, and the block moves right (never
    // to another layer) until it meets nothing. False when no place is left.
    bool pasteAt(EditService& service, int32_t layer, int32_t frame, bool focus);
    // Pastes the objects shifted, in one scope with one undo step; with focus
    // the first pasted object becomes the focus.
    void paste(EditService& service, int32_t layerOffset, int32_t frameOffset, bool focus);
    // The same inside a scope the caller holds.
    void paste(UpdateSection& section, int32_t layerOffset, int32_t frameOffset, bool focus);

    std::vector<std::shared_ptr<Object>> objects;
    int32_t lowestLayer = 0;
    int32_t highestLayer = 0;
    int32_t lowestStart = 0;
    int32_t highestEnd = 0;
    std::map<int32_t, Span> spans;
};

// The target takes the source's flags, frames, mid points and copies of its
// effects; it joins no group.
void copyObjectInto(const Object& source, Object& target);

}  // namespace Edit
