#pragma once
// The images built into the program (type "PNG"), found by name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Resources {

struct Resource {
    const wchar_t* name;
    const uint8_t* data;
    size_t size;
};

std::span<const Resource> all();
// Null when the program has no resource of that name.
const Resource* find(std::wstring_view name);

}  // namespace Resources
