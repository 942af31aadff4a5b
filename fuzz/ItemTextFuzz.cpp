// Any text as the value of any item of any built-in effect (numbers with
// their movements and curves, texts, choices, colours, files): reading never
// fails other than by the item's own error, and what the item writes reads
// back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "effect/BuiltinCatalogue.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "fuzz/FuzzRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Registry& r = FuzzSupport::registry();
    if (size < 2) return 0;
    const auto effects = Effect::Catalogue::effects();
    const auto& entry = effects[data[0] % effects.size()];
    auto effect = r.effects->createEffect(entry.name);
    if (!effect || effect->items.empty()) return 0;
    Effect::EffectItem& item = *effect->items[data[1] % effect->items.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        item.fromString(text);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string once = item.toString();
    item.fromString(once);
    const std::string twice = item.toString();
    if (twice != once) FuzzSupport::fail("an item's written text reads back otherwise", once, twice);
    auto copy = item.clone();
    if (!copy->isEqual(item)) FuzzSupport::fail("a clone differs", once, copy->toString());
    return 0;
}
