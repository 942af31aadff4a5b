// Any text as a palette file "*.palette": 64 slots come out, and the text the
// program writes for them reads back to the same slots.
#include <cstddef>
#include <cstdint>
#include <string>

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
    return 0;
}
