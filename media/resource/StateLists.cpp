#include "media/resource/StateLists.h"

#include "core/Failure.h"
#include "media/Direct3DService.h"

namespace Shader {

namespace Gpu = Platform::Gpu;

SamplerStateList::SamplerStateList()
{
    for (int i = 0; i < count; ++i)
        states_[i].setGenerator(
            [i](std::shared_ptr<Gpu::SamplerState>* slot) {
                const auto hr = Media::Direct3DService::Get().device->createSamplerState(description(i), *slot);
                if (Gpu::failed(hr))
                    throw System::makeHResultException("Direct3DService::Get().device->CreateSamplerState",
                                                       "Shader::SamplerStateList::SamplerStateList", hr);
            },
            "Media::ComResource<struct ID3D11SamplerState>::createResource");
}

BlendStateList::BlendStateList()
{
    for (int i = 0; i < count; ++i)
        states_[i].setGenerator(
            [i](std::shared_ptr<Gpu::BlendState>* slot) {
                const auto hr = Media::Direct3DService::Get().device->createBlendState(description(i), *slot);
                if (Gpu::failed(hr))
                    throw System::makeHResultException("Direct3DService::Get().device->CreateBlendState",
                                                       "Shader::BlendStateList::BlendStateList", hr);
            },
            "Media::ComResource<struct ID3D11BlendState>::createResource");
}

RasterizerStateList::RasterizerStateList()
{
    for (int i = 0; i < count; ++i)
        states_[i].setGenerator(
            [i](std::shared_ptr<Gpu::RasterizerState>* slot) {
                const auto hr = Media::Direct3DService::Get().device->createRasterizerState(description(i), *slot);
                if (Gpu::failed(hr))
                    throw System::makeHResultException("Direct3DService::Get().device->CreateRasterizerState",
                                                       "Shader::RasterizerStateList::RasterizerStateList", hr);
            },
            "Media::ComResource<struct ID3D11RasterizerState>::createResource");
}

}  // namespace Shader
