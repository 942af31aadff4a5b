#pragma once
// What the edit commands share: removal from a layer, the split of an
// object into two new pieces, and the selection reset after a change.
#include <cstdint>
#include <memory>

namespace Undo {
class UndoService;
}

namespace Edit {

class EditService;
class Object;
class Scene;
class UpdateSection;

namespace EditCommand::Parts {

// Pushes the deleted record, then takes the object off its layer.
void removeObject(Undo::UndoService* undo, Scene& scene, const std::shared_ptr<Object>& object);
// Takes an object made in this command off its layer again.
void discardObject(Scene& scene, const std::shared_ptr<Object>& object);
void clearSelection(Scene& scene);

struct SplitPieces {
    std::shared_ptr<Object> left;
    std::shared_ptr<Object> right;
    explicit operator bool() const { return left && right; }
};

// Two new objects on the object's layer, the frames before the frame and
// from it, the picture at the cut kept; their sources are told and their
// created records pushed. The object itself stays. Empty when the split
// could not be made: then nothing was left behind.
SplitPieces split(UpdateSection& section, Undo::UndoService* undo, const std::shared_ptr<Object>& object,
                  int32_t frame);

// Whether the source effect may carry a separate sound copy.
bool separable(const Object& object);

}  // namespace EditCommand::Parts
}  // namespace Edit
