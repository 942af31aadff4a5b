#pragma once
// HLSL to the layer's shader code: glslang's HLSL front end to SPIR-V, the
// SPIR-V optimiser and validator, then SPIRV-Cross to GLSL 450 with the
// reflection Direct3D would give. Warnings count as errors, as the editor
// compiles with warnings-as-errors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/ShaderCode.h"

namespace Platform::Gpu {

struct CompileOutput {
    int32_t result = 0;         // S_OK or E_FAIL
    std::string errors;         // "name(line,col): error: ..." lines
    std::vector<uint8_t> code;  // serialized ShaderCode
};

// profile: "vs_5_0", "ps_5_0" or "cs_5_0" (any *_5_x / *_4_x of those stages).
// defines: "NAME" or "NAME=VALUE", as the compiler's /D gives them.
CompileOutput compileHlsl(const std::string& sourceName, std::string_view source, const char* entryPoint,
                          const char* profile, const std::vector<std::string>& defines = {});

// The reflection of a serialized shader; false when the blob is not one.
bool reflectShader(const void* code, size_t size, ShaderCode& reflection);

}  // namespace Platform::Gpu
