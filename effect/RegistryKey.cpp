#include "effect/RegistryKey.h"

#include "core/StringConvert.h"

namespace Effect {

uint64_t registryKeyHash(const std::wstring& key)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const char16_t unit : System::String::toUtf16(key)) {
        h = (h ^ static_cast<uint8_t>(unit & 0xff)) * 0x100000001b3ull;
        h = (h ^ static_cast<uint8_t>(unit >> 8)) * 0x100000001b3ull;
    }
    return h;
}

bool utf16Less(const std::wstring& a, const std::wstring& b)
{
    return System::String::toUtf16(a) < System::String::toUtf16(b);
}

}  // namespace Effect
