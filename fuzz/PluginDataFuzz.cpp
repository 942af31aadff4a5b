// Any text as a plug-in's binary value in a project file: decoding stays
// inside its buffer, and what it decoded encodes and decodes to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "plugin/common/CommonPluginService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The size asked for: the text's own when it fits, else one less.
    const int bytes = static_cast<int>(text.size() / 2) - (text.size() % 2);
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes > 0 ? bytes : 0));
    if (!Plugin::decodeHexBlock(text, buffer.data(), bytes)) return 0;
    const std::string again = Plugin::encodeHexBlock(buffer.data(), bytes);
    std::vector<uint8_t> second(buffer.size());
    if (!Plugin::decodeHexBlock(again, second.data(), bytes) || second != buffer)
        FuzzSupport::fail("binary value reads back otherwise", text, again);
    return 0;
}
