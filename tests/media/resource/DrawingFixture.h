#pragma once
// The services 2D drawing needs (2D, GPU, shared resources) for one test,
// and the pixels of GPU images in the service pixel and mask formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Half.h"
#include "ShaderReference.h"
#include "core/IniFile.h"
#include "core/StringConvert.h"
#include "media/ConstantBuffer.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace DrawingTest {

using Reference::Px;

inline std::string failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("TORIVA_SOURCE_DIR");
        systemConfig.loadMemory("[Config]\nShadowBufferSize=4\n");
        systemConfig.loadFile(System::String::utf8ToWide(std::string(root ? root : ".") + "/defaults/system.conf"),
                              true);
        styleConfig.loadMemory(styleText());
        direct2D = std::make_unique<Media::Direct2DService>();
        direct3D = std::make_unique<Media::Direct3DService>(mainSettings, systemConfig);
        resources = std::make_unique<Resource::ResourceService>(styleConfig);
    }
    void TearDown() override
    {
        resources.reset();
        direct3D.reset();
        direct2D.reset();
    }
    virtual const char* styleText() const { return "[Font]\nControl=13,Noto Sans CJK JP\n"; }

    // A transparent GPU image.
    std::unique_ptr<Media::ResourceBuffer> image(uint32_t w, uint32_t h, int32_t format = 0)
    {
        Platform::Gpu::GpuLock lock;
        auto made = Media::ResourceBuffer::create(w, h, format ? format : direct3D->pixelFormat);
        made->createTexture2D();
        const float clear[4] = {0, 0, 0, 0};
        made->clear(clear);
        return made;
    }

    // Pixels of an image in format 10 or 65 (alpha only).
    static std::vector<Px> pixels(const Media::ResourceBuffer& image)
    {
        Platform::Gpu::GpuLock lock;
        std::vector<Px> px(static_cast<size_t>(image.width) * image.height);
        if (image.format == 65) {
            std::vector<uint8_t> alpha(px.size());
            Media::CpuAccessBuffer::readBack(image.texture, alpha.data(), image.width);
            for (size_t i = 0; i < px.size(); ++i) px[i].a = alpha[i] / 255.0f;
            return px;
        }
        std::vector<uint16_t> half(px.size() * 4);
        Media::CpuAccessBuffer::readBack(image.texture, half.data(), image.width * 8);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = {Half::toFloat(half[i * 4]), Half::toFloat(half[i * 4 + 1]), Half::toFloat(half[i * 4 + 2]),
                     Half::toFloat(half[i * 4 + 3])};
        return px;
    }

    // With TORIVA_DRAW_DUMP set to a folder, pictures are written there as
    // PPM files (premultiplied colour over black) for a person to look at.
    static void dump(const std::vector<Px>& px, uint32_t w, uint32_t h, std::string name)
    {
        const char* folder = std::getenv("TORIVA_DRAW_DUMP");
        if (!folder) return;
        for (char& c : name)
            if (c == ' ' || c == '/') c = '_';
        FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
        if (!f) return;
        std::fprintf(f, "P6 %u %u 255\n", w, h);
        for (const Px& p : px) {
            const bool mask = p.r == 0 && p.g == 0 && p.b == 0;
            for (float c : {mask ? p.a : p.r, mask ? p.a : p.g, mask ? p.a : p.b})
                std::fputc(static_cast<int>(std::min(1.0f, std::max(0.0f, c)) * 255 + 0.5f), f);
        }
        std::fclose(f);
    }

    System::IniFile mainSettings;
    System::IniFile systemConfig;
    System::IniFile styleConfig;
    std::unique_ptr<Media::Direct2DService> direct2D;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
};

}  // namespace DrawingTest
