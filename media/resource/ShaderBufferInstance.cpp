#include "media/resource/ShaderBufferInstance.h"

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/resource/FrameDraw.h"
#include "media/resource/RenderBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

using Platform::Gpu::GpuLock;

ShaderResourceBuffer::~ShaderResourceBuffer()
{
    if (!copy_) return;
    GpuLock lock;
    copy_.reset();
}

void ShaderResourceBuffer::bindRenderTarget()
{
    GpuLock lock;
    Direct3DService::Get().setRenderTarget(buffer_);
}

std::shared_ptr<Platform::Gpu::ShaderResourceView> ShaderResourceBuffer::getShaderResourceView()
{
    GpuLock lock;
    if (!buffer_.shaderResourceView) buffer_.createShaderResourceView();
    return buffer_.shaderResourceView;
}

std::shared_ptr<Platform::Gpu::UnorderedAccessView> ShaderResourceBuffer::getUnorderedAccessView()
{
    GpuLock lock;
    if (!buffer_.unorderedAccessView) buffer_.createUnorderedAccessView();
    return buffer_.unorderedAccessView;
}

std::shared_ptr<Platform::Gpu::ShaderResourceView> ShaderResourceBuffer::getCopyView()
{
    GpuLock lock;
    if (!copy_) copy_ = buffer_.clone();
    if (!copy_->shaderResourceView) copy_->createShaderResourceView();
    return copy_->shaderResourceView;
}

uint32_t ShaderResourceBuffer::getWidth() const
{
    return buffer_.width;
}

uint32_t ShaderResourceBuffer::getHeight() const
{
    return buffer_.height;
}

ShaderRenderBuffer::~ShaderRenderBuffer()
{
    if (!copy_) return;
    GpuLock lock;
    copy_.reset();
}

void ShaderRenderBuffer::bindRenderTarget()
{
    FrameDraw::setRenderTarget(buffer_);
}

std::shared_ptr<Platform::Gpu::ShaderResourceView> ShaderRenderBuffer::getShaderResourceView()
{
    GpuLock lock;
    return buffer_.createShaderResourceView();
}

std::shared_ptr<Platform::Gpu::UnorderedAccessView> ShaderRenderBuffer::getUnorderedAccessView()
{
    GpuLock lock;
    return buffer_.createUnorderedAccessView();
}

std::shared_ptr<Platform::Gpu::ShaderResourceView> ShaderRenderBuffer::getCopyView()
{
    GpuLock lock;
    if (!copy_) copy_ = buffer_.toResourceBuffer(true);
    if (!copy_->shaderResourceView) copy_->createShaderResourceView();
    return copy_->shaderResourceView;
}

uint32_t ShaderRenderBuffer::getWidth() const
{
    return buffer_.width;
}

uint32_t ShaderRenderBuffer::getHeight() const
{
    return buffer_.height;
}

}  // namespace Media
