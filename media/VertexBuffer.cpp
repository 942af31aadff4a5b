#include "media/VertexBuffer.h"

#include "core/Failure.h"
#include "media/Direct3DService.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

using namespace Platform::Gpu;

VertexBufferCommon::VertexBufferCommon(uint32_t count, Topology t, uint32_t size)
    : vertexCount(count), topology(static_cast<int32_t>(t)), vertices(size_t{count} * size / 4, 0.0f), recordSize(size)
{
}

VertexBufferCommon::~VertexBufferCommon()
{
    if (!buffer) return;
    GpuLock lock;
    buffer.reset();
}

void VertexBufferCommon::create(VertexBufferCommon& holder, const void* data, uint32_t count, uint32_t stride)
{
    GpuLock lock;
    holder.vertexCount = count;
    holder.stride = stride;
    holder.buffer.reset();
    const BufferDesc desc{count * stride, Usage::defaultUsage, Bind::vertexBuffer};
    const SubresourceData initial{data, 0, 0};
    const HRESULT hr = Direct3DService::Get().device->createBuffer(desc, data ? &initial : nullptr, holder.buffer);
    if (failed(hr) || !holder.buffer)
        throw System::makeHResultException("Direct3DService::Get().device->CreateBuffer",
                                           "Media::VertexBufferCommon::create", failed(hr) ? hr : E_FAIL);
}

void VertexBufferCommon::update()
{
    if (!buffer) {
        create(*this, vertices.data(), vertexCount, recordSize);
        return;
    }
    Direct3DService::Get().context->updateSubresource(buffer, vertices.data());
}

}  // namespace Media
