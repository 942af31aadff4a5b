// Any bytes as a BMP and as a TGA file through the uncompressed reader:
// its header checks, then the rows it promises.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "fuzz/FuzzSupport.h"
#include "plugin/ImageFileReader.h"
#include "plugin/ScratchBuffers.h"

namespace {

std::string folder()
{
    static const std::string path = [] { return FuzzSupport::temporaryFolder().string(); }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plugin::ScratchBuffers& scratch = System::acquireInstance<Plugin::ScratchBuffers>();
    (void)scratch;
    static Plugin::ImageFileReader reader;
    for (const char* name : {"/input.bmp", "/input.tga"}) {
        const std::string path = folder() + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        try {
            if (auto file = reader.open(System::String::utf8ToWide(path), 0)) file->readVideo(0);
        } catch (const std::exception&) {
            // A clear error is a fine answer to a hostile file.
        }
    }
    return 0;
}
