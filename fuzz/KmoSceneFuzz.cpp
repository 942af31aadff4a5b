// Any bytes as a legacy scene file: the import fails as a whole or brings in
// what it can; an imported scene saves, and the saved project reads back and
// saves to the same bytes. Each line also goes through the track-text
// conversion, which returns a text or raises one of its two errors.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/StringConvert.h"
#include "edit/EditBox.h"
#include "edit/Project.h"
#include "edit/ProjectConvert.h"
#include "edit/ProjectFile.h"
#include "edit/Scene.h"
#include "effect/EffectHooks.h"
#include "fuzz/FuzzRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& registry = FuzzSupport::registry();
    static const bool hooks = [] {
        Edit::setBoxHook([](const std::wstring&, unsigned) { return 1; });
        Effect::Hooks::setTrackValueConverter(Edit::ProjectConvert::convertTrackValue);
        return true;
    }();
    (void)hooks;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        try {
            (void)Edit::ProjectConvert::convertTrackValue(std::string_view(text).substr(at, end - at));
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        }
        at = end + 1;
    }

    const std::string path = (registry.root / "scene.kmo").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    std::string once;
    {
        Edit::Project project;
        try {
            Edit::ProjectConvert::loadSceneFromKmo(*project.getScene(0), System::String::utf8ToWide(path));
        } catch (const std::exception&) {
            return 0;
        }
        try {
            once = Edit::ProjectFile::saveText(project);
        } catch (const std::exception& e) {
            FuzzSupport::fail("an imported scene does not save", text, e.what());
        }
    }
    Edit::Project again;
    Edit::ProjectFile::LoadResult result;
    try {
        result = Edit::ProjectFile::loadText(again, once);
    } catch (const std::exception& e) {
        FuzzSupport::fail("an imported scene's project does not load", once, e.what());
    }
    if (result.failedObjects != 0) FuzzSupport::fail("an imported scene's project loads in part", text, once);
    const std::string twice = Edit::ProjectFile::saveText(again);
    Edit::Project third;
    Edit::ProjectFile::loadText(third, twice);
    if (Edit::ProjectFile::saveText(third) != twice) FuzzSupport::fail("a saved import saves otherwise", once, twice);
    return 0;
}
