#pragma once
// The GPU vertex records and the vertex buffer holder. Records without
// normals share one 28-byte stride, so that one buffer serves textured and
// coloured vertices alike.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/Device.h"

namespace Media {

struct XYZ_UV {
    float x, y, z;
    float u, v;
    float alpha;
    float spare;
};
struct XYZ_COL {
    float x, y, z;
    float r, g, b, a;
};
struct XYZ_UV_NORM {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float alpha;
    float spare;
};
struct XYZ_COL_NORM {
    float x, y, z;
    float nx, ny, nz;
    float r, g, b, a;
};
static_assert(sizeof(XYZ_UV) == 28 && sizeof(XYZ_COL) == 28);
static_assert(sizeof(XYZ_UV_NORM) == 40 && sizeof(XYZ_COL_NORM) == 40);

class VertexBufferCommon {
public:
    VertexBufferCommon() = default;
    // A CPU array of count records of the stride (28 or 40), no GPU buffer
    // until the first update.
    VertexBufferCommon(uint32_t count, Platform::Gpu::Topology topology, uint32_t recordSize = 28);
    ~VertexBufferCommon();
    VertexBufferCommon(const VertexBufferCommon&) = delete;
    VertexBufferCommon& operator=(const VertexBufferCommon&) = delete;

    // A buffer of count x stride bytes with the data (or none) as its contents.
    static void create(VertexBufferCommon& holder, const void* data, uint32_t count, uint32_t stride);
    // The CPU array into the GPU buffer: created on first use, then updated in place.
    void update();

    template <class Record>
    Record* records()
    {
        return reinterpret_cast<Record*>(vertices.data());
    }

    std::shared_ptr<Platform::Gpu::Buffer> buffer;
    uint32_t vertexCount = 0;
    uint32_t stride = 0;
    int32_t topology = static_cast<int32_t>(Platform::Gpu::Topology::triangleList);
    // Float storage keeps the records aligned; empty for buffers made from data.
    std::vector<float> vertices;
    uint32_t recordSize = 0;
};

}  // namespace Media
