#pragma once
// Keys of the registries: exact wide names hashed with 64-bit FNV-1a over
// their UTF-16 code units, low byte first, so that bucket placement does not
// depend on the width of wchar_t.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Effect {

uint64_t registryKeyHash(const std::wstring& key);

struct RegistryKeyHash {
    size_t operator()(const std::wstring& key) const { return static_cast<size_t>(registryKeyHash(key)); }
};

// Sorts menu entries by ascending order value. Entries of equal order are
// put in the UTF-16 order of their names, so that a list never follows the
// maps' iteration order.
template <class T>
void sortByOrder(std::vector<T*>& list);

// Whether a UTF-16 text sorts before another.
bool utf16Less(const std::wstring& a, const std::wstring& b);

template <class T>
void sortByOrder(std::vector<T*>& list)
{
    std::sort(list.begin(), list.end(), [](const T* a, const T* b) {
        if (a->order != b->order) return a->order < b->order;
        return utf16Less(a->getName(), b->getName());
    });
}

}  // namespace Effect
