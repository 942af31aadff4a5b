#pragma once
// Numbers groups while objects are copied, written or read: each group gets
// a number the first time one of its members is met, and a reader makes one
// new group per number. Number 0 means no group.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "edit/Group.h"

namespace Edit {

class GroupNumbering {
public:
    // The number of a group, given on first sight; 0 for none.
    int32_t numberOf(const Group* group)
    {
        if (!group) return 0;
        const auto [it, inserted] = numbers.try_emplace(group, next);
        if (inserted) ++next;
        return it->second;
    }
    // The group of a number, made on first sight; empty for 0.
    std::shared_ptr<Group> groupOf(int32_t number)
    {
        if (number == 0) return nullptr;
        auto& group = groups[number];
        if (!group) group = Group::create();
        return group;
    }

    std::unordered_map<const Group*, int32_t> numbers;
    std::unordered_map<int32_t, std::shared_ptr<Group>> groups;
    int32_t next = 1;
};

}  // namespace Edit
