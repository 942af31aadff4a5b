#pragma once
// Constant buffers, and the staging texture and mapping scope through which
// GPU images are read back.
#include <cstdint>
#include <memory>

#include "platform/gpu/Device.h"

namespace Media {

class ConstantBufferCommon {
public:
    // Replaces what the holder held by a buffer of the size (a multiple of
    // 16), default usage, with the initial data when given. The holder is
    // left empty when creation fails.
    static void create(std::shared_ptr<Platform::Gpu::Buffer>& holder, const void* initialData, uint32_t size);
};

class CpuAccessBuffer {
public:
    CpuAccessBuffer(uint32_t width, uint32_t height, int32_t format);

    // Subresource 0 mapped for reading; unmapped when the scope ends, by an
    // exception too.
    class Mapping {
    public:
        explicit Mapping(CpuAccessBuffer& buffer);
        ~Mapping();
        Mapping(const Mapping&) = delete;
        Mapping& operator=(const Mapping&) = delete;
        Platform::Gpu::MappedSubresource mapped;

    private:
        std::shared_ptr<Platform::Gpu::Texture2D> texture_;
    };

    // The read-back: the texture's rows at the caller's pitch (at least a
    // row's bytes). The device writes them directly, which gives what a
    // staging copy, its map and the row copy give at a third of the cost.
    static void readBack(const std::shared_ptr<Platform::Gpu::Texture2D>& source, void* rows, uint32_t rowPitch);

    std::shared_ptr<Platform::Gpu::Texture2D> texture;
};

}  // namespace Media
