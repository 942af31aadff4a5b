#pragma once
// Run-time HLSL compilation and reflection, and the pixel and compute
// shaders. A pixel shader picks its full-frame draw from its input
// signature when it is loaded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/Direct3DService.h"
#include "media/VertexShader.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/ShaderCode.h"

namespace Media {

class ResourceBuffer;

class ShaderCompile {
public:
    // The compiled code. Errors (warnings included) throw "D3DCompile() failed"
    // with the compiler's text as the note.
    static std::vector<uint8_t> compileFromMemory(const char* sourceName, const std::string& source,
                                                  const char* entryPoint, const char* target);
    static Platform::Gpu::ShaderCode getShaderReflection(const void* code, size_t size);
};

class ShaderBase {
public:
    virtual ~ShaderBase() = default;
};

class PixelShader : public ShaderBase, public ShaderCompile, public Direct3DInstance {
public:
    using BlendState = std::shared_ptr<Platform::Gpu::BlendState>;
    using ConstantBuffer = std::shared_ptr<Platform::Gpu::Buffer>;
    using DrawFunction = std::function<void(PixelShader*, const BlendState&, const float*)>;

    PixelShader();
    ~PixelShader() override;
    PixelShader(const PixelShader&) = delete;
    PixelShader& operator=(const PixelShader&) = delete;

    void loadFromMemory(const void* code, size_t size);
    void compile(const char* sourceName, const std::string& source, const char* entryPoint);
    void selectDrawFunction(const void* code, size_t size);

    using Area = Platform::Gpu::Rect;

    // Full-frame passes into a GPU image: the sources go to slots 0 and 1,
    // the constant buffer to slot 0. With an area, only the target's pixels
    // inside it are drawn, each exactly as the whole pass draws it.
    void draw(ResourceBuffer& target, const ConstantBuffer& constants, const BlendState& blend,
              const Area* area = nullptr);
    void draw(ResourceBuffer& target, ResourceBuffer& source, const ConstantBuffer& constants, const BlendState& blend,
              const Area* area = nullptr);
    void draw(ResourceBuffer& target, ResourceBuffer& source, const BlendState& blend, const Area* area = nullptr);
    void draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, const BlendState& blend,
              const Area* area = nullptr);

    std::shared_ptr<Platform::Gpu::PixelShader> shader;
    DrawFunction drawFunction;

    // The program reads the frame's pixel from its target in place, so no
    // copy of the frame is bound for it.
    bool readsTargetInPlace() const { return shader && shader->readsTargetInPlace(); }

private:
    void drawPass(ResourceBuffer& target, ResourceBuffer* source0, ResourceBuffer* source1,
                  const ConstantBuffer* constants, const BlendState& blend, const float* blendFactor, const Area* area);
};

class ComputeShader : public ShaderBase, public ShaderCompile, public Direct3DInstance {
public:
    ComputeShader() = default;
    ~ComputeShader() override;
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    void loadFromMemory(const void* code, size_t size);
    void compile(const char* sourceName, const std::string& source, const char* entryPoint);
    // Binds the shader through the cache, then runs the groups. The caller
    // binds its resources first.
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

    std::shared_ptr<Platform::Gpu::ComputeShader> shader;
};

// The two shared full-frame draws and what they draw with: a four-vertex
// strip over the whole viewport, with or without texture coordinates.
class FullFrameDraw : public Direct3DInstance {
public:
    // Made on first use for the running service.
    static FullFrameDraw& get();
    FullFrameDraw();

    void drawPosition(PixelShader* shader, const PixelShader::BlendState& blend, const float* blendFactor);
    void drawPositionTexcoord(PixelShader* shader, const PixelShader::BlendState& blend, const float* blendFactor);

    // The pixels the next draws cover: the target's within area, or (null)
    // all of them. The quad stays the whole viewport's, so every pixel drawn
    // gets the same position and texture coordinate as in the whole pass.
    // Returns false when the area holds none of the target's pixels.
    bool setArea(const Platform::Gpu::Rect* area, uint32_t targetWidth, uint32_t targetHeight);

    // The quad's vertex program with texture coordinates and its input
    // layout (position, texture coordinate), for quads of other corners.
    VertexShader& texcoordVertexShader() { return *texcoordShader; }

    // No culling, solid: the rasterizer state the passes use.
    std::shared_ptr<Platform::Gpu::RasterizerState> rasterizer;
    // The same with the scissor test, for passes over an area.
    std::shared_ptr<Platform::Gpu::RasterizerState> areaRasterizer;
    // Blending off: the default of a pass without a blend state.
    std::shared_ptr<Platform::Gpu::BlendState> opaque;

private:
    void drawQuad(VertexShader& vs, const std::shared_ptr<Platform::Gpu::Buffer>& vertices, uint32_t stride,
                  PixelShader* shader, const PixelShader::BlendState& blend, const float* blendFactor);

    std::unique_ptr<VertexShader> positionShader;
    std::unique_ptr<VertexShader> texcoordShader;
    std::shared_ptr<Platform::Gpu::Buffer> positionVertices;
    std::shared_ptr<Platform::Gpu::Buffer> texcoordVertices;
    bool areaSet_ = false;
};

// Sets the area of the passes for one scope and clears it at the end.
class DrawAreaScope {
public:
    DrawAreaScope(const Platform::Gpu::Rect* area, uint32_t targetWidth, uint32_t targetHeight)
        : any_(FullFrameDraw::get().setArea(area, targetWidth, targetHeight))
    {
    }
    ~DrawAreaScope() { FullFrameDraw::get().setArea(nullptr, 0, 0); }
    DrawAreaScope(const DrawAreaScope&) = delete;
    DrawAreaScope& operator=(const DrawAreaScope&) = delete;
    // False when the area holds no pixel of the target: nothing to draw.
    bool any() const { return any_; }

private:
    bool any_;
};

}  // namespace Media
