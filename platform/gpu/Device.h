#pragma once
// A small Direct3D-11-shaped device over one OpenGL 4.5 core context on an
// EGL surfaceless display. Objects are shared pointers (the reference
// counting of COM); creation functions return HRESULT-like codes. A device
// object may be released on any thread: its destructor takes the GPU lock
// itself, so holders need no destructor of their own for it (the rule of
// the lock is in GpuLock.h).
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/ShaderCode.h"
#include "platform/gpu/Types.h"

namespace Platform::Gpu {

class Device;

// Common base: the objects of one device, deleted under the GPU lock.
class DeviceChild {
public:
    virtual ~DeviceChild() = default;
    DeviceChild(const DeviceChild&) = delete;
    DeviceChild& operator=(const DeviceChild&) = delete;

protected:
    DeviceChild();
    // False once the device that made the object is gone: its GL names may
    // then belong to another device's objects.
    bool alive() const;

private:
    uint64_t generation_;
};

class Texture2D : public DeviceChild {
public:
    ~Texture2D() override;
    const Texture2DDesc& desc() const { return desc_; }

    // Layer internals.
    Texture2DDesc desc_;
    uint32_t name_ = 0;            // GL texture; 0 for staging textures
    std::vector<uint8_t> memory_;  // staging textures: rows of width × bytes per pixel
    uint64_t serial_ = 0;
    std::atomic<int> pendingReads_{0};  // reads begun and not yet finished or dropped
    // Bumped by every write the device makes into the texture (draws and
    // dispatches that target it, clears, copies, uploads), so that what a
    // caller knows of its contents holds while the count stays as it was.
    mutable uint64_t writes_ = 0;
    // A clear recorded and not yet made: it is made when something next
    // reads the texture or writes part of it, and dropped when another clear
    // or a write of the whole texture comes first. The software rasteriser
    // fills a clear on the calling thread while its own threads stand idle.
    mutable bool clearPending_ = false;
    mutable float clearColour_[4] = {};
    // What the last made clear left: the texture holds clearedColour_
    // everywhere outside written_ while cleared_ holds. Draws kept inside
    // their bounds grow written_; every other write drops cleared_. A clear
    // of the same colour then fills written_ only (a frame target used in
    // turn is filled with the background again where the last frame drew).
    mutable bool cleared_ = false;
    mutable float clearedColour_[4] = {};
    // The draws' areas (merged into one when more come).
    static constexpr uint32_t writtenAreas = 8;
    mutable Rect written_[writtenAreas] = {};
    mutable uint32_t writtenCount_ = 0;
    void addWritten(const Rect& area) const;
    // Counts a write whose area the device does not keep (uploads, copies,
    // unordered-access writes): the next clear fills the whole texture. Made
    // after any pending clear of the texture, which sets cleared_ itself.
    void markUnboundedWrite() const
    {
        ++writes_;
        cleared_ = false;
    }

    // Whether a read of this texture is under way (its contents must stay).
    bool reading() const { return pendingReads_.load() != 0; }
    uint64_t writes() const { return writes_; }
};

// A read of a texture's rows, begun under the GPU lock after the draws that
// fill it and finished later on any thread, with or without the lock: the
// frame after it can be composed meanwhile. Nothing may draw into the
// texture until the read ends. Dropping it unfinished is fine.
class PendingRead {
public:
    PendingRead() = default;
    ~PendingRead();
    PendingRead(PendingRead&& other) noexcept;
    PendingRead& operator=(PendingRead&& other) noexcept;
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    bool pending() const { return texture_ != nullptr; }
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // The texture's rows at the pitch (at least a row's bytes), top row first.
    HRESULT finish(void* rows, uint32_t rowPitch);
    // The same in bands of at most bandRows rows, each read into rows (at the
    // pitch) and handed to band before the next is read.
    HRESULT finishInBands(void* rows, uint32_t rowPitch, uint32_t bandRows,
                          void (*band)(void* context, uint32_t top, uint32_t count), void* context);

private:
    friend class DeviceContext;
    void drop();
    std::shared_ptr<Texture2D> texture_;
    void* fence_ = nullptr;
    uint64_t generation_ = 0;
};

class Buffer : public DeviceChild {
public:
    ~Buffer() override;
    const BufferDesc& desc() const { return desc_; }

    BufferDesc desc_;
    uint32_t name_ = 0;            // GL buffer for vertex buffers
    std::vector<uint8_t> shadow_;  // constant buffers: the bytes in Direct3D packing
    uint64_t version_ = 0;
    // The std140 copies per layout of shaders that read it.
    struct Packed {
        uint32_t name = 0;
        uint64_t version = ~0ull;
    };
    std::map<uint64_t, Packed> packed_;  // by shader serial and buffer index
};

class ShaderResourceView : public DeviceChild {
public:
    std::shared_ptr<Texture2D> texture;
};

class RenderTargetView : public DeviceChild {
public:
    std::shared_ptr<Texture2D> texture;
};

class UnorderedAccessView : public DeviceChild {
public:
    std::shared_ptr<Texture2D> texture;
};

class BlendState : public DeviceChild {
public:
    BlendDesc desc;
    bool dualSource = false;
};

class RasterizerState : public DeviceChild {
public:
    RasterizerDesc desc;
};

class SamplerState : public DeviceChild {
public:
    ~SamplerState() override;
    SamplerDesc desc;
    uint32_t name_ = 0;
};

class InputLayout : public DeviceChild {
public:
    struct Element {
        std::string semanticName;  // upper-cased
        uint32_t semanticIndex = 0;
        int32_t format = 0;
        uint32_t inputSlot = 0;
        uint32_t offset = 0;
    };
    std::vector<Element> elements;
    uint64_t serial_ = 0;
};

class Shader : public DeviceChild {
public:
    ~Shader() override;
    const ShaderCode& code() const { return code_; }

    ShaderCode code_;
    uint32_t object_ = 0;      // GL shader object
    uint32_t dualObject_ = 0;  // pixel shaders with a second target: the dual-source variant
    uint64_t serial_ = 0;
    // Made from the code's in-place text: the subpass input is the target's
    // own pixel, and its texture register is not read.
    bool readsTargetInPlace_ = false;
    bool readsTargetInPlace() const { return readsTargetInPlace_; }
};
class VertexShader : public Shader {};
class PixelShader : public Shader {};
class ComputeShader : public Shader {};

class DeviceContext;

class Device {
public:
    // The one device of the process: opens the EGL display and the context.
    static HRESULT create(std::shared_ptr<Device>& device);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceContext& immediateContext() { return *context_; }

    HRESULT createTexture2D(const Texture2DDesc& desc, const SubresourceData* initial,
                            std::shared_ptr<Texture2D>& texture);
    HRESULT createBuffer(const BufferDesc& desc, const SubresourceData* initial, std::shared_ptr<Buffer>& buffer);
    HRESULT createShaderResourceView(const std::shared_ptr<Texture2D>& texture,
                                     std::shared_ptr<ShaderResourceView>& view);
    HRESULT createRenderTargetView(const std::shared_ptr<Texture2D>& texture, std::shared_ptr<RenderTargetView>& view);
    HRESULT createUnorderedAccessView(const std::shared_ptr<Texture2D>& texture,
                                      std::shared_ptr<UnorderedAccessView>& view);
    HRESULT createBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>& state);
    HRESULT createRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>& state);
    HRESULT createSamplerState(const SamplerDesc& desc, std::shared_ptr<SamplerState>& state);
    HRESULT createInputLayout(const InputElementDesc* elements, uint32_t count, const void* vertexShaderCode,
                              size_t size, std::shared_ptr<InputLayout>& layout);
    HRESULT createVertexShader(const void* code, size_t size, std::shared_ptr<VertexShader>& shader);
    HRESULT createPixelShader(const void* code, size_t size, std::shared_ptr<PixelShader>& shader);
    HRESULT createComputeShader(const void* code, size_t size, std::shared_ptr<ComputeShader>& shader);

    HRESULT checkFormatSupport(int32_t format, uint32_t& support) const;
    // Rasterizer-ordered views: fragment-shader interlock, or llvmpipe, whose
    // tiles run fragments in primitive order.
    bool rasterizerOrderedViewsSupported() const { return rovSupported_; }
    // llvmpipe: every pixel's fragments run in submission order on one
    // thread, across draws too, so rasterizer-ordered draws one after another
    // need no barrier between them.
    bool orderedWithoutBarriers() const { return rovSupported_ && !interlock_; }
    // Pixel shaders made from now on read their subpass input from the target
    // in place where the driver offers coherent framebuffer fetch; off, or
    // without it, they read the input's texture register (a copy the caller
    // binds).
    bool targetReads() const { return targetFetch_ && targetReadsWanted_; }
    void setTargetReads(bool on) { targetReadsWanted_ = on; }
    // Direct3D's number for the level the device offers (0xb100).
    uint32_t featureLevel() const { return 0xb100; }
    const std::string& renderer() const { return renderer_; }
    // GPU textures made so far (staging textures not counted), for tests and
    // benchmarks of what a warm frame allocates.
    uint64_t createdTextures() const { return createdTextures_; }
    // Views of every kind made so far, for the same.
    uint64_t createdViews() const { return createdViews_.load(std::memory_order_relaxed); }
    // The GL compiler's or linker's log of the last failure.
    const std::string& lastMessage() const { return lastMessage_; }

    // Layer internals.
    struct Impl;
    std::unique_ptr<Impl> impl_;

private:
    Device();
    HRESULT createShader(ShaderStage stage, const void* code, size_t size, Shader& shader);

    std::unique_ptr<DeviceContext> context_;
    bool rovSupported_ = false;
    uint64_t createdTextures_ = 0;
    std::atomic<uint64_t> createdViews_{0};
    bool interlock_ = false;    // GL_ARB_fragment_shader_interlock
    bool targetFetch_ = false;  // GL_EXT_shader_framebuffer_fetch
    bool targetReadsWanted_ = true;
    std::string renderer_;
    std::string lastMessage_;
};

// The immediate context. Slots follow Direct3D: 16 shader resources and
// samplers per stage, 14 constant buffers, 8 render targets.
class DeviceContext {
public:
    explicit DeviceContext(Device& device);
    ~DeviceContext();

    void vsSetShader(const std::shared_ptr<VertexShader>& shader);
    void psSetShader(const std::shared_ptr<PixelShader>& shader);
    void csSetShader(const std::shared_ptr<ComputeShader>& shader);
    void iaSetInputLayout(const std::shared_ptr<InputLayout>& layout);
    void iaSetPrimitiveTopology(Topology topology);
    void iaSetVertexBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer, uint32_t stride, uint32_t offset);
    void vsSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer);
    void psSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer);
    void csSetConstantBuffer(uint32_t slot, const std::shared_ptr<Buffer>& buffer);
    void psSetShaderResource(uint32_t slot, const std::shared_ptr<ShaderResourceView>& view);
    void csSetShaderResource(uint32_t slot, const std::shared_ptr<ShaderResourceView>& view);
    void psSetSampler(uint32_t slot, const std::shared_ptr<SamplerState>& sampler);
    void csSetSampler(uint32_t slot, const std::shared_ptr<SamplerState>& sampler);
    void csSetUnorderedAccessView(uint32_t slot, const std::shared_ptr<UnorderedAccessView>& view);
    // Render targets 0..count-1; the unordered-access views from uavStart on
    // (Direct3D numbers pixel-shader UAVs after the render targets).
    void omSetRenderTargets(uint32_t count, const std::shared_ptr<RenderTargetView>* views);
    void omSetRenderTargetsAndUnorderedAccessViews(uint32_t count, const std::shared_ptr<RenderTargetView>* views,
                                                   uint32_t uavStart, uint32_t uavCount,
                                                   const std::shared_ptr<UnorderedAccessView>* uavs);
    void omSetBlendState(const std::shared_ptr<BlendState>& state, const float* blendFactor, uint32_t sampleMask);
    void rsSetState(const std::shared_ptr<RasterizerState>& state);
    void rsSetViewport(const Viewport& viewport);
    // Used by draws whose rasterizer state enables the scissor test.
    void rsSetScissorRect(const Rect& rect);
    // The area the next draws write inside (null: anywhere), which the
    // device keeps them to with the scissor test: it then knows what a
    // clear must fill again.
    void setDrawBounds(const Rect* area);

    void draw(uint32_t vertexCount, uint32_t startVertex);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

    void clearRenderTargetView(const std::shared_ptr<RenderTargetView>& view, const float color[4]);
    void copyResource(const std::shared_ptr<Texture2D>& destination, const std::shared_ptr<Texture2D>& source);
    void copySubresourceRegion(const std::shared_ptr<Texture2D>& destination, uint32_t x, uint32_t y,
                               const std::shared_ptr<Texture2D>& source, const Box* box);
    // rowPitch: bytes between rows of the data (textures); buffers take the whole width.
    void updateSubresource(const std::shared_ptr<Texture2D>& texture, const Box* box, const void* data,
                           uint32_t rowPitch);
    void updateSubresource(const std::shared_ptr<Buffer>& buffer, const void* data);
    // The texture's rows straight into caller memory: what a copy into a
    // staging texture, its map and the row copy give, without the staging copy.
    HRESULT readTexture(const std::shared_ptr<Texture2D>& texture, void* rows, uint32_t rowPitch);
    // Starts a read of the texture as it is after the calls made so far.
    HRESULT beginRead(const std::shared_ptr<Texture2D>& texture, PendingRead& read);
    // Staging textures only, for reading.
    HRESULT map(const std::shared_ptr<Texture2D>& texture, MappedSubresource& mapped);
    void unmap(const std::shared_ptr<Texture2D>& texture);
    void flush();
    // Draws issue only the GL state that changed since the last draw; code
    // that calls the GL itself on this context calls this afterwards.
    void forgetAppliedState();

    // Calls that reached the GL since the context was created (tests check the
    // bound-state cache with them).
    struct Counters {
        uint64_t setShader = 0;
        uint64_t setBlendState = 0;
        uint64_t draws = 0;
        uint64_t dispatches = 0;
    };
    const Counters& counters() const { return counters_; }

    struct State;
    std::unique_ptr<State> state_;

private:
    Device& device_;
    Counters counters_;
};

}  // namespace Platform::Gpu
