#pragma once
// The compiled form of a shader: GLSL 450 text produced from HLSL together
// with the reflection that Direct3D would give of its bytecode (signatures,
// constant buffers and their packing, resource slots). It is what "bytecode"
// means in this layer: built-in shaders are embedded in this form and
// run-time compilation produces it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Gpu {

enum class ShaderStage : uint32_t { vertex = 0, pixel = 1, compute = 2 };

// Component types as Direct3D's reflection numbers them.
enum class ComponentType : uint32_t { unknown = 0, uint32 = 1, sint32 = 2, float32 = 3 };

struct SignatureParameter {
    std::string semanticName;  // as spelled in the source where it could be found
    uint32_t semanticIndex = 0;
    uint32_t location = 0;  // GL location; unused for system values
    ComponentType componentType = ComponentType::unknown;
    uint8_t mask = 0;          // components present, bit 0 = x
    bool systemValue = false;  // SV_Position, SV_Target and the like
};

// One range of bytes moved from the Direct3D packing to the std140 one.
struct ConstantCopy {
    uint32_t source = 0;
    uint32_t target = 0;
    uint32_t size = 0;
};

struct ConstantBufferInfo {
    std::string name;
    uint32_t slot = 0;     // register b#
    uint32_t size = 0;     // Direct3D bytes, a multiple of 16
    uint32_t glSize = 0;   // std140 bytes
    bool identity = true;  // both packings agree: upload as is
    std::vector<ConstantCopy> copies;
};

struct ResourceSlot {
    std::string name;
    uint32_t slot = 0;
};

// A GL texture unit: the texture register it samples and the sampler
// register it samples with (-1 when the shader only loads).
struct SamplerUnit {
    uint32_t textureSlot = 0;
    int32_t samplerSlot = -1;
};

struct ShaderCode {
    ShaderStage stage = ShaderStage::pixel;
    std::string glsl;
    // Pixel shaders writing SV_Target1: the same shader with that output as
    // the second source of dual-source blending.
    std::string glslDualSource;
    // Pixel shaders with a subpass input: the same shader reading the
    // target's pixel in place (framebuffer fetch) where glsl reads the
    // input's texture register at the fragment.
    std::string glslTargetRead;
    uint32_t threadGroup[3] = {1, 1, 1};
    // The source used rasterizer-ordered views (read-modify-write in
    // primitive order).
    bool rasterizerOrdered = false;
    std::vector<SignatureParameter> inputs;
    std::vector<SignatureParameter> outputs;
    std::vector<ConstantBufferInfo> constantBuffers;
    std::vector<ResourceSlot> textures;
    std::vector<ResourceSlot> samplers;
    std::vector<ResourceSlot> unorderedAccess;  // register u#, bound as image unit u#
    std::vector<SamplerUnit> units;             // index = GL texture unit

    std::vector<uint8_t> serialize() const;
    // False for anything that is not a complete, well-formed blob.
    static bool deserialize(const void* data, size_t size, ShaderCode& code);
};

}  // namespace Platform::Gpu
