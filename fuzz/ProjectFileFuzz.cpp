// Any text as a project file: it loads or fails as a whole, within its
// memory bound; what loaded saves, and the saved file loads with no failure
// and saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "edit/Project.h"
#include "edit/ProjectFile.h"
#include "fuzz/FuzzRegistry.h"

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
    if (twice != once) FuzzSupport::fail("a saved project saves otherwise", once, twice);
    return 0;
}
