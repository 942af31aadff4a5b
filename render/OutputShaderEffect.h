#pragma once
// The drawing every effect that puts an image into a frame shares: the
// outputs, the camera and scene-change controls and the filters that draw
// copies. An object's image goes into the frame (or into another image) as a
// quad over its own area with its view's transform, alpha and blend mode.
// Under a camera the 3D set draws it instead: with the per-pixel depth test
// and the transparency layer, and when the frame has lights with normals and
// into each shadowing light's map; the camera's closing call then lights the
// frame and puts the transparency layer in front.
#include <cstdint>
#include <memory>

#include "media/resource/ResourceMixins.h"
#include "platform/math/Matrix.h"

namespace Effect {
using Platform::Math::Matrix4;
}

namespace Media {
class RenderBuffer;
class ResourceBuffer;
class VertexList;
struct LightRecord;
}  // namespace Media
namespace Platform::Gpu {
class Buffer;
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
    // A geometry replaces the image's quad (coloured lists need no image).
    void drawToBuffer(const Render::OutputView& view, Media::ResourceBuffer& target, Media::ResourceBuffer& image,
                      Media::VertexList* geometry = nullptr);
    // Into an image with the context's full transform at alpha 1, mode 0.
    void drawOffscreen(Render::ObjectContext& ctx, Media::ResourceBuffer& target, Media::ResourceBuffer& image);
    // Into the frame with the view's own transform, mode 0; without
    // keepBlend the image replaces what it covers.
    void drawWithView(const Render::OutputView& view, Media::RenderBuffer& frame, Media::ResourceBuffer& image,
                      bool keepBlend);

    // Binds the image (if any) to pixel slot 0 and draws the geometry with
    // the programs, states and target bound now; then unbinds pixel slots 0
    // and 1 and the render targets.
    void drawWithTexture(Media::ResourceBuffer* image, Media::VertexList& geometry);

    // The object's silhouette into one light's shadow map (nearest caster
    // kept); geometry null draws the image's quad.
    void drawShadow(const Media::LightRecord& light, Render::ObjectContext& ctx, Media::ResourceBuffer& shadow,
                    Media::ResourceBuffer& image, Media::VertexList* geometry);
    // The 3D finishing pass: the transparency layer where it lies in front
    // of the opaque surface goes over the frame, over the area 3D drawing
    // touched, which it leaves with clean side buffers (and none drawn).
    void composeTransparent(Media::RenderBuffer& frame);
    // The lighting pass over the frame and its transparency layer with the
    // first eight of the frame's lights. rays: the unit vectors from the
    // image plane's corners (top left, top right, bottom right, bottom
    // left) towards the eye.
    void drawLighting(Render::ObjectContext& ctx, Media::RenderBuffer& frame, const float (&rays)[4][3]);

    // The frame as render target with its depth, transparent and
    // transparent-depth buffers as read-write views 1 to 3.
    static void bindDepthTargets(Media::RenderBuffer& frame);

    // The blend mode as it enters a view.
    static int32_t clampBlend(int32_t blend) { return blend < 0 ? 0 : blend > 23 ? 23 : blend; }

private:
    struct Pass;
    void drawPass(const Pass& pass);
    // An object under a camera, or custom geometry, through the 3D set.
    void draw3D(Render::ObjectContext& ctx, const Render::OutputView& view, const Matrix4& world,
                Media::RenderBuffer& frame, Media::ResourceBuffer& image);
    void castShadow(const Media::LightRecord& light, const Render::OutputView& view, const Matrix4& world,
                    Media::ResourceBuffer& shadow, Media::ResourceBuffer& image, Media::VertexList& geometry,
                    bool customGeometry);
    // A pass on a vertex list (the context's custom geometry) with the 3D
    // set's plain programs.
    void drawGeometry(const Pass& pass);
    // The image's view for one draw: its own when it has one, else the view
    // this effect keeps, pointed at the image's texture until the draw ends,
    // so that the new image a source hands over every frame costs no view.
    const std::shared_ptr<Platform::Gpu::ShaderResourceView>& viewFor(Media::ResourceBuffer& image);
    void releaseView();

    std::shared_ptr<Platform::Gpu::ShaderResourceView> imageView_;
    std::shared_ptr<Platform::Gpu::Buffer> lightingConstants_;
};

}  // namespace Effect
