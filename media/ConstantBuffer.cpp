#include "media/ConstantBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/Failure.h"
#include "media/Direct3DService.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

using namespace Platform::Gpu;

void ConstantBufferCommon::create(std::shared_ptr<Buffer>& holder, const void* initialData, uint32_t size)
{
    holder.reset();
    const BufferDesc desc{size, Usage::defaultUsage, Bind::constantBuffer};
    const SubresourceData initial{initialData, 0, 0};
    const HRESULT hr = Direct3DService::Get().device->createBuffer(desc, initialData ? &initial : nullptr, holder);
    if (failed(hr))
        throw System::makeHResultException("Direct3DService::Get().device->CreateBuffer",
                                           "Media::ConstantBufferCommon::create", hr);
}

CpuAccessBuffer::CpuAccessBuffer(uint32_t width, uint32_t height, int32_t format)
{
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = Usage::staging;
    desc.cpuRead = true;
    const HRESULT hr = Direct3DService::Get().device->createTexture2D(desc, nullptr, texture);
    if (failed(hr))
        throw System::makeHResultException("Direct3DService::Get().device->CreateTexture2D",
                                           "Media::CpuAccessBuffer::CpuAccessBuffer", hr);
}

CpuAccessBuffer::Mapping::Mapping(CpuAccessBuffer& buffer) : texture_(buffer.texture)
{
    // A failed map leaves no pointer to copy from: report it instead.
    const HRESULT hr = Direct3DService::Get().context->map(texture_, mapped);
    if (failed(hr)) {
        texture_.reset();
        throw System::makeHResultException("Direct3D.context->Map", "Media::CpuAccessBuffer::Mapping::Mapping", hr);
    }
}

CpuAccessBuffer::Mapping::~Mapping()
{
    if (texture_) Direct3DService::Get().context->unmap(texture_);
}

void CpuAccessBuffer::readBack(const std::shared_ptr<Texture2D>& source, void* rows, uint32_t rowPitch)
{
    const HRESULT hr = Direct3DService::Get().context->readTexture(source, rows, rowPitch);
    if (failed(hr)) throw System::makeHResultException("Direct3D.context->Map", "Media::CpuAccessBuffer::readBack", hr);
}

}  // namespace Media
