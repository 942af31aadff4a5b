// Process entry of the editor.
#include <cstdio>
#include <exception>

#include "core/FileName.h"
#include "core/StringConvert.h"

int main()
{
    try {
        const std::wstring data = System::FileName::expanded(L"%AppData%");
        std::printf("Toriva Kelmat2: data folder %s\n", System::String::wideToUtf8(data).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", System::String::wideToUtf8(System::String::fromAnsi(e.what())).c_str());
        return 1;
    }
}
