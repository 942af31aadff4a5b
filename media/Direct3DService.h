#pragma once
// The process-wide owner of the GPU: the device and its immediate context,
// the pixel formats every GPU image uses, the settings of section
// "Direct3D", and the cache of the shaders and states last bound, so that
// binding the same object twice in a row costs nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/IniFile.h"
#include "media/TexturePool.h"
#include "platform/draw/DeviceContext.h"
#include "platform/gpu/Device.h"

namespace Media {

class VertexShader;
class PixelShader;
class ComputeShader;
class ResourceBuffer;
class FullFrameDraw;
class VertexBufferCommon;
struct XYZ_COL;

class Direct3DService {
public:
    // Binds section "Direct3D" to the settings service's main settings file
    // and reads section "Config" of its system configuration.
    Direct3DService();
    Direct3DService(System::IniFile& mainSettings, const System::IniFile& systemConfig);
    ~Direct3DService();
    Direct3DService(const Direct3DService&) = delete;
    Direct3DService& operator=(const Direct3DService&) = delete;

    // The service; throws when it does not exist.
    static Direct3DService& Get();
    // The service, or null (for destructors that may run after it).
    static Direct3DService* find();

    // What is bound on the context. Every binder of these six goes through
    // the set functions, which skip a binding equal to the cached one.
    struct BoundState {
        const VertexShader* vertexShader = nullptr;
        const PixelShader* pixelShader = nullptr;
        const ComputeShader* computeShader = nullptr;
        std::shared_ptr<Platform::Gpu::BlendState> blendState;
        std::shared_ptr<Platform::Gpu::RasterizerState> rasterizerState;
        std::shared_ptr<Platform::Gpu::SamplerState> samplerState;
    };

    void setVertexShader(const VertexShader& shader);
    void setPixelShader(const PixelShader& shader);
    void setComputeShader(const ComputeShader& shader);
    // Set again whenever a blend factor is given.
    void setBlendState(const std::shared_ptr<Platform::Gpu::BlendState>& state, const float* blendFactor = nullptr);
    void setRasterizerState(const std::shared_ptr<Platform::Gpu::RasterizerState>& state);
    // Pixel-shader sampler slot 0.
    void setSamplerState(const std::shared_ptr<Platform::Gpu::SamplerState>& state);
    // A shader that goes away or loads new code must not stay "bound".
    void forgetShader(const void* shader);

    // The image's render-target view (made when missing), no depth, and a
    // viewport over the whole image.
    void setRenderTarget(ResourceBuffer& target);
    void setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& image);

    // The buffer's topology, the buffer in slot 0 and its vertices from 0;
    // shaders and states are the caller's.
    void drawVertexBuffer(const VertexBufferCommon& buffer);
    // Three vertices through a temporary strip buffer, drawn the same way.
    void drawTriangle(const XYZ_COL (&vertices)[3]);

    std::shared_ptr<Platform::Gpu::Device> device;
    Platform::Gpu::DeviceContext* context = nullptr;
    // The 2D drawing device and its one context, shared by every drawing into
    // GPU images under the drawing lock; null without the 2D service.
    std::shared_ptr<Platform::Draw::Device> d2dDevice;
    std::shared_ptr<Platform::Draw::DeviceContext> d2dContext;

    int32_t pixelFormat = 10;
    int32_t maskFormat = 65;
    struct {
        uint32_t count = 1;
        uint32_t quality = 0;
    } sampleDesc;
    int32_t shadowBufferSize = 0;

    System::Config::Section section{"Direct3D"};
    int32_t multiSampleCount = 0;
    System::Config::Int multiSampleCountParam{section, "MultiSampleCount", &multiSampleCount, 8};
    int32_t maxAnisotropy = 0;
    System::Config::Int maxAnisotropyParam{section, "MaxAnisotropy", &maxAnisotropy, 16};
    int32_t highDpiMode = 0;
    System::Config::Int highDpiModeParam{section, "HighDpiMode", &highDpiMode, 1};
    std::wstring outputYUVColorSpace;
    System::Config::String outputYUVColorSpaceParam{section, "OutputYUVColorSpace", &outputYUVColorSpace, L""};
    int32_t outputYUVColorRange = 0;
    System::Config::Int outputYUVColorRangeParam{section, "OutputYUVColorRange", &outputYUVColorRange, 0};

    BoundState boundState;

    // Where freed GPU images leave their textures for the next image of that size.
    TexturePool texturePool;

    // The shared full-frame quads, made on first use and dropped before the device.
    std::unique_ptr<FullFrameDraw> fullFrameDraw;

    // The message box of missing rasterizer-ordered views, and what the device
    // says of them; tests replace both.
    static inline void (*showWarning)(const std::wstring& text, const std::wstring& caption) = nullptr;
    static inline bool (*rovSupported)(const Platform::Gpu::Device& device) = nullptr;

private:
    void construct(System::IniFile& mainSettings, const System::IniFile& systemConfig);
    std::unique_ptr<System::Config::SectionBinding> binding_;
};

// The mix-in of every object that draws or owns GPU memory.
class Direct3DInstance {
public:
    Direct3DInstance() : Direct3D(Direct3DService::Get()) {}
    Direct3DService& Direct3D;
};

}  // namespace Media
