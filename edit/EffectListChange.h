#pragma once
// Around a change of an object's effect list inside an edit scope. A layer
// control decides which layers below it acts on, so when the object was one
// before the change or is one after it, its layer's ranges are rebuilt at
// the end of the change, also when the change throws half-way and leaves the
// list in between.
namespace Edit {

class Object;
class UpdateSection;

class EffectListChange {
public:
    EffectListChange(UpdateSection& section, const Object& object);
    ~EffectListChange();
    EffectListChange(const EffectListChange&) = delete;
    EffectListChange& operator=(const EffectListChange&) = delete;

private:
    UpdateSection& section_;
    const Object& object_;
    bool acted_;
};

}  // namespace Edit
