#pragma once
// Full-frame passes whose target or source is a frame render target: the
// same pass as PixelShader::draw (constant buffer to slot 0, sources to
// slots 0 and 1, the shader's full-frame draw, slots and targets unbound
// afterwards), for frames and for the views frames hand out.
#include <memory>

#include "media/Shader.h"
#include "platform/gpu/Device.h"

namespace Media {

class RenderBuffer;
class ResourceBuffer;

namespace FrameDraw {

using View = std::shared_ptr<Platform::Gpu::ShaderResourceView>;
using Area = PixelShader::Area;

// With an area, only the target's pixels inside it are drawn, each as the
// whole pass draws it: for a pass whose result outside an object's
// rectangle is the frame unchanged, drawing over that rectangle is the same
// pass at the cost of the rectangle.
void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source,
          const PixelShader::ConstantBuffer& constants, const PixelShader::BlendState& blend,
          const Area* area = nullptr);
void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source, const PixelShader::BlendState& blend,
          const float* blendFactor, const Area* area = nullptr);
void draw(PixelShader& shader, RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
          const PixelShader::BlendState& blend, const Area* area = nullptr);
void draw(PixelShader& shader, RenderBuffer& target, const View& source, const PixelShader::BlendState& blend,
          const Area* area = nullptr);
void draw(PixelShader& shader, RenderBuffer& target, const View& source0, const View& source1,
          const PixelShader::BlendState& blend, const Area* area = nullptr);
// Views into a frame, with the constants in slot 0 when given.
void draw(PixelShader& shader, RenderBuffer& target, const View& source0, const View& source1,
          const PixelShader::ConstantBuffer* constants, const PixelShader::BlendState& blend);
// A frame as the source of a pass into a GPU image, with the default blend state.
void draw(PixelShader& shader, ResourceBuffer& target, RenderBuffer& source, const Area* area = nullptr);

// The frame as the one render target (its view made when missing), no depth,
// and a viewport over the whole frame.
void setRenderTarget(RenderBuffer& target);
// The same with unordered-access views from slot 1 on, as 3D drawing binds
// the side buffers.
void setRenderTargetAndUnorderedAccessViews(RenderBuffer& target, uint32_t count,
                                            const std::shared_ptr<Platform::Gpu::UnorderedAccessView>* views);

}  // namespace FrameDraw

}  // namespace Media
