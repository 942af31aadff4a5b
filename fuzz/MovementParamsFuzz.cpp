// Any text as a movement preset file "*.params": entries parse or fail by
// their own error; a preset the program writes reads back to one entry
// whose values write the same line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "effect/MovementParamsFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : Effect::MovementParamsFile::readEntries(text)) {
        std::vector<double> values;
        try {
            values = Effect::MovementParamsFile::parseValues(entry.values);
        } catch (const std::exception&) {
            continue;
        }
        const std::string once = Effect::MovementParamsFile::formatFile(values);
        const auto back = Effect::MovementParamsFile::readEntries(once);
        if (back.size() != 1 || back[0].name != "params") FuzzSupport::fail("a written preset is no entry", once, "");
        std::string twice;
        try {
            twice = Effect::MovementParamsFile::formatFile(Effect::MovementParamsFile::parseValues(back[0].values));
        } catch (const std::exception& e) {
            FuzzSupport::fail("a written preset does not parse", once, e.what());
        }
        if (twice != once) FuzzSupport::fail("a written preset reads back otherwise", once, twice);
    }
    return 0;
}
