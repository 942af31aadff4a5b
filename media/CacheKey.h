#pragma once
// Keys of the media caches: a wide-string name that says which medium a value
// comes from (a file, one track of a file, or a scene of the open project) and
// an index that says which piece of it (a frame, a one-second block, or 0).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Cache {

// FNV-1a over the index (8 little-endian bytes, sign-extended) combined with
// FNV-1a over the name's UTF-16 code units, so the value does not depend on
// the width of wchar_t.
uint64_t hashKey(std::wstring_view name, int32_t index);

template <class Kind>
struct CacheKey {
    std::wstring name;
    int32_t index = 0;

    bool operator==(const CacheKey&) const = default;
    struct Hash {
        size_t operator()(const CacheKey& key) const { return static_cast<size_t>(hashKey(key.name, key.index)); }
    };
};

using ImageCacheKey = CacheKey<struct ImageKind>;
using AudioCacheKey = CacheKey<struct AudioKind>;
using ModelCacheKey = CacheKey<struct ModelKind>;
using WaveformCacheKey = CacheKey<struct WaveformKind>;

// Track 0 is the path itself; tracks 1 to 50 are ":" and the character
// 48 + track before the path. Any other track throws "invalid track index".
std::wstring makeMultiTrackFileName(std::wstring_view path, uint32_t track);
// The same into a caller's string, whose buffer is reused: the form of the
// per-frame reads.
void makeMultiTrackFileName(std::wstring& out, std::wstring_view path, uint32_t track);

// "*" and the scene id in decimal.
std::wstring makeSceneFileName(int32_t sceneId);
// The id a scene name carries: the decimal number after the first character
// (leading white space and a sign allowed, digits up to the first other
// character); 0, which no scene has, when there are no digits or the number
// does not fit.
int32_t getSceneIdFromFileName(std::wstring_view name);

}  // namespace Cache

template <class Kind>
struct std::hash<Cache::CacheKey<Kind>> : Cache::CacheKey<Kind>::Hash {
};
