// Any text as the trust list: what the service writes of the entries it read
// reads back as the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/IniFile.h"
#include "fuzz/FuzzSupport.h"
#include "plugin/ModuleService.h"

namespace {

using Map = std::unordered_map<std::wstring, Plugin::ModuleService::Trust>;

Map read(const std::string& text)
{
    System::IniFile file;
    file.loadMemory(text.c_str());
    Map map;
    Plugin::ModuleService::readTrustList(file, map);
    for (auto& [key, entry] : map) entry.seen = true;
    return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string once = Plugin::ModuleService::trustListText(read(text));
    const std::string twice = Plugin::ModuleService::trustListText(read(once));
    if (once != twice) FuzzSupport::fail("trust list reads back otherwise", once, twice);
    return 0;
}
