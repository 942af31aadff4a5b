// Any text as a language file "*.tvl2": its five tables fill without fault,
// and every entry translates to what its line gave (the program writes no
// language files, so nothing is written back).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"
#include "core/TranslateService.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    static System::IniFile settings;
    static Translate::TranslateService* service = new Translate::TranslateService(settings);
    const std::string text(reinterpret_cast<const char*>(data), size);
    System::IniFile file;
    file.loadMemory(text.c_str());
    static const char* names[5] = {"Effect", "Message", "Menu", "Dialog", "Name"};
    for (int i = 0; i < 5; ++i) {
        const auto table = static_cast<Translate::Table>(i);
        service->loadTable(table, file.getSection(names[i]));
        for (const auto& [source, translation] : service->table(table))
            if (service->translateText(table, source) != translation)
                FuzzSupport::fail("a language entry translates otherwise", names[i], text);
    }
    return 0;
}
