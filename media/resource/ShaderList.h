#pragma once
// The shared list of built-in shaders: the 26 full-frame pixel shaders, the
// shared 16-byte constant buffer with its four floats, and the 3 single-pixel
// compute shaders, all loaded from the code embedded at build time. The
// full-frame quad they draw with is the Direct3D service's (FullFrameDraw).
#include <memory>

#include "media/Shader.h"
#include "media/VertexBuffer.h"
#include "media/VertexShader.h"
#include "platform/gpu/Device.h"
#include "shaders/BuiltinShaders.h"

namespace Media {
class VertexListQuadPosUvCommon;
}

namespace Resource {

// What the object program reads: the object-to-clip matrix as rows (row
// vectors), the image size, the view alpha and the blend mode.
struct ObjectConstants {
    float rows[4][4];
    float width, height;
    float alpha;
    int32_t blend;
};
static_assert(sizeof(ObjectConstants) == 80);

// The constants of the 3D set's objects (slot 0 of both stages). Matrices
// hold their columns one after the other: the shaders take each output
// component as the dot product with one group of four floats.
struct Object3DConstants {
    float projection[16];
    float alpha;
    int32_t blend;
    float pad0[2];
    float normalWorld[16];
    float shine;
    float pad1[3];
};
static_assert(sizeof(Object3DConstants) == 160);

// The lighting pass's constants (slot 0).
struct LightingConstants {
    float projection[8][16];  // per light, columns first as above
    struct Source {
        int32_t type;  // 1 directional, 2 with a shadow map, any other none
        float pos[3];  // the light's direction
        float col[4];
        float range;
        float depth;
        float spare[2];
    } source[8];
    int32_t lightNum;
    float ambient[3];
};
static_assert(sizeof(LightingConstants) == 912);

class ShaderList {
public:
    ShaderList();
    ~ShaderList();
    ShaderList(const ShaderList&) = delete;
    ShaderList& operator=(const ShaderList&) = delete;

    static constexpr int pixelShaderCount = Shaders::fullFramePixelCount;
    static constexpr int computeShaderCount = Shaders::computeCount;

    // Indices of the entries other code names.
    enum Entry {
        yuvToRgb = 0,
        rgbToYuv = 1,
        copy = 2,
        copyOffset = 5,
        copyOffsetClamp = 6,
        premultiply = 12,
        unpremultiply = 13,
        sampleCopy = 11,
        opaque = 14,
        legalPremultiplied = 15,
        shrinkHorizontal = 17,
        shrinkVertical = 18,
        resample = 19,
        exponential = 21,
        logarithm = 22,
        blendCompose = 24,
        blendComposeOffset = 25,
    };

    // In the order of construction; destroyed in reverse.
    Media::PixelShader pixelShaders[pixelShaderCount];
    std::shared_ptr<Platform::Gpu::Buffer> constantBuffer;
    float constantValues[4] = {0, 0, 0, 0};
    // YUY2 in and out as packed rows (RGBA8 texels of one pair each), so
    // that neither direction expands or packs the rows on the CPU.
    Media::PixelShader yuy2ToRgb;
    Media::PixelShader rgbToYuy2;
    // The 3D set: its pixel and vertex shaders by their place in the list
    // (Shaders::pixel3D, vertex3D), the shared single-quad strips of 28- and
    // 40-byte vertices (CPU arrays, GPU buffers made on first draw), the
    // 160-byte object constants (Object3DConstants) and the 64-byte light
    // projection.
    Media::PixelShader pixelShaders3D[Shaders::pixel3DCount];
    Media::VertexShader vertexShaders3D[Shaders::vertex3DCount];
    Media::VertexBufferCommon quadBuffer3D{4, Platform::Gpu::Topology::triangleStrip, 28};
    Media::VertexBufferCommon quadNormalBuffer3D{4, Platform::Gpu::Topology::triangleStrip, 40};
    std::shared_ptr<Platform::Gpu::Buffer> constants3D;
    std::shared_ptr<Platform::Gpu::Buffer> lightProjection3D;
    // The 3D finishing pass that clears the side buffers it reads (u1 to u3,
    // and with normals u4 and u5).
    Media::PixelShader resolveClearing;
    Media::PixelShader resolveClearingNormals;
    Media::ComputeShader computeShaders[computeShaderCount];
    // The flat object program of the output stage, the unit quad it scales
    // (corners at +-0.5, y down, texture coordinates from the top left) and
    // its 80-byte constants (ObjectConstants).
    Media::VertexShader objectVertex;
    Media::PixelShader objectPixel;
    std::shared_ptr<Platform::Gpu::Buffer> objectQuad;
    std::shared_ptr<Platform::Gpu::Buffer> objectConstants;
    // The pixel program's variant for a sampling class and blend mode
    // (Shaders::objectPixelVariant), loaded on its first use (the unscaled
    // and filtered ones of mode 0 at construction) and kept. An unknown
    // mode gets the general program. Call with the GPU lock held.
    Media::PixelShader& objectPixelFor(Shaders::ObjectSampling sampling, int blend);
    // The blend state a variant of the mode draws with over the frame (the
    // general program uses 0, or 4 for modes 20 to 23); the modes that are a
    // blend equation read no copy of the frame (objectReadsFrame).
    static int objectBlendState(int blend);
    // Entry 24 (offset false) or 25 with the mode as a constant
    // (Shaders::blendComposeVariant), loaded on its first use; an unknown
    // mode gets the entry itself. Call with the GPU lock held.
    Media::PixelShader& blendComposeFor(bool offset, int blend);
    static bool objectReadsFrame(int blend) { return blend != 0 && objectBlendState(blend) <= 4; }
    // The lighting pass for that many lights (Shaders::lightingVariant),
    // loaded on its first use; a count past eight gets the general pass.
    // Call with the GPU lock held.
    Media::PixelShader& lightingFor(int lightCount);

    // The quad object images are drawn on (VertexListQuadPosUvCommon::getCenteredQuad).
    std::unique_ptr<Media::VertexListQuadPosUvCommon> centeredQuad;

    // Uploads constantValues into constantBuffer.
    void updateConstantBuffer();

private:
    std::unique_ptr<Media::PixelShader> objectPixelVariants_[Shaders::objectSamplingCount][Shaders::objectBlendCount];
    std::unique_ptr<Media::PixelShader> blendComposeVariants_[2][Shaders::objectBlendCount];
    std::unique_ptr<Media::PixelShader> lightingVariants_[Shaders::lightingVariantCount];
};

}  // namespace Resource
