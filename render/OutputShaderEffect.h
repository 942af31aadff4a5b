#pragma once
// The drawing every effect that puts an image into a frame shares: the
// outputs, the camera and scene-change controls and the filters that draw
// copies. An object's image goes into the frame (or into another image) as a
// quad over its own area with its view's transform, alpha and blend mode.
// The 3D paths (depth, normals, shadows, lighting) come with 3D drawing;
// here an object under a camera is drawn flat through the camera's matrix.
#include <cstdint>
#include <memory>

#include "media/resource/ResourceMixins.h"
#include "platform/math/Matrix.h"

namespace Media {
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media
namespace Platform::Gpu {
class SamplerState;
class ShaderResourceView;
}  // namespace Platform::Gpu

namespace Render {
class ObjectContext;
class OutputView;
}  // namespace Render

namespace Effect {

class OutputShaderEffect : public Resource::ShaderResource, public Resource::ShaderStateResource {
public:
    // Sampler states of the shared list the drawing picks from.
    enum Sampler { samplerClip = 0, samplerClamp = 1, samplerLoop = 2 };

    // The image with the context's full view (group and camera included);
    // alpha 0 or less draws nothing. Modes 20 and above draw as 0 here.
    void drawObject(Render::ObjectContext& ctx, Media::RenderBuffer& frame, Media::ResourceBuffer& image);
    // The image copied at a whole-pixel offset with the view's alpha and
    // blend mode, without resampling.
    void drawDirect(Render::ObjectContext& ctx, Media::RenderBuffer& frame, Media::ResourceBuffer& image);
    // Into another image with the view's own transform on the target's
    // screen, no group or camera; modes 20 to 23 replace the target's pixels.
    void drawToBuffer(const Render::OutputView& view, Media::ResourceBuffer& target, Media::ResourceBuffer& image);
    // Into an image with the context's full transform at alpha 1, mode 0.
    void drawOffscreen(Render::ObjectContext& ctx, Media::ResourceBuffer& target, Media::ResourceBuffer& image);
    // Into the frame with the view's own transform, mode 0; without
    // keepBlend the image replaces what it covers.
    void drawWithView(const Render::OutputView& view, Media::RenderBuffer& frame, Media::ResourceBuffer& image,
                      bool keepBlend);

    // The blend mode as it enters a view.
    static int32_t clampBlend(int32_t blend) { return blend < 0 ? 0 : blend > 23 ? 23 : blend; }

private:
    struct Pass;
    void drawPass(const Pass& pass);
    // The image's view for one draw: its own when it has one, else the view
    // this effect keeps, pointed at the image's texture until the draw ends,
    // so that the new image a source hands over every frame costs no view.
    const std::shared_ptr<Platform::Gpu::ShaderResourceView>& viewFor(Media::ResourceBuffer& image);
    void releaseView();

    std::shared_ptr<Platform::Gpu::ShaderResourceView> imageView_;
};

}  // namespace Effect
