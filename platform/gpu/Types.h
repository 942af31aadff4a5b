#pragma once
// The vocabulary of the device layer: result codes, formats by their DXGI
// numbers, and the descriptions of textures, buffers, views and states. The
// enumerations keep Direct3D 11's numbers so that tables written against
// Direct3D read the same here.
#include <cstdint>

namespace Platform::Gpu {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004);
constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}

// DXGI format numbers the layer knows.
namespace Format {
constexpr int32_t unknown = 0;
constexpr int32_t R32G32B32A32_FLOAT = 2;
constexpr int32_t R32G32B32A32_UINT = 3;
constexpr int32_t R32G32B32A32_SINT = 4;
constexpr int32_t R32G32B32_FLOAT = 6;
constexpr int32_t R32G32B32_UINT = 7;
constexpr int32_t R32G32B32_SINT = 8;
constexpr int32_t R16G16B16A16_FLOAT = 10;
constexpr int32_t R16G16B16A16_UNORM = 11;
constexpr int32_t R16G16B16A16_SNORM = 13;
constexpr int32_t R32G32_FLOAT = 16;
constexpr int32_t R32G32_UINT = 17;
constexpr int32_t R32G32_SINT = 18;
constexpr int32_t R8G8B8A8_UNORM = 28;
constexpr int32_t R32_FLOAT = 41;
constexpr int32_t R32_UINT = 42;
constexpr int32_t R32_SINT = 43;
constexpr int32_t A8_UNORM = 65;
constexpr int32_t G8R8_G8B8_UNORM = 69;
constexpr int32_t B8G8R8A8_UNORM = 87;
constexpr int32_t B8G8R8X8_UNORM = 88;
}  // namespace Format

// Bytes per pixel of a format's rows in memory (2 for G8R8_G8B8); 0 when unknown.
uint32_t bytesPerPixel(int32_t format);

// Bits of a format-support query, as Direct3D numbers them.
namespace FormatSupport {
constexpr uint32_t buffer = 0x1;
constexpr uint32_t texture2D = 0x20;
constexpr uint32_t shaderLoad = 0x100;
constexpr uint32_t shaderSample = 0x200;
constexpr uint32_t renderTarget = 0x4000;
constexpr uint32_t blendable = 0x8000;
constexpr uint32_t typedUnorderedAccessView = 0x400000;
}  // namespace FormatSupport

namespace Bind {
constexpr uint32_t vertexBuffer = 0x1;
constexpr uint32_t constantBuffer = 0x4;
constexpr uint32_t shaderResource = 0x8;
constexpr uint32_t renderTarget = 0x20;
constexpr uint32_t unorderedAccess = 0x80;
}  // namespace Bind

enum class Usage : uint32_t { defaultUsage = 0, immutable = 1, dynamic = 2, staging = 3 };

struct Texture2DDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t format = Format::unknown;
    Usage usage = Usage::defaultUsage;
    uint32_t bindFlags = 0;
    bool cpuRead = false;  // staging textures only
};

struct BufferDesc {
    uint32_t byteWidth = 0;
    Usage usage = Usage::defaultUsage;
    uint32_t bindFlags = 0;
};

struct SubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

struct MappedSubresource {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

struct Box {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

// A rectangle of pixels, right and bottom exclusive (Direct3D's scissor rectangle).
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    float topLeftX = 0, topLeftY = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};

enum class Blend : uint32_t {
    zero = 1,
    one = 2,
    srcColor = 3,
    invSrcColor = 4,
    srcAlpha = 5,
    invSrcAlpha = 6,
    destAlpha = 7,
    invDestAlpha = 8,
    destColor = 9,
    invDestColor = 10,
    srcAlphaSat = 11,
    blendFactor = 14,
    invBlendFactor = 15,
    src1Color = 16,
    invSrc1Color = 17,
    src1Alpha = 18,
    invSrc1Alpha = 19
};
enum class BlendOp : uint32_t { add = 1, subtract = 2, revSubtract = 3, min = 4, max = 5 };

struct RenderTargetBlendDesc {
    bool blendEnable = false;
    Blend srcBlend = Blend::one, destBlend = Blend::zero;
    BlendOp blendOp = BlendOp::add;
    Blend srcBlendAlpha = Blend::one, destBlendAlpha = Blend::zero;
    BlendOp blendOpAlpha = BlendOp::add;
    uint8_t writeMask = 0xf;
};

struct BlendDesc {
    bool alphaToCoverageEnable = false;
    bool independentBlendEnable = false;
    RenderTargetBlendDesc renderTarget[8];
};

enum class FillMode : uint32_t { wireframe = 2, solid = 3 };
enum class CullMode : uint32_t { none = 1, front = 2, back = 3 };

struct RasterizerDesc {
    FillMode fillMode = FillMode::solid;
    CullMode cullMode = CullMode::back;
    bool frontCounterClockwise = false;
    bool depthClipEnable = true;
    bool scissorEnable = false;
};

enum class Filter : uint32_t { minMagMipPoint = 0, minMagMipLinear = 0x15, anisotropic = 0x55 };
enum class AddressMode : uint32_t { wrap = 1, mirror = 2, clamp = 3, border = 4, mirrorOnce = 5 };
enum class ComparisonFunc : uint32_t {
    never = 1,
    less = 2,
    equal = 3,
    lessEqual = 4,
    greater = 5,
    notEqual = 6,
    greaterEqual = 7,
    always = 8
};

struct SamplerDesc {
    uint32_t filter = static_cast<uint32_t>(Filter::minMagMipLinear);  // Direct3D filter number
    AddressMode addressU = AddressMode::clamp, addressV = AddressMode::clamp, addressW = AddressMode::clamp;
    float mipLODBias = 0;
    uint32_t maxAnisotropy = 1;
    ComparisonFunc comparisonFunc = ComparisonFunc::never;
    float borderColor[4] = {0, 0, 0, 0};
    float minLOD = 0, maxLOD = 3.402823466e+38f;
};

enum class Topology : uint32_t { pointList = 1, lineList = 2, lineStrip = 3, triangleList = 4, triangleStrip = 5 };

struct InputElementDesc {
    const char* semanticName = nullptr;
    uint32_t semanticIndex = 0;
    int32_t format = Format::unknown;
    uint32_t inputSlot = 0;
    uint32_t alignedByteOffset = 0;
};

}  // namespace Platform::Gpu
