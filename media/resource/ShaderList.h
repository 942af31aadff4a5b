#pragma once
// The shared list of built-in shaders: the 26 full-frame pixel shaders, the
// shared 16-byte constant buffer with its four floats, and the 3 single-pixel
// compute shaders, all loaded from the code embedded at build time. The
// full-frame quad they draw with is the Direct3D service's (FullFrameDraw).
#include <memory>

#include "media/Shader.h"
#include "media/VertexShader.h"
#include "platform/gpu/Device.h"
#include "shaders/BuiltinShaders.h"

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
        opaque = 14,
        legalPremultiplied = 15,
        shrinkHorizontal = 17,
        shrinkVertical = 18,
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
    // The 3D object shaders join here with 3D drawing.
    Media::ComputeShader computeShaders[computeShaderCount];
    // The flat object program of the output stage, the unit quad it scales
    // (corners at +-0.5, y down, texture coordinates from the top left) and
    // its 80-byte constants (ObjectConstants).
    Media::VertexShader objectVertex;
    Media::PixelShader objectPixel;
    std::shared_ptr<Platform::Gpu::Buffer> objectQuad;
    std::shared_ptr<Platform::Gpu::Buffer> objectConstants;

    // Uploads constantValues into constantBuffer.
    void updateConstantBuffer();
};

}  // namespace Resource
