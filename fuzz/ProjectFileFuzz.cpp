// Any text as a project file: it loads or fails as a whole, within its
// memory bound; what loaded saves, and the saved file loads with no failure
// and saves to the same bytes. The one known difference: an empty list of
// extra grid lines is written empty and reads back as the settings' lines,
// so those two keys are compared from the second save on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "fuzz/FuzzRegistry.h"

namespace {

std::string withoutGridLines(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string_view line(text.data() + at, end - at);
        if (line.rfind("display.grid.x=", 0) != 0 && line.rfind("display.grid.y=", 0) != 0) out += line;
        at = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::registry();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string once;
    {
        Edit::Project project;
        try {
            Edit::ProjectFile::loadText(project, text);
        } catch (const std::exception&) {
            return 0;
        }
        try {
            once = Edit::ProjectFile::saveText(project);
        } catch (const std::exception& e) {
            FuzzSupport::fail("a loaded project does not save", text, e.what());
        }
    }
    Edit::Project again;
    Edit::ProjectFile::LoadResult result;
    try {
        result = Edit::ProjectFile::loadText(again, once);
    } catch (const std::exception& e) {
        FuzzSupport::fail("a saved project does not load", once, e.what());
    }
    if (result.failedObjects != 0 || result.incomplete) FuzzSupport::fail("a saved project loads in part", text, once);
    const std::string twice = Edit::ProjectFile::saveText(again);
    if (withoutGridLines(twice) != withoutGridLines(once))
        FuzzSupport::fail("a saved project saves otherwise", once, twice);
    Edit::Project third;
    Edit::ProjectFile::loadText(third, twice);
    const std::string thrice = Edit::ProjectFile::saveText(third);
    if (thrice != twice) FuzzSupport::fail("a saved project saves otherwise", twice, thrice);
    return 0;
}
