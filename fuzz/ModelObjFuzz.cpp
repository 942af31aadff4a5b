// Any bytes as an OBJ model, with the text after a line "---" as the MTL file
// it may name ("m.mtl"): it loads or gives an empty model, never more.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/StringConvert.h"
#include "fuzz/FuzzSupport.h"
#include "media/ModelLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path root = [] {
        FuzzSupport::quietLog();
        const auto r = FuzzSupport::temporaryFolder();
        Media::ModelLoaderObj::setTextureExtensionCheck([](const std::wstring& ext) { return ext == L"png"; });
        return r;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find("\n---\n");
    std::ofstream(root / "model.obj", std::ios::binary | std::ios::trunc) << text.substr(0, split);
    std::ofstream(root / "m.mtl", std::ios::binary | std::ios::trunc)
        << (split == std::string::npos ? std::string() : text.substr(split + 5));
    for (bool flip : {false, true}) {
        const auto model = Media::loadModelFile(System::String::utf8ToWide((root / "model.obj").string()), flip);
        if (!model) continue;
        for (const auto& mesh : model->meshes)
            if (mesh.vertices.size() % 24 != 0) FuzzSupport::fail("a mesh of part of a triangle", text, "");
    }
    return 0;
}
