#include "media/resource/VertexList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "media/Direct3DService.h"
#include "media/resource/ResourceService.h"
#include "platform/gpu/GpuLock.h"

namespace Media {

using Platform::Gpu::GpuLock;
using Platform::Gpu::Topology;

namespace {

template <class Vertex>
struct Record {
    static constexpr bool textured = std::is_same_v<Vertex, XYZ_UV> || std::is_same_v<Vertex, XYZ_UV_NORM>;
    static constexpr bool normals = sizeof(Vertex) == 40;
    static constexpr int floats = sizeof(Vertex) / 4;
    // The float holding the vertex's alpha.
    static constexpr int alpha = std::is_same_v<Vertex, XYZ_UV>        ? 5
                                 : std::is_same_v<Vertex, XYZ_COL>     ? 6
                                 : std::is_same_v<Vertex, XYZ_UV_NORM> ? 8
                                                                       : 9;
};

struct Float3 {
    float x, y, z;
};

Float3 sub(const Float3& a, const Float3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Float3 cross(const Float3& a, const Float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const Float3& a, const Float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float3 normalised(const Float3& v)
{
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f)) return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

template <class Vertex>
const float* floatsOf(const Vertex& v)
{
    return reinterpret_cast<const float*>(&v);
}

template <class Vertex>
Float3 positionOf(const Vertex& v)
{
    return {v.x, v.y, v.z};
}

// The four floats after position (and normal): texture coordinate and alpha
// with the spare, or the colour.
template <class Vertex>
const float* restOf(const Vertex& v)
{
    return floatsOf(v) + (Record<Vertex>::normals ? 6 : 3);
}

template <class Vertex>
float* write28(float* out, const Vertex& v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
    std::memcpy(out + 3, restOf(v), 16);
    return out + 7;
}

template <class Vertex>
float* write40(float* out, const Vertex& v, const Float3& n)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
    out[3] = n.x, out[4] = n.y, out[5] = n.z;
    std::memcpy(out + 6, restOf(v), 16);
    return out + 10;
}

template <class Vertex>
Float3 storedNormal(const Vertex& v)
{
    const float* f = floatsOf(v);
    return {f[3], f[4], f[5]};
}

// The records of a temporary draw; the thread's own, so drawing allocates
// only when a list is larger than any before it.
std::vector<float>& scratch(size_t floats)
{
    thread_local std::vector<float> buffer;
    if (buffer.size() < floats) buffer.resize(floats);
    return buffer;
}

Resource::ShaderList& shaderList()
{
    return Resource::ResourceService::Get().shaders;
}

void drawShared(VertexBufferCommon& shared)
{
    shared.update();
    shared.topology = static_cast<int32_t>(Topology::triangleStrip);
    Direct3DService::Get().drawVertexBuffer(shared);
}

void drawTemporary(const float* data, uint32_t count, uint32_t stride)
{
    VertexBufferCommon temporary;
    VertexBufferCommon::create(temporary, data, count, stride);
    temporary.topology = static_cast<int32_t>(Topology::triangleList);
    Direct3DService::Get().drawVertexBuffer(temporary);
}

void bindPair(int vertexShader, int pixelShader)
{
    auto& shaders = shaderList();
    auto& d3d = Direct3DService::Get();
    d3d.setVertexShader(shaders.vertexShaders3D[vertexShader]);
    d3d.setPixelShader(shaders.pixelShaders3D[pixelShader]);
}

}  // namespace

// ---------------------------------------------------------------------------

template <class Vertex>
void VertexListTemplate<Vertex>::appendTransformed(const VertexList& other, const float (&m)[16], float alphaFactor)
{
    const auto* source = dynamic_cast<const VertexListTemplate<Vertex>*>(&other);
    if (!source) return;
    const size_t count = source->vertices.size();
    // Geometric growth: one appended quad per particle or polygon must not copy the whole list each time.
    if (vertices.capacity() < vertices.size() + count)
        vertices.reserve(std::max(vertices.size() + count, vertices.capacity() * 2));
    const auto apply = [&m](float x, float y, float z, float& ox, float& oy, float& oz) {
        const float tx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float ty = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float tz = x * m[2] + y * m[6] + z * m[10] + m[14];
        const float tw = x * m[3] + y * m[7] + z * m[11] + m[15];
        ox = tx / tw, oy = ty / tw, oz = tz / tw;
    };
    for (size_t i = 0; i < count; ++i) {
        // Indexed: the other list may be this one, and reserve keeps it in place.
        Vertex v = source->vertices[i];
        float* f = reinterpret_cast<float*>(&v);
        float px, py, pz;
        apply(v.x, v.y, v.z, px, py, pz);
        if constexpr (Record<Vertex>::normals) {
            float nx, ny, nz;
            apply(v.x + f[3], v.y + f[4], v.z + f[5], nx, ny, nz);
            f[3] = nx - px, f[4] = ny - py, f[5] = nz - pz;
        }
        v.x = px, v.y = py, v.z = pz;
        f[Record<Vertex>::alpha] *= alphaFactor;
        vertices.push_back(v);
    }
}

template <class Vertex>
void VertexListTemplate<Vertex>::setShader()
{
    if constexpr (Record<Vertex>::textured)
        bindPair(0, 0);
    else
        bindPair(3, 5);
}

template <class Vertex>
void VertexListTemplate<Vertex>::setShaderDepth()
{
    if constexpr (Record<Vertex>::textured)
        bindPair(1, 1);
    else
        bindPair(4, 6);
}

template <class Vertex>
void VertexListTemplate<Vertex>::setShaderNormal()
{
    if constexpr (Record<Vertex>::textured)
        bindPair(2, 2);
    else
        bindPair(5, 7);
}

template <class Vertex>
void VertexListTemplate<Vertex>::setShaderShadow()
{
    if constexpr (Record<Vertex>::textured)
        bindPair(7, 8);
    else
        bindPair(8, 9);
}

// ---------------------------------------------------------------------------

template <class Vertex>
void VertexListQuadTemplate<Vertex>::draw()
{
    const auto& v = this->vertices;
    const size_t quads = v.size() / 4;
    GpuLock lock;
    if (v.size() == 4) {
        VertexBufferCommon& shared = shaderList().quadBuffer3D;
        float* out = shared.records<float>();
        out = write28(out, v[0]);
        out = write28(out, v[1]);
        out = write28(out, v[3]);
        write28(out, v[2]);
        drawShared(shared);
        return;
    }
    std::vector<float>& data = scratch(quads * 6 * 7);
    float* out = data.data();
    for (size_t q = 0; q < quads; ++q) {
        const Vertex* s = &v[q * 4];
        for (int i : {0, 1, 3, 3, 1, 2}) out = write28(out, s[i]);
    }
    drawTemporary(data.data(), static_cast<uint32_t>(quads * 6), 28);
}

template <class Vertex>
void VertexListQuadTemplate<Vertex>::drawWithNormal()
{
    const auto& v = this->vertices;
    const size_t quads = v.size() / 4;
    GpuLock lock;
    const bool single = v.size() == 4;
    VertexBufferCommon& shared = shaderList().quadNormalBuffer3D;
    std::vector<float>* data = single ? nullptr : &scratch(quads * 6 * 10);
    float* out = single ? shared.records<float>() : data->data();
    for (size_t q = 0; q < quads; ++q) {
        const Vertex* s = &v[q * 4];
        if constexpr (Record<Vertex>::normals) {
            static constexpr int strip[] = {0, 1, 3, 2}, list[] = {0, 1, 3, 3, 1, 2};
            const int* order = single ? strip : list;
            for (int i = 0; i < (single ? 4 : 6); ++i) out = write40(out, s[order[i]], storedNormal(s[order[i]]));
        } else {
            const Float3 p0 = positionOf(s[0]), p1 = positionOf(s[1]), p2 = positionOf(s[2]), p3 = positionOf(s[3]);
            const Float3 n1 = cross(sub(p3, p0), sub(p1, p0));
            const Float3 n2 = cross(sub(p2, p3), sub(p1, p3));
            const Float3 n = normalised({n1.x + n2.x, n1.y + n2.y, n1.z + n2.z});
            // Halves facing opposite ways: split along the other diagonal.
            const bool folded = dot(n1, n2) < 0.0f;
            const Vertex& a = folded ? s[1] : s[0];
            const Vertex& b = folded ? s[2] : s[1];
            const Vertex& c = folded ? s[0] : s[3];
            const Vertex& d = folded ? s[3] : s[2];
            if (single) {
                for (const Vertex* w : {&a, &b, &c, &d}) out = write40(out, *w, n);
            } else {
                for (const Vertex* w : {&a, &b, &c, &c, &b, &d}) out = write40(out, *w, n);
            }
        }
    }
    if (single) {
        drawShared(shared);
        return;
    }
    drawTemporary(data->data(), static_cast<uint32_t>(quads * 6), 40);
}

template <class Vertex>
void VertexListTriangleTemplate<Vertex>::draw()
{
    const auto& v = this->vertices;
    const size_t count = v.size() / 3 * 3;
    GpuLock lock;
    std::vector<float>& data = scratch(count * 7);
    float* out = data.data();
    for (size_t i = 0; i < count; ++i) out = write28(out, v[i]);
    drawTemporary(data.data(), static_cast<uint32_t>(count), 28);
}

template <class Vertex>
void VertexListTriangleTemplate<Vertex>::drawWithNormal()
{
    const auto& v = this->vertices;
    const size_t count = v.size() / 3 * 3;
    GpuLock lock;
    std::vector<float>& data = scratch(count * 10);
    float* out = data.data();
    for (size_t t = 0; t < count; t += 3) {
        if constexpr (Record<Vertex>::normals) {
            for (size_t i = t; i < t + 3; ++i) out = write40(out, v[i], storedNormal(v[i]));
        } else {
            const Float3 p0 = positionOf(v[t]), p1 = positionOf(v[t + 1]), p2 = positionOf(v[t + 2]);
            const Float3 n = normalised(cross(sub(p2, p0), sub(p1, p0)));
            for (size_t i = t; i < t + 3; ++i) out = write40(out, v[i], n);
        }
    }
    drawTemporary(data.data(), static_cast<uint32_t>(count), 40);
}

template class VertexListTemplate<XYZ_UV>;
template class VertexListTemplate<XYZ_COL>;
template class VertexListTemplate<XYZ_UV_NORM>;
template class VertexListTemplate<XYZ_COL_NORM>;
template class VertexListQuadTemplate<XYZ_UV>;
template class VertexListQuadTemplate<XYZ_COL>;
template class VertexListQuadTemplate<XYZ_UV_NORM>;
template class VertexListQuadTemplate<XYZ_COL_NORM>;
template class VertexListTriangleTemplate<XYZ_UV>;
template class VertexListTriangleTemplate<XYZ_COL>;
template class VertexListTriangleTemplate<XYZ_UV_NORM>;
template class VertexListTriangleTemplate<XYZ_COL_NORM>;

// ---------------------------------------------------------------------------

VertexListQuadPosUvCommon::VertexListQuadPosUvCommon()
{
    vertices.resize(4, XYZ_UV{0, 0, 0, 0, 0, 1.0f, 0.0f});
}

VertexListQuadPosUvCommon& VertexListQuadPosUvCommon::getCenteredQuad(uint32_t width, uint32_t height)
{
    VertexListQuadPosUvCommon& quad = *shaderList().centeredQuad;
    const float w = static_cast<float>(width) / 2.0f, h = static_cast<float>(height) / 2.0f;
    quad.vertices.resize(4);
    quad.vertices[0] = {-w, -h, 0, 0, 0, 1.0f, 0.0f};
    quad.vertices[1] = {w, -h, 0, 1, 0, 1.0f, 0.0f};
    quad.vertices[2] = {w, h, 0, 1, 1, 1.0f, 0.0f};
    quad.vertices[3] = {-w, h, 0, 0, 1, 1.0f, 0.0f};
    return quad;
}

}  // namespace Media
