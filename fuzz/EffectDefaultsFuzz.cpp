// Any text as the default-value file of a built-in effect: the first byte
// picks the effect. What the defaults writer makes of the effect reads back
// into a fresh effect that writes the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"
#include "effect/BuiltinCatalogue.h"
#include "effect/EffectBase.h"
#include "fuzz/FuzzRegistry.h"

namespace {

std::string defaultsText(const Effect::EffectBase& effect)
{
    System::IniFile::Save out(L"");
    out.writeSection("Effect.0");
    effect.saveIniSectionParameter(out);
    return out.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Registry& r = FuzzSupport::registry();
    if (size < 1) return 0;
    const auto effects = Effect::Catalogue::effects();
    const auto& entry = effects[data[0] % effects.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    System::IniFile file;
    file.loadMemory(text.c_str());
    auto effect = r.effects->createEffect(entry.name);
    if (!effect) return 0;
    try {
        effect->loadIniSectionParameter(file.getIndexedSection("Effect", 0));
    } catch (const std::exception&) {
        return 0;  // a malformed flag fails the file, which keeps the fresh values
    }
    const std::string once = defaultsText(*effect);
    System::IniFile back;
    back.loadMemory(once.c_str());
    auto fresh = r.effects->createEffect(entry.name);
    fresh->loadIniSectionParameter(back.getIndexedSection("Effect", 0));
    const std::string twice = defaultsText(*fresh);
    if (twice != once) FuzzSupport::fail("written defaults read back otherwise", once, twice);
    return 0;
}
