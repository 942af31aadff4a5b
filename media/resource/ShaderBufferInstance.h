#pragma once
// A GPU image as a script shader binds it: as the render target, as an
// input, as a read-write view, or (for an image that one pass both writes
// and reads) through a private copy of its content before the pass. The
// wrapped image is not owned; the copy is, and goes with the wrapper.
#include <cstdint>
#include <memory>

#include "platform/gpu/Device.h"

namespace Media {

class ResourceBuffer;
class RenderBuffer;

class ShaderBufferInstance {
public:
    virtual ~ShaderBufferInstance() = default;
    virtual void bindRenderTarget() = 0;
    virtual std::shared_ptr<Platform::Gpu::ShaderResourceView> getShaderResourceView() = 0;
    virtual std::shared_ptr<Platform::Gpu::UnorderedAccessView> getUnorderedAccessView() = 0;
    virtual std::shared_ptr<Platform::Gpu::ShaderResourceView> getCopyView() = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    // The wrapped image, to find an image bound both as input and output.
    virtual const void* getBuffer() const = 0;
};

// The object image or a cache entry.
class ShaderResourceBuffer final : public ShaderBufferInstance {
public:
    explicit ShaderResourceBuffer(ResourceBuffer& buffer) : buffer_(buffer) {}
    ~ShaderResourceBuffer() override;
    void bindRenderTarget() override;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> getShaderResourceView() override;
    std::shared_ptr<Platform::Gpu::UnorderedAccessView> getUnorderedAccessView() override;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> getCopyView() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;
    const void* getBuffer() const override { return &buffer_; }

private:
    ResourceBuffer& buffer_;
    std::unique_ptr<ResourceBuffer> copy_;
};

// The frame buffer.
class ShaderRenderBuffer final : public ShaderBufferInstance {
public:
    explicit ShaderRenderBuffer(RenderBuffer& buffer) : buffer_(buffer) {}
    ~ShaderRenderBuffer() override;
    void bindRenderTarget() override;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> getShaderResourceView() override;
    std::shared_ptr<Platform::Gpu::UnorderedAccessView> getUnorderedAccessView() override;
    std::shared_ptr<Platform::Gpu::ShaderResourceView> getCopyView() override;
    uint32_t getWidth() const override;
    uint32_t getHeight() const override;
    const void* getBuffer() const override { return &buffer_; }

private:
    RenderBuffer& buffer_;
    std::unique_ptr<ResourceBuffer> copy_;
};

}  // namespace Media
