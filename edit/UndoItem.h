#pragma once
// An undo record: before a change touches its target it copies the target's
// state; at the commit it copies it again and says whether anything differs.
#include <memory>

namespace Edit {
class UpdateSection;
}

namespace Undo {

class UndoItem {
public:
    virtual ~UndoItem() = default;
    // Captures the after-state; true when the record changed something.
    virtual bool commit() = 0;
    virtual void captureBefore() = 0;
    virtual void captureAfter() = 0;
    // Apply the before- or after-state, setting the scope's flags.
    virtual void undo(Edit::UpdateSection& section) = 0;
    virtual void redo(Edit::UpdateSection& section) = 0;
};

// A record of one kind of state of one kind of target. The state type gives
// capture (from the target), apply (to the target, in a scope) and the
// commit comparison, which may discard what did not change.
template <class Target, class State>
class UndoItemTemplate final : public UndoItem {
public:
    explicit UndoItemTemplate(std::shared_ptr<Target> target) : target(std::move(target)) {}

    bool commit() override
    {
        captureAfter();
        return State::commit(before, after);
    }
    void captureBefore() override { before.capture(*target); }
    void captureAfter() override { after.capture(*target); }
    void undo(Edit::UpdateSection& section) override { before.apply(target, section); }
    void redo(Edit::UpdateSection& section) override { after.apply(target, section); }

    std::shared_ptr<Target> target;
    State before;
    State after;
};

}  // namespace Undo
