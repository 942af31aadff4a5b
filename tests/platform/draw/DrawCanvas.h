#pragma once
// One drawing context over both kinds of target: a window image (cleared to
// black, so its colours read as premultiplied values) and GPU images in the
// formats the editor draws into, read back as premultiplied floats.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../gpu/GpuTestSupport.h"
#include "platform/draw/Factory.h"
#include "platform/gpu/Half.h"

namespace DrawTest {

using namespace Platform::Draw;
namespace Format = Platform::Gpu::Format;

enum class Kind { window, gpuRgba8, gpuHalf, gpuMask };

inline const char* nameOf(Kind kind)
{
    switch (kind) {
        case Kind::window:
            return "window";
        case Kind::gpuRgba8:
            return "gpuRgba8";
        case Kind::gpuHalf:
            return "gpuHalf";
        case Kind::gpuMask:
            return "gpuMask";
    }
    return "";
}

struct Px {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
    int w = 0, h = 0;
    Kind kind = Kind::window;
    std::vector<Px> px;
    const Px& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // How much of the pixel a white brush covered.
    float coverage(int x, int y) const { return kind == Kind::window ? at(x, y).r : at(x, y).a; }
};

inline Factory& factory()
{
    static std::shared_ptr<Factory> f = [] {
        std::shared_ptr<Factory> made;
        EXPECT_EQ(Factory::create(made), S_OK);
        return made;
    }();
    return *f;
}

inline DeviceContext& context()
{
    static std::shared_ptr<DeviceContext> c = [] {
        std::shared_ptr<Platform::Gpu::Device> gpu(&GpuTest::device(), [](Platform::Gpu::Device*) {});
        std::shared_ptr<Device> device;
        EXPECT_EQ(factory().createDevice(gpu, device), S_OK);
        std::shared_ptr<DeviceContext> made;
        EXPECT_EQ(device->createDeviceContext(made), S_OK);
        return made;
    }();
    return *c;
}

inline int32_t formatOf(Kind kind)
{
    switch (kind) {
        case Kind::gpuRgba8:
            return Format::R8G8B8A8_UNORM;
        case Kind::gpuHalf:
            return Format::R16G16B16A16_FLOAT;
        case Kind::gpuMask:
            return Format::A8_UNORM;
        case Kind::window:
            break;
    }
    return Format::B8G8R8A8_UNORM;
}

inline std::shared_ptr<Platform::Gpu::Texture2D> transparentTexture(int w, int h, int32_t format)
{
    std::vector<uint8_t> zeros(static_cast<size_t>(w) * h * 8, 0);
    return GpuTest::texture(w, h, format, Platform::Gpu::Bind::shaderResource | Platform::Gpu::Bind::renderTarget,
                            zeros.data(), w * Platform::Gpu::bytesPerPixel(format));
}

inline Picture readTexture(const std::shared_ptr<Platform::Gpu::Texture2D>& texture, Kind kind)
{
    const auto bytes = GpuTest::readBack(texture);
    Picture p;
    p.w = static_cast<int>(texture->desc().width);
    p.h = static_cast<int>(texture->desc().height);
    p.kind = kind;
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    for (size_t i = 0; i < p.px.size(); ++i) {
        if (kind == Kind::gpuHalf) {
            const auto* h = reinterpret_cast<const uint16_t*>(bytes.data()) + i * 4;
            p.px[i] = {Platform::Gpu::halfToFloat(h[0]), Platform::Gpu::halfToFloat(h[1]),
                       Platform::Gpu::halfToFloat(h[2]), Platform::Gpu::halfToFloat(h[3])};
        } else if (kind == Kind::gpuMask) {
            p.px[i] = {0, 0, 0, bytes[i] / 255.0f};
        } else {
            const uint8_t* b = &bytes[i * 4];
            p.px[i] = {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
        }
    }
    return p;
}

inline Picture readWindow(const Bitmap& bitmap)
{
    Picture p;
    p.w = static_cast<int>(bitmap.pixelSize().width);
    p.h = static_cast<int>(bitmap.pixelSize().height);
    p.kind = Kind::window;
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    const uint8_t* data = bitmap.data();
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* b = data + static_cast<size_t>(y) * bitmap.pitch() + x * 4;
            p.px[static_cast<size_t>(y) * p.w + x] = {b[2] / 255.0f, b[1] / 255.0f, b[0] / 255.0f, 1.0f};
        }
    return p;
}

// With TORIVA_DRAW_DUMP set to a folder, pictures are written there as PPM
// files for a person to look at.
inline void dump(const Picture& p, const std::string& name)
{
    const char* folder = std::getenv("TORIVA_DRAW_DUMP");
    if (!folder) return;
    std::string file = std::string(folder) + "/" + name + ".ppm";
    for (char& ch : file)
        if (ch == ' ') ch = '_';
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", p.w, p.h);
    for (const Px& px : p.px) {
        const float v[3] = {p.kind == Kind::gpuMask ? px.a : px.r, p.kind == Kind::gpuMask ? px.a : px.g,
                            p.kind == Kind::gpuMask ? px.a : px.b};
        for (float c : v) std::fputc(static_cast<int>(c * 255 + 0.5f), f);
    }
    std::fclose(f);
}

// Draws into a new target of the kind and reads it back.
inline Picture render(Kind kind, int w, int h, const std::function<void(DeviceContext&)>& draw)
{
    DeviceContext& c = context();
    Platform::Gpu::GpuLock lock;
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<Platform::Gpu::Texture2D> texture;
    if (kind == Kind::window) {
        EXPECT_EQ(c.createWindowBitmap({static_cast<uint32_t>(w), static_cast<uint32_t>(h)}, bitmap), S_OK);
    } else {
        texture = transparentTexture(w, h, formatOf(kind));
        BitmapProperties properties;
        properties.pixelFormat = {formatOf(kind), AlphaMode::premultiplied};
        properties.options = BitmapOptions::target | BitmapOptions::cannotDraw;
        EXPECT_EQ(c.createBitmapFromDxgiSurface(texture, properties, bitmap), S_OK);
    }
    factory().multithread().enter();
    c.setTarget(bitmap);
    c.beginDraw();
    if (kind == Kind::window) {
        const Color black{0, 0, 0, 1};
        c.clear(&black);
    }
    draw(c);
    EXPECT_EQ(c.endDraw(), S_OK);
    c.setTarget(nullptr);
    factory().multithread().leave();
    return kind == Kind::window ? readWindow(*bitmap) : readTexture(texture, kind);
}

inline std::shared_ptr<PathGeometry> path(const std::function<void(GeometrySink&)>& build)
{
    std::shared_ptr<PathGeometry> p;
    EXPECT_EQ(factory().createPathGeometry(p), S_OK);
    std::shared_ptr<GeometrySink> sink;
    EXPECT_EQ(p->open(sink), S_OK);
    build(*sink);
    EXPECT_EQ(sink->close(), S_OK);
    return p;
}

inline std::shared_ptr<SolidColorBrush> brush(const Color& color)
{
    std::shared_ptr<SolidColorBrush> b;
    EXPECT_EQ(context().createSolidColorBrush(color, b), S_OK);
    return b;
}

inline const Kind allKinds[] = {Kind::window, Kind::gpuRgba8, Kind::gpuHalf, Kind::gpuMask};

}  // namespace DrawTest
