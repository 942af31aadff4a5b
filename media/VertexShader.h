#pragma once
// A vertex shader with the input layout its vertices are read with; bound
// together through the Direct3D service's cache.
#include <cstdint>
#include <memory>
#include <string>

#include "media/Direct3DService.h"
#include "platform/gpu/Device.h"

namespace Media {

class VertexShader : public Direct3DInstance {
public:
    VertexShader() = default;
    ~VertexShader();
    VertexShader(const VertexShader&) = delete;
    VertexShader& operator=(const VertexShader&) = delete;

    void loadFromMemory(const void* code, size_t size, const Platform::Gpu::InputElementDesc* elements, uint32_t count);
    // The shader with the layout its reflected input signature asks for.
    void loadFromMemory(const void* code, size_t size);
    // One element per input of the signature, in order, each after the one
    // before: one to three 32-bit components by the mask, four unless the
    // name is a position or a normal, which read three (w = 1).
    void createInputLayout(const void* code, size_t size);
    // The format createInputLayout gives an input of that mask, component type and name.
    static int32_t inputFormat(uint8_t mask, Platform::Gpu::ComponentType type, const std::string& semanticName);

    std::shared_ptr<Platform::Gpu::VertexShader> shader;
    std::shared_ptr<Platform::Gpu::InputLayout> layout;
};

}  // namespace Media
