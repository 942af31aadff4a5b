#pragma once
// Lists of vertices that draw themselves: quads (four vertices each) or
// triangles (three each), textured or coloured, with or without normals,
// and the pair of 3D shaders that suits each. Single quads, the common case
// of an object's image, go through the shared strip buffers of the shader
// list, updated in place; larger lists through one buffer per draw.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "media/VertexBuffer.h"

namespace Media {

class VertexList {
public:
    virtual ~VertexList() = default;
    // With 28-byte vertices (normals dropped) and the shaders bound now.
    virtual void draw() = 0;
    // With 40-byte vertices carrying normals, computed when the list has none.
    virtual void drawWithNormal() = 0;
    virtual void setShader() = 0;
    virtual void setShaderDepth() = 0;
    virtual void setShaderNormal() = 0;
    virtual void setShaderShadow() = 0;
    virtual std::shared_ptr<VertexList> createNew() const = 0;
    virtual bool isEmpty() const = 0;
    // Whether the vertices carry texture coordinates (else colours).
    virtual bool isTextured() const = 0;
    // Appends the other list's vertices, positions taken through m (row
    // vectors, row-major) and divided by w, alphas multiplied by the factor.
    // A list of another vertex record changes nothing.
    virtual void appendTransformed(const VertexList& other, const float (&m)[16], float alphaFactor) = 0;
};

template <class Vertex>
class VertexListTemplate : public VertexList {
public:
    std::vector<Vertex> vertices;

    bool isEmpty() const override { return vertices.empty(); }
    bool isTextured() const override { return std::is_same_v<Vertex, XYZ_UV> || std::is_same_v<Vertex, XYZ_UV_NORM>; }
    void appendTransformed(const VertexList& other, const float (&m)[16], float alphaFactor) override;
    void setShader() override;
    void setShaderDepth() override;
    void setShaderNormal() override;
    void setShaderShadow() override;
};

template <class Vertex>
class VertexListQuadTemplate : public VertexListTemplate<Vertex> {
public:
    void draw() override;
    void drawWithNormal() override;
};

template <class Vertex>
class VertexListTriangleTemplate : public VertexListTemplate<Vertex> {
public:
    void draw() override;
    void drawWithNormal() override;
};

#define TORIVA_VERTEX_LIST(Name, Base)                                                              \
    class Name : public Base {                                                                      \
    public:                                                                                         \
        std::shared_ptr<VertexList> createNew() const override { return std::make_shared<Name>(); } \
    };

TORIVA_VERTEX_LIST(VertexListQuadPosUv, VertexListQuadTemplate<XYZ_UV>)
TORIVA_VERTEX_LIST(VertexListQuadPosColor, VertexListQuadTemplate<XYZ_COL>)
TORIVA_VERTEX_LIST(VertexListQuadPosUvNorm, VertexListQuadTemplate<XYZ_UV_NORM>)
TORIVA_VERTEX_LIST(VertexListQuadPosColorNorm, VertexListQuadTemplate<XYZ_COL_NORM>)
TORIVA_VERTEX_LIST(VertexListTrianglePosUv, VertexListTriangleTemplate<XYZ_UV>)
TORIVA_VERTEX_LIST(VertexListTrianglePosColor, VertexListTriangleTemplate<XYZ_COL>)
TORIVA_VERTEX_LIST(VertexListTrianglePosUvNorm, VertexListTriangleTemplate<XYZ_UV_NORM>)
TORIVA_VERTEX_LIST(VertexListTrianglePosColorNorm, VertexListTriangleTemplate<XYZ_COL_NORM>)
#undef TORIVA_VERTEX_LIST

// The quad an object image is drawn on, centred on the origin.
class VertexListQuadPosUvCommon : public VertexListQuadPosUv {
public:
    VertexListQuadPosUvCommon();
    // A new list is a plain textured quad list.
    std::shared_ptr<VertexList> createNew() const override { return std::make_shared<VertexListQuadPosUv>(); }
    // The shared quad rewritten for the size: corners at (+-width/2,
    // +-height/2, 0), texture coordinate (0, 0) at the top left.
    static VertexListQuadPosUvCommon& getCenteredQuad(uint32_t width, uint32_t height);
};

}  // namespace Media
