#pragma once
// The contexts of posted object tasks. The walk fills a slot and the task
// gives it back once it ran, so that after the first frames a task neither
// copies its context into a new closure nor builds a new target list.
#include <memory>
#include <mutex>
#include <vector>

#include "render/ObjectContext.h"

namespace Render {

template <class Context>
class ContextPool {
public:
    struct Slot {
        Context context;
        // Kept with the slot: cleared between uses, never freed.
        TargetList targets = std::make_shared<std::vector<ObjectRef>>();
        ContextPool* pool = nullptr;

        // Runs the task body and gives the slot back, also when the body throws.
        template <class Body>
        void run(Body body)
        {
            struct Back {
                Slot& slot;
                ~Back() { slot.pool->release(slot); }
            } back{*this};
            (context.*body)();
        }
    };

    Slot& acquire()
    {
        std::lock_guard lock(mutex_);
        if (free_.empty()) {
            slots_.push_back(std::make_unique<Slot>());
            slots_.back()->pool = this;
            // Room for every slot: a release never allocates.
            free_.reserve(slots_.size());
            return *slots_.back();
        }
        Slot* slot = free_.back();
        free_.pop_back();
        return *slot;
    }

    // Drops what the slot's context refers to, so that a finished task holds
    // no object or texture, and makes it available again.
    void release(Slot& slot)
    {
        slot.context = Context{};
        slot.targets->clear();
        std::lock_guard lock(mutex_);
        free_.push_back(&slot);
    }

    size_t size() const
    {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> free_;
};

}  // namespace Render
