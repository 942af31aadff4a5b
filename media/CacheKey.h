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

// A key's name, kept once for the whole process: copying and comparing it
// is copying and comparing a pointer, so keys move between a cache's maps,
// lists and load tasks without an allocation. Each distinct name ever used
// stays (files and scenes of a session: few).
class KeyName {
public:
    KeyName() = default;
    KeyName(std::wstring_view name) : name_(intern(name)) {}
    KeyName(const std::wstring& name) : name_(intern(name)) {}
    KeyName(const wchar_t* name) : name_(intern(name ? std::wstring_view(name) : std::wstring_view())) {}

    KeyName& operator=(std::wstring_view name)
    {
        name_ = intern(name);
        return *this;
    }
    KeyName& operator=(const std::wstring& name) { return *this = std::wstring_view(name); }
    KeyName& operator=(const wchar_t* name) { return *this = KeyName(name); }
    void assign(std::wstring_view name) { *this = name; }

    const std::wstring& str() const { return name_ ? *name_ : empty_; }
    operator const std::wstring&() const { return str(); }
    operator std::wstring_view() const { return str(); }
    std::wstring_view view() const { return str(); }
    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }
    wchar_t front() const { return str().front(); }

    bool operator==(const KeyName& other) const { return name_ == other.name_; }
    bool operator==(std::wstring_view other) const { return view() == other; }

private:
    // Null for the empty name.
    static const std::wstring* intern(std::wstring_view name);
    static inline const std::wstring empty_;
    const std::wstring* name_ = nullptr;
};

template <class Kind>
struct CacheKey {
    KeyName name;
    int32_t index = 0;

    bool operator==(const CacheKey&) const = default;
    struct Hash {
        size_t operator()(const CacheKey& key) const
        {
            return static_cast<size_t>(hashKey(key.name.view(), key.index));
        }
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
void makeMultiTrackFileName(KeyName& out, std::wstring_view path, uint32_t track);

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
