#pragma once
// One scene's undo steps, newest first, and how many of the newest are undone.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Undo {
class UndoItem;
}

namespace Edit {

using UndoStep = std::vector<std::unique_ptr<Undo::UndoItem>>;

class UndoHistory {
public:
    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    std::deque<UndoStep> steps;
    uint64_t undoneCount = 0;
};

}  // namespace Edit
