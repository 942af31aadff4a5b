// Any text through the INI reader; what its writer makes of the tables reads
// back as the same tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"
#include "core/Log.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string written(const System::IniFile& file)
{
    System::IniFile::Save out(L"");
    for (const auto& name : file.sortedSectionNames()) {
        out.writeSection(name);
        const auto& keys = file.sections().at(name);
        for (const auto& key : System::IniFile::sortedKeys(keys))
            out.writeValue(key, std::string_view(keys.at(key).text));
    }
    return out.release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    System::IniFile first;
    first.loadMemory(text.c_str());
    // The same reading as a part of a file, placed by path and line.
    System::IniFile part;
    part.loadFilePart(text.c_str(), L"/fuzz.ini", 1 + (size ? data[0] : 0));
    const std::string once = written(first);
    if (written(part) != once) FuzzSupport::fail("file part reads otherwise", once, written(part));
    System::IniFile second;
    second.loadMemory(once.c_str());
    const std::string twice = written(second);
    if (twice != once) FuzzSupport::fail("written INI text reads back otherwise", once, twice);
    // A file is read whole, NUL bytes included: what the writer makes of it
    // reads back as itself.
    System::IniFile whole;
    whole.loadFilePart(std::string_view(text), L"/fuzz.ini", 1);
    const std::string file = written(whole);
    System::IniFile wholeBack;
    wholeBack.loadFilePart(std::string_view(file), L"/fuzz.ini", 1);
    if (written(wholeBack) != file) FuzzSupport::fail("a written file reads back otherwise", file, written(wholeBack));
    // Conversions never fail other than by their own error.
    for (const auto& [section, keys] : first.sections()) {
        for (const auto& [key, value] : keys) {
            try {
                (void)value.toInt(0);
            } catch (const std::exception&) {
            }
            try {
                (void)value.toRGBA();
            } catch (const std::exception&) {
            }
            for (const auto& piece : value.split(",/")) (void)piece.getPlaceText();
        }
    }
    return 0;
}
