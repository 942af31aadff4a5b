#include "media/CacheKey.h"

#include <mutex>
#include <unordered_set>

#include "core/Failure.h"

namespace Cache {

namespace {

constexpr uint64_t offsetBasis = 14695981039346656037ull;
constexpr uint64_t prime = 1099511628211ull;

inline uint64_t fnvByte(uint64_t h, uint8_t byte)
{
    return (h ^ byte) * prime;
}

}  // namespace

const std::wstring* KeyName::intern(std::wstring_view name)
{
    if (name.empty()) return nullptr;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::wstring_view text) const { return std::hash<std::wstring_view>{}(text); }
    };
    static std::mutex mutex;
    // Never destroyed: keys of static caches may outlive static destruction.
    static auto* names = new std::unordered_set<std::wstring, Hash, std::equal_to<>>;
    std::lock_guard lock(mutex);
    if (const auto found = names->find(name); found != names->end()) return &*found;
    return &*names->emplace(name).first;
}

uint64_t hashKey(std::wstring_view name, int32_t index)
{
    uint64_t indexHash = offsetBasis;
    const auto wide = static_cast<uint64_t>(static_cast<int64_t>(index));
    for (int i = 0; i < 8; ++i) indexHash = fnvByte(indexHash, static_cast<uint8_t>(wide >> (8 * i)));

    // The UTF-16 code units, made here rather than by converting the name:
    // a lookup allocates nothing.
    uint64_t nameHash = offsetBasis;
    auto unit = [&nameHash](char32_t u) {
        nameHash = fnvByte(nameHash, static_cast<uint8_t>(u & 0xFF));
        nameHash = fnvByte(nameHash, static_cast<uint8_t>((u >> 8) & 0xFF));
    };
    for (const wchar_t w : name) {
        auto c = static_cast<char32_t>(w);
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return indexHash ^ nameHash;
}

std::wstring makeMultiTrackFileName(std::wstring_view path, uint32_t track)
{
    std::wstring name;
    makeMultiTrackFileName(name, path, track);
    return name;
}

void makeMultiTrackFileName(std::wstring& out, std::wstring_view path, uint32_t track)
{
    if (track > 50)
        throw System::makeMessageException("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
    if (track == 0) {
        out.assign(path);
        return;
    }
    out.clear();
    out += L':';
    out += static_cast<wchar_t>(L'0' + track);
    out += path;
}

void makeMultiTrackFileName(KeyName& out, std::wstring_view path, uint32_t track)
{
    // Made in a buffer of the thread's own, then looked up: no allocation
    // once the name is known.
    thread_local std::wstring name;
    makeMultiTrackFileName(name, path, track);
    out = name;
}

std::wstring makeSceneFileName(int32_t sceneId)
{
    return L"*" + std::to_wstring(sceneId);
}

int32_t getSceneIdFromFileName(std::wstring_view name)
{
    size_t i = 1;
    auto isSpace = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    while (i < name.size() && isSpace(name[i])) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == L'+' || name[i] == L'-')) negative = name[i++] == L'-';
    int64_t value = 0;
    for (; i < name.size() && name[i] >= L'0' && name[i] <= L'9'; ++i) {
        value = value * 10 + (name[i] - L'0');
        if (value > 2147483648ll) return 0;
    }
    if (negative) value = -value;
    if (value > 2147483647ll) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace Cache
