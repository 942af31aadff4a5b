#pragma once
// One device for the whole test process (the layer allows one), and helpers
// that compile HLSL and read textures back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/ShaderCompiler.h"

namespace GpuTest {

inline Platform::Gpu::Device& device()
{
    static std::shared_ptr<Platform::Gpu::Device> d = [] {
        std::shared_ptr<Platform::Gpu::Device> created;
        const auto hr = Platform::Gpu::Device::create(created);
        if (hr != Platform::Gpu::S_OK) ADD_FAILURE() << "no GPU device: " << std::hex << hr;
        return created;
    }();
    return *d;
}

inline std::vector<uint8_t> compile(const std::string& source, const char* profile, const char* entry = "main")
{
    auto out = Platform::Gpu::compileHlsl("test.hlsl", source, entry, profile);
    EXPECT_EQ(out.result, Platform::Gpu::S_OK) << out.errors;
    return out.code;
}

inline std::shared_ptr<Platform::Gpu::Texture2D> texture(uint32_t w, uint32_t h, int32_t format, uint32_t bind,
                                                         const void* data = nullptr, uint32_t pitch = 0)
{
    Platform::Gpu::Texture2DDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = format;
    desc.bindFlags = bind;
    Platform::Gpu::SubresourceData initial{data, pitch, 0};
    std::shared_ptr<Platform::Gpu::Texture2D> t;
    EXPECT_EQ(device().createTexture2D(desc, data ? &initial : nullptr, t), Platform::Gpu::S_OK);
    return t;
}

// The texture's bytes, tightly packed rows.
inline std::vector<uint8_t> readBack(const std::shared_ptr<Platform::Gpu::Texture2D>& source)
{
    using namespace Platform::Gpu;
    Texture2DDesc desc = source->desc();
    desc.usage = Usage::staging;
    desc.bindFlags = 0;
    desc.cpuRead = true;
    std::shared_ptr<Texture2D> staging;
    EXPECT_EQ(device().createTexture2D(desc, nullptr, staging), S_OK);
    auto& context = device().immediateContext();
    context.copyResource(staging, source);
    MappedSubresource mapped;
    EXPECT_EQ(context.map(staging, mapped), S_OK);
    const auto* p = static_cast<const uint8_t*>(mapped.data);
    std::vector<uint8_t> bytes(p, p + mapped.depthPitch);
    context.unmap(staging);
    return bytes;
}

}  // namespace GpuTest
