#pragma once
// A vertex shader with the input layout its vertices are read with; bound
// together through the Direct3D service's cache.
#include <cstdint>
#include <memory>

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

    std::shared_ptr<Platform::Gpu::VertexShader> shader;
    std::shared_ptr<Platform::Gpu::InputLayout> layout;
};

}  // namespace Media
