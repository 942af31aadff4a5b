#include "media/resource/ShaderList.h"

#include "media/ConstantBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Resource {

ShaderList::ShaderList()
{
    Platform::Gpu::GpuLock lock;
    Media::ConstantBufferCommon::create(constantBuffer, nullptr, sizeof(constantValues));
    for (int i = 0; i < pixelShaderCount; ++i) {
        const auto& code = Shaders::fullFramePixel(i);
        pixelShaders[i].loadFromMemory(code.data, code.size);
    }
    yuy2ToRgb.loadFromMemory(Shaders::yuy2ToRgb().data, Shaders::yuy2ToRgb().size);
    rgbToYuy2.loadFromMemory(Shaders::rgbToYuy2().data, Shaders::rgbToYuy2().size);
    for (int i = 0; i < computeShaderCount; ++i) {
        const auto& code = Shaders::compute(i);
        computeShaders[i].loadFromMemory(code.data, code.size);
    }
}

ShaderList::~ShaderList()
{
    Platform::Gpu::GpuLock lock;
    constantBuffer.reset();
}

void ShaderList::updateConstantBuffer()
{
    Platform::Gpu::GpuLock lock;
    Media::Direct3DService::Get().context->updateSubresource(constantBuffer, constantValues);
}

}  // namespace Resource
