#pragma once
// The settings of one layer slot. Shared with undo records, which may keep a
// record alive after its slot got fresh settings.
#include <cstdint>
#include <string>

namespace Edit {

class Layer {
public:
    explicit Layer(int32_t index = -1) : index(index) {}

    bool hide = false;
    std::wstring name;
    bool lock = false;
    int32_t index;
};

}  // namespace Edit
