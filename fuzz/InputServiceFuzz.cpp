// Any bytes as a still image of each extension through the input service's
// open (the readers in their priority order) and the read of its picture:
// the way every user image enters the program, with the size checks of the
// whole path rather than of the decoders alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/IniFile.h"
#include "core/Singleton.h"
#include "core/StringConvert.h"
#include "fuzz/FuzzSupport.h"
#include "media/ImageService.h"
#include "plugin/InputService.h"
#include "plugin/ScratchBuffers.h"

namespace {

struct Service {
    Service()
    {
        FuzzSupport::quietLog();
        System::acquireInstance<Plugin::ScratchBuffers>();
        System::acquireInstance<Media::ImageService>();
        input = std::make_unique<Plugin::InputService>(settings);
    }
    std::string folder = FuzzSupport::temporaryFolder().string();
    System::IniFile settings;
    std::unique_ptr<Plugin::InputService> input;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Service service;
    if (service.folder.empty()) return 0;
    for (const char* name : {"/input.png", "/input.gif", "/input.bmp", "/input.jpg", "/input.tga"}) {
        const std::string path = service.folder + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        try {
            auto file = service.input->openFile(System::String::utf8ToWide(path), 1);
            if (auto image = file->readVideo(0)) {
                // The picture must be as large as the file said at open.
                if (image->width != static_cast<uint32_t>(file->width) ||
                    image->height != static_cast<uint32_t>(file->height))
                    FuzzSupport::fail("picture size differs from the opened file's", name, "");
            }
        } catch (const std::exception&) {
            // A clear error is a fine answer to a hostile file.
        }
    }
    return 0;
}
