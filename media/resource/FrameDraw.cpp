#include "media/resource/FrameDraw.h"

#include "media/ResourceBuffer.h"
#include "media/resource/RenderBuffer.h"
#include "platform/gpu/GpuLock.h"

namespace Media::FrameDraw {

namespace Gpu = Platform::Gpu;

namespace {

struct Target {
    std::shared_ptr<Gpu::RenderTargetView> view;
    uint32_t width;
    uint32_t height;
};

Target targetOf(RenderBuffer& frame)
{
    if (!frame.renderTargetView) frame.createRenderTargetView();
    return {frame.renderTargetView, frame.width, frame.height};
}

Target targetOf(ResourceBuffer& image)
{
    if (!image.renderTargetView) image.createRenderTargetView();
    return {image.renderTargetView, image.width, image.height};
}

const View& viewOf(ResourceBuffer& image)
{
    if (!image.shaderResourceView) image.createShaderResourceView();
    return image.shaderResourceView;
}

void setViewport(const Target& target)
{
    Direct3DService::Get().context->rsSetViewport(
        {0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height), 0.0f, 1.0f});
}

void pass(PixelShader& shader, const Target& target, const View& source0, const View& source1,
          const PixelShader::ConstantBuffer* constants, const PixelShader::BlendState& blend, const float* blendFactor,
          const Area* area)
{
    Gpu::GpuLock lock;
    auto& context = *Direct3DService::Get().context;
    if (constants) context.psSetConstantBuffer(0, *constants);
    context.omSetRenderTargets(1, &target.view);
    context.rsSetViewport(
        {0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height), 0.0f, 1.0f});
    const View* sources[2] = {&source0, &source1};
    for (uint32_t i = 0; i < 2; ++i)
        if (*sources[i]) context.psSetShaderResource(i, *sources[i]);
    {
        DrawAreaScope scope(area, target.width, target.height);
        if (scope.any()) shader.drawFunction(&shader, blend, blendFactor);
    }
    for (uint32_t i = 0; i < 2; ++i)
        if (*sources[i]) context.psSetShaderResource(i, nullptr);
    context.omSetRenderTargets(0, nullptr);
}

}  // namespace

void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source,
          const PixelShader::ConstantBuffer& constants, const PixelShader::BlendState& blend, const Area* area)
{
    pass(shader, targetOf(target), viewOf(source), nullptr, &constants, blend, nullptr, area);
}

void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source, const PixelShader::BlendState& blend,
          const float* blendFactor, const Area* area)
{
    pass(shader, targetOf(target), viewOf(source), nullptr, nullptr, blend, blendFactor, area);
}

void draw(PixelShader& shader, RenderBuffer& target, const View& source0, const View& source1,
          const PixelShader::ConstantBuffer* constants, const PixelShader::BlendState& blend)
{
    pass(shader, targetOf(target), source0, source1, constants, blend, nullptr, nullptr);
}

void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
          const PixelShader::BlendState& blend, const Area* area)
{
    pass(shader, targetOf(target), viewOf(source0), viewOf(source1), nullptr, blend, nullptr, area);
}

void draw(PixelShader& shader, RenderBuffer& target, const View& source, const PixelShader::BlendState& blend,
          const Area* area)
{
    pass(shader, targetOf(target), source, nullptr, nullptr, blend, nullptr, area);
}

void draw(PixelShader& shader, RenderBuffer& target, const View& source0, const View& source1,
          const PixelShader::BlendState& blend, const Area* area)
{
    pass(shader, targetOf(target), source0, source1, nullptr, blend, nullptr, area);
}

void draw(PixelShader& shader, ResourceBuffer& target, RenderBuffer& source, const Area* area)
{
    pass(shader, targetOf(target), source.createShaderResourceView(), nullptr, nullptr, nullptr, nullptr, area);
}

void setRenderTarget(RenderBuffer& target)
{
    Gpu::GpuLock lock;
    const Target t = targetOf(target);
    Direct3DService::Get().context->omSetRenderTargets(1, &t.view);
    setViewport(t);
}

void setRenderTargetAndUnorderedAccessViews(RenderBuffer& target, uint32_t count,
                                            const std::shared_ptr<Gpu::UnorderedAccessView>* views)
{
    Gpu::GpuLock lock;
    const Target t = targetOf(target);
    Direct3DService::Get().context->omSetRenderTargetsAndUnorderedAccessViews(1, &t.view, 1, count, views);
    setViewport(t);
}

}  // namespace Media::FrameDraw
