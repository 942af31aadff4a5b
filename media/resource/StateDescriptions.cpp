// The Direct3D descriptions of the listed states, from their tables.
#include "media/resource/StateLists.h"

namespace Shader {

namespace Gpu = Platform::Gpu;

Gpu::SamplerDesc SamplerStateList::description(int index)
{
    const SamplerDescription& d = samplerDescriptions[index];
    Gpu::SamplerDesc desc;
    desc.filter = static_cast<uint32_t>(d.filter);
    desc.addressU = static_cast<Gpu::AddressMode>(d.u);
    desc.addressV = static_cast<Gpu::AddressMode>(d.v);
    desc.addressW = static_cast<Gpu::AddressMode>(d.w);
    desc.mipLODBias = 0.0f;
    desc.maxAnisotropy = 0;
    desc.comparisonFunc = Gpu::ComparisonFunc::always;
    for (int i = 0; i < 4; ++i) desc.borderColor[i] = d.border[i];
    desc.minLOD = 0.0f;  // only the top level is ever sampled
    desc.maxLOD = 0.0f;
    return desc;
}

Gpu::BlendDesc BlendStateList::description(int index)
{
    const BlendDescription& d = blendDescriptions[index];
    Gpu::BlendDesc desc;
    desc.alphaToCoverageEnable = false;
    desc.independentBlendEnable = false;
    // Targets 1 to 7 stay zero: without independent blending target 0 applies to all.
    for (auto& target : desc.renderTarget) target = Gpu::RenderTargetBlendDesc{};
    auto& t = desc.renderTarget[0];
    t.blendEnable = d.enable;
    t.srcBlend = static_cast<Gpu::Blend>(d.srcColor);
    t.destBlend = static_cast<Gpu::Blend>(d.destColor);
    t.blendOp = static_cast<Gpu::BlendOp>(d.colorOp);
    t.srcBlendAlpha = static_cast<Gpu::Blend>(d.srcAlpha);
    t.destBlendAlpha = static_cast<Gpu::Blend>(d.destAlpha);
    t.blendOpAlpha = static_cast<Gpu::BlendOp>(d.alphaOp);
    t.writeMask = 15;
    return desc;
}

Gpu::RasterizerDesc RasterizerStateList::description(int index)
{
    const RasterizerDescription& d = rasterizerDescriptions[index];
    Gpu::RasterizerDesc desc;
    desc.fillMode = static_cast<Gpu::FillMode>(d.fill);
    desc.cullMode = static_cast<Gpu::CullMode>(d.cull);
    desc.frontCounterClockwise = false;
    desc.depthClipEnable = true;
    desc.scissorEnable = false;
    return desc;
}

}  // namespace Shader
