// Any text as system.conf's "PreviewZoom" list: the levels it gives are the
// non-negative numbers its pieces begin with, never more than it has pieces,
// and a piece that is not a number never ends the program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/StringConvert.h"
#include "fuzz/FuzzSupport.h"
#include "panels/preview/PreviewControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = System::String::utf8ToWide(text);
    const std::vector<int32_t> levels = Component::PreviewControl::zoomLevels(wide);
    size_t pieces = 1;
    for (wchar_t c : wide) pieces += c == L',';
    if (levels.size() > pieces) FuzzSupport::fail("more levels than pieces", text, "");
    for (const int32_t level : levels)
        if (level < 0 || level > 999999999) FuzzSupport::fail("a level out of range", text, std::to_string(level));
    return 0;
}
