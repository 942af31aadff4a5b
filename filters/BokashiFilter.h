#pragma once
// "ぼかし": the separable box blur that the whole program blurs with. Each
// axis gets two box passes of about half the radius (a tent-like kernel),
// computed as running sums: over short stretches of each line for small
// radii, over whole lines from a combined radius of 200 on. Other effects call blur and
// blurSinglePass on the registered prototype.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "filters/CpuBoxBlur.h"
#include "filters/WorkTeam.h"
#include "media/Direct3DService.h"
#include "media/Shader.h"
#include "platform/gpu/Device.h"
#include "render/SharedResourceEffect.h"

namespace Media {
class ResourceBuffer;
}

namespace Effect {

class EffectItemNumber;
class EffectItemCheck;

struct BokashiResource {
    BokashiResource();
    BokashiResource(const BokashiResource&) = delete;
    BokashiResource& operator=(const BokashiResource&) = delete;

    // Index mode * 2 + (vertical ? 1 : 0).
    Media::PixelShader pixelShaders[6];
    Media::ComputeShader computeShaders[6];
    Media::ComputeShader segmentShaders[6];
    struct Constants {
        int32_t width = 0;
        int32_t height = 0;
        int32_t range = 0;
        float divide = 0;
    } constants;
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;

    // On a device that rasterises on the CPU the boxes of half-float images
    // run as CPU loops, read-back and upload included (tests turn it off to
    // reach the shaders). The team and the rows are made on first use and
    // kept for the next frame.
    bool sumsOnCpu = false;
    Filters::CpuBoxBlur cpuBlur;
    std::unique_ptr<Filters::WorkTeam> team;
    std::vector<uint16_t> cpuSource;
    std::vector<uint16_t> cpuResult;
};

class BokashiFilter : public SharedResourceEffect<BokashiResource>, public Media::Direct3DInstance {
public:
    static constexpr const char* typeName = "Effect::BokashiFilter";
    static const wchar_t* effectName();

    // Modes of blur: grow the canvas by the radius, keep the size with
    // transparent outside, keep the size continuing the edge pixels.
    enum Mode : int32_t { modeGrow = 0, modeKeep = 1, modeEdge = 2 };

    BokashiFilter();
    ~BokashiFilter() override;

    std::shared_ptr<EffectBase> create() override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> image) override;

    // Radius 0 gives the image back; aspect in -1 ... 1 shortens the vertical
    // (positive) or the horizontal (negative) radius.
    std::unique_ptr<Media::ResourceBuffer> blur(std::unique_ptr<Media::ResourceBuffer> image, int32_t radius,
                                                float aspect, int32_t mode);
    // One growing pass of the radius per axis, vertical first.
    std::unique_ptr<Media::ResourceBuffer> blurSinglePass(std::unique_ptr<Media::ResourceBuffer> image, int32_t radius);
    std::unique_ptr<Media::ResourceBuffer> blurPassPixel(std::unique_ptr<Media::ResourceBuffer> image,
                                                         Media::PixelShader& shader, uint32_t width, uint32_t height,
                                                         int32_t range);
    std::unique_ptr<Media::ResourceBuffer> blurPassCompute(std::unique_ptr<Media::ResourceBuffer> image,
                                                           Media::ComputeShader& shader, uint32_t width,
                                                           uint32_t height, int32_t range, uint32_t groupsX,
                                                           uint32_t groupsY);
    // One pass through the stretch shaders (index mode * 2 + vertical) into
    // an image of the size.
    std::unique_ptr<Media::ResourceBuffer> blurPassSegments(std::unique_ptr<Media::ResourceBuffer> image, int index,
                                                            uint32_t width, uint32_t height, int32_t range);

private:
    bool blursOnCpu(const Media::ResourceBuffer& image, int32_t vertical, int32_t horizontal);
    // Null when the image could not be read; it is then left as it was.
    std::unique_ptr<Media::ResourceBuffer> blurOnCpu(std::unique_ptr<Media::ResourceBuffer>& image,
                                                     Filters::CpuBoxBlur::Axis vertical,
                                                     Filters::CpuBoxBlur::Axis horizontal, int32_t mode);
    // One pass along an axis with the path chosen for the whole blur.
    std::unique_ptr<Media::ResourceBuffer> pass(std::unique_ptr<Media::ResourceBuffer> image, int32_t mode,
                                                bool vertical, int32_t range, bool compute);

    EffectItemNumber& range_;
    EffectItemNumber& aspect_;
    EffectItemNumber& strength_;
    EffectItemCheck& fixedSize_;
};

}  // namespace Effect
