#pragma once
// Drawing with the embedded built-in shaders straight on the device layer:
// the full-frame quads exactly as the shader list sets them up, RGBA float
// pictures in and out, so results compare with the formulas to float precision.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ShaderReference.h"
#include "media/resource/StateLists.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuLock.h"
#include "platform/gpu/ShaderCompiler.h"
#include "shaders/BuiltinShaders.h"

namespace Harness {

using namespace Platform::Gpu;
using Reference::Picture;
using Reference::Px;

inline Device& device()
{
    static std::shared_ptr<Device> d = [] {
        std::shared_ptr<Device> created;
        const auto hr = Device::create(created);
        if (hr != S_OK) ADD_FAILURE() << "no GPU device: " << std::hex << hr;
        return created;
    }();
    return *d;
}

inline DeviceContext& context()
{
    return device().immediateContext();
}

inline Picture picture(int w, int h, std::vector<Px> px)
{
    Picture p;
    p.w = w;
    p.h = h;
    p.px = std::move(px);
    return p;
}

inline Picture filled(int w, int h, const Px& value)
{
    return picture(w, h, std::vector<Px>(static_cast<size_t>(w) * h, value));
}

constexpr uint32_t allBinds = Bind::shaderResource | Bind::renderTarget | Bind::unorderedAccess;

inline std::shared_ptr<Texture2D> upload(const Picture& p, uint32_t bind = allBinds)
{
    Texture2DDesc desc;
    desc.width = static_cast<uint32_t>(p.w);
    desc.height = static_cast<uint32_t>(p.h);
    desc.format = Format::R32G32B32A32_FLOAT;
    desc.bindFlags = bind;
    SubresourceData initial{p.px.data(), static_cast<uint32_t>(p.w * sizeof(Px)), 0};
    std::shared_ptr<Texture2D> t;
    EXPECT_EQ(device().createTexture2D(desc, &initial, t), S_OK);
    return t;
}

inline Picture download(const std::shared_ptr<Texture2D>& source)
{
    Texture2DDesc desc = source->desc();
    desc.usage = Usage::staging;
    desc.bindFlags = 0;
    desc.cpuRead = true;
    std::shared_ptr<Texture2D> staging;
    EXPECT_EQ(device().createTexture2D(desc, nullptr, staging), S_OK);
    context().copyResource(staging, source);
    MappedSubresource mapped;
    EXPECT_EQ(context().map(staging, mapped), S_OK);
    Picture p;
    p.w = static_cast<int>(desc.width);
    p.h = static_cast<int>(desc.height);
    p.px.resize(static_cast<size_t>(p.w) * p.h);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.px[static_cast<size_t>(y) * p.w], static_cast<const uint8_t*>(mapped.data) + y * mapped.rowPitch,
                    p.w * sizeof(Px));
    context().unmap(staging);
    return p;
}

inline std::shared_ptr<ShaderResourceView> view(const std::shared_ptr<Texture2D>& t)
{
    std::shared_ptr<ShaderResourceView> v;
    EXPECT_EQ(device().createShaderResourceView(t, v), S_OK);
    return v;
}

inline std::shared_ptr<RenderTargetView> targetView(const std::shared_ptr<Texture2D>& t)
{
    std::shared_ptr<RenderTargetView> v;
    EXPECT_EQ(device().createRenderTargetView(t, v), S_OK);
    return v;
}

inline std::shared_ptr<UnorderedAccessView> uav(const std::shared_ptr<Texture2D>& t)
{
    std::shared_ptr<UnorderedAccessView> v;
    EXPECT_EQ(device().createUnorderedAccessView(t, v), S_OK);
    return v;
}

template <class T>
std::shared_ptr<Buffer> constants(const T& value)
{
    static_assert(sizeof(T) % 16 == 0);
    BufferDesc desc{sizeof(T), Usage::defaultUsage, Bind::constantBuffer};
    SubresourceData initial{&value, 0, 0};
    std::shared_ptr<Buffer> b;
    EXPECT_EQ(device().createBuffer(desc, &initial, b), S_OK);
    return b;
}

struct DrawArgs {
    std::vector<std::shared_ptr<Texture2D>> sources{};
    std::shared_ptr<Buffer> constantBuffer{};
    std::shared_ptr<BlendState> blend{};  // null: replace
    const float* blendFactor = nullptr;
    std::shared_ptr<SamplerState> sampler{};
};

class Drawer {
public:
    Drawer()
    {
        load(Shaders::quadPosition(), positionShader_);
        load(Shaders::quadPositionTexcoord(), texcoordShader_);
        const auto& p = Shaders::quadPosition();
        const InputElementDesc positionOnly[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0}};
        EXPECT_EQ(device().createInputLayout(positionOnly, 1, p.data, p.size, positionLayout_), S_OK);
        const auto& t = Shaders::quadPositionTexcoord();
        const InputElementDesc withTexcoord[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                                 {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
        EXPECT_EQ(device().createInputLayout(withTexcoord, 2, t.data, t.size, texcoordLayout_), S_OK);
        const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        const float textured[] = {-1, -1, 0, 0, 1, 1, 0, 1, -1, 0, 1, 1, 1, 0,
                                  -1, 1,  0, 0, 0, 1, 0, 1, 1,  0, 1, 0, 1, 0};
        positionBuffer_ = vertexBuffer(positions, sizeof(positions));
        texcoordBuffer_ = vertexBuffer(textured, sizeof(textured));
        RasterizerDesc r;
        r.cullMode = CullMode::none;
        EXPECT_EQ(device().createRasterizerState(r, rasterizer_), S_OK);
    }

    std::shared_ptr<PixelShader> builtin(int index)
    {
        auto& slot = pixel_[index];
        if (!slot) {
            const auto& blob = Shaders::fullFramePixel(index);
            EXPECT_EQ(device().createPixelShader(blob.data, blob.size, slot), S_OK) << device().lastMessage();
        }
        return slot;
    }

    std::shared_ptr<ComputeShader> compute(int index)
    {
        auto& slot = compute_[index];
        if (!slot) {
            const auto& blob = Shaders::compute(index);
            EXPECT_EQ(device().createComputeShader(blob.data, blob.size, slot), S_OK) << device().lastMessage();
        }
        return slot;
    }

    static std::shared_ptr<PixelShader> compile(const char* source)
    {
        const auto out = compileHlsl("test.hlsl", source, "main", "ps_5_0");
        EXPECT_EQ(out.result, S_OK) << out.errors;
        std::shared_ptr<PixelShader> ps;
        EXPECT_EQ(device().createPixelShader(out.code.data(), out.code.size(), ps), S_OK) << device().lastMessage();
        return ps;
    }

    void draw(const std::shared_ptr<PixelShader>& shader, const std::vector<std::shared_ptr<Texture2D>>& targets,
              const DrawArgs& args = {})
    {
        GpuLock lock;
        auto& c = context();
        const bool texcoord = shader->code().inputs.size() == 2;
        c.vsSetShader(texcoord ? texcoordShader_ : positionShader_);
        c.iaSetInputLayout(texcoord ? texcoordLayout_ : positionLayout_);
        c.iaSetPrimitiveTopology(Topology::triangleStrip);
        c.iaSetVertexBuffer(0, texcoord ? texcoordBuffer_ : positionBuffer_, texcoord ? 28 : 12, 0);
        c.psSetShader(shader);
        c.rsSetState(rasterizer_);
        c.omSetBlendState(args.blend, args.blendFactor, 0xffffffff);
        c.psSetConstantBuffer(0, args.constantBuffer);
        c.psSetSampler(0, args.sampler);
        std::vector<std::shared_ptr<ShaderResourceView>> views;
        for (size_t i = 0; i < args.sources.size(); ++i) {
            views.push_back(view(args.sources[i]));
            c.psSetShaderResource(static_cast<uint32_t>(i), views.back());
        }
        std::vector<std::shared_ptr<RenderTargetView>> rtvs;
        for (const auto& t : targets) rtvs.push_back(targetView(t));
        c.omSetRenderTargets(static_cast<uint32_t>(rtvs.size()), rtvs.data());
        const auto& d = targets[0]->desc();
        c.rsSetViewport({0, 0, static_cast<float>(d.width), static_cast<float>(d.height), 0, 1});
        c.draw(4, 0);
        for (size_t i = 0; i < args.sources.size(); ++i) c.psSetShaderResource(static_cast<uint32_t>(i), nullptr);
        c.omSetRenderTargets(0, nullptr);
    }

    // A full-frame quad under another rasterizer state.
    void drawWithRasterizer(const std::shared_ptr<PixelShader>& shader, const std::shared_ptr<Texture2D>& target,
                            const std::shared_ptr<RasterizerState>& state)
    {
        const auto saved = rasterizer_;
        rasterizer_ = state;
        draw(shader, {target});
        rasterizer_ = saved;
    }

    // A built-in pass into a new w x h target that starts as `initial`.
    Picture run(int index, const Picture& initial, const DrawArgs& args = {})
    {
        auto target = upload(initial);
        draw(builtin(index), {target}, args);
        return download(target);
    }

private:
    static void load(const Shaders::Blob& blob, std::shared_ptr<VertexShader>& shader)
    {
        EXPECT_EQ(device().createVertexShader(blob.data, blob.size, shader), S_OK) << device().lastMessage();
    }
    static std::shared_ptr<Buffer> vertexBuffer(const float* data, uint32_t bytes)
    {
        BufferDesc desc{bytes, Usage::defaultUsage, Bind::vertexBuffer};
        SubresourceData initial{data, 0, 0};
        std::shared_ptr<Buffer> b;
        EXPECT_EQ(device().createBuffer(desc, &initial, b), S_OK);
        return b;
    }

    std::shared_ptr<VertexShader> positionShader_, texcoordShader_;
    std::shared_ptr<InputLayout> positionLayout_, texcoordLayout_;
    std::shared_ptr<Buffer> positionBuffer_, texcoordBuffer_;
    std::shared_ptr<RasterizerState> rasterizer_;
    std::map<int, std::shared_ptr<PixelShader>> pixel_;
    std::map<int, std::shared_ptr<ComputeShader>> compute_;
};

inline void expectNear(const Px& actual, const Px& expected, float tolerance, const std::string& what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance)
            << what << " channel " << c << " actual (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
            << actual.a << ") expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
            << expected.a << ")";
}

}  // namespace Harness
