// Any text as the explorer's bookmark file: read, or refused by the reader's
// own error; what is read writes and reads back as the same list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFile.h"
#include "fuzz/FuzzSupport.h"
#include "panels/explorer/ExplorerComponent.h"

using Component::ExplorerComponent;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    System::IniFile file;
    file.loadFilePart(std::string_view(text), L"/explorer.ini", 1);
    std::vector<ExplorerComponent::Bookmark> list;
    try {
        list = ExplorerComponent::readBookmarks(file);
    } catch (const std::exception&) {
        return 0;
    }
    System::IniFile::Save out(L"");
    ExplorerComponent::writeBookmarks(out, list);
    const std::string written = out.release();
    System::IniFile back;
    back.loadFilePart(std::string_view(written), L"/explorer.ini", 1);
    const std::vector<ExplorerComponent::Bookmark> again = ExplorerComponent::readBookmarks(back);
    bool same = again.size() == list.size();
    for (size_t i = 0; same && i < list.size(); ++i)
        same = again[i].name == list[i].name && again[i].path == list[i].path;
    if (!same) FuzzSupport::fail("the bookmarks read back otherwise", text, written);
    return 0;
}
