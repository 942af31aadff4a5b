// Any text as a palette file "*.palette": 64 slots come out, and the text the
// program writes for them reads back to the same slots.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/StringConvert.h"
#include "effect/Palette.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto colors = Effect::Palette::parseText(text);
    if (colors.size() != Effect::Palette::slotCount) FuzzSupport::fail("a palette without its 64 slots", "", "");
    const std::string once = Effect::Palette::formatText(colors);
    const std::string twice = Effect::Palette::formatText(Effect::Palette::parseText(once));
    if (twice != once) FuzzSupport::fail("a written palette reads back otherwise", once, twice);
    // The same bytes as a slot's name: one the file can hold reads back as
    // itself, with the slot's colour.
    auto named = colors;
    named[5].name = System::String::utf8ToWide(text);
    named[5].color = {1.0f, 0.0f, 0.0f, 1.0f};
    if (Effect::Palette::canStoreName(named[5].name)) {
        const auto back = Effect::Palette::parseText(Effect::Palette::formatText(named));
        if (back[5] != named[5]) FuzzSupport::fail("a slot name reads back otherwise", std::string(text), "");
    }
    return 0;
}
