#pragma once
// Small golden pictures: premultiplied pixels compared with a PNG of the
// source tree (stored straight, so that it can be looked at). With
// TORIVA_UPDATE_GOLDEN=1 the PNG is written instead.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Golden {

struct Picture {
    int width = 0, height = 0;
    std::vector<float> rgba;  // premultiplied, 0 to 1
};

// folder: relative to the source tree.
inline std::string path(const std::string& name, const std::string& folder = "tests/media/text/golden")
{
    const char* root = std::getenv("TORIVA_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + folder + "/" + name + ".png";
}

inline bool write(const std::string& file, const Picture& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(static_cast<size_t>(p.width) * p.height * 4);
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        const float a = p.rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            const float straight = a > 0 ? p.rgba[i * 4 + c] / a : 0;
            bytes[i * 4 + c] = static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
        }
        bytes[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    return png_image_write_to_file(&image, file.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

inline bool read(const std::string& file, Picture& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(bytes.size());
    for (size_t i = 0; i < bytes.size() / 4; ++i) {
        const float a = bytes[i * 4 + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) p.rgba[i * 4 + c] = bytes[i * 4 + c] / 255.0f * a;
        p.rgba[i * 4 + 3] = a;
    }
    return true;
}

// Empty when the picture matches: every channel within 3/255 on 99.5% of the
// pixels and within 24/255 everywhere (anti-aliased edges may round apart);
// otherwise the reason.
inline std::string compare(const std::string& name, const Picture& actual,
                           const std::string& folder = "tests/media/text/golden")
{
    const std::string file = path(name, folder);
    if (const char* update = std::getenv("TORIVA_UPDATE_GOLDEN"); update && *update == '1') {
        return write(file, actual) ? "" : "cannot write " + file;
    }
    Picture expected;
    if (!read(file, expected)) return "no golden picture " + file;
    if (expected.width != actual.width || expected.height != actual.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", golden " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    size_t off = 0;
    float worst = 0;
    for (size_t i = 0; i < actual.rgba.size() / 4; ++i) {
        float d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::fabs(actual.rgba[i * 4 + c] - expected.rgba[i * 4 + c]));
        worst = std::max(worst, d);
        if (d > 3.5f / 255) ++off;
    }
    const size_t pixels = actual.rgba.size() / 4;
    if (off * 200 > pixels || worst > 24.5f / 255) {
        write((std::filesystem::temp_directory_path() / (name + ".actual.png")).string(), actual);
        return std::to_string(off) + " of " + std::to_string(pixels) + " pixels differ, worst " +
               std::to_string(worst * 255) + "/255";
    }
    return "";
}

}  // namespace Golden
