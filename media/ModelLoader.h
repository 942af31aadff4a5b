#pragma once
// Wavefront OBJ models with their MTL materials: one mesh per material group,
// each a plain triangle list of positions, texture coordinates and normals
// with a diffuse colour, an alpha and an optional texture file. A loaded
// model never changes; the model cache shares it between the renders.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Render {
class ObjectContext;
}

namespace Media {

struct ModelMesh {
    // Three per triangle, eight floats each: x, y, z, u, v, nx, ny, nz.
    std::vector<float> vertices;
    std::wstring texture;  // full path, empty for none
    float color[3] = {0.5f, 0.5f, 0.5f};
    float alpha = 1.0f;
    float scale[3] = {100.0f, 100.0f, 100.0f};  // percent per axis
    // The resource service's sampler the mesh is drawn with (linear, wrap).
    int sampler = 2;
};

struct ModelBuffer {
    std::vector<ModelMesh> meshes;

    // Draws each mesh through the context's video output as its custom
    // geometry: textured through the VRAM cache, else in the mesh's colour,
    // with the mesh's sampler, scale and alpha. It needs the render context
    // and the caches, so it is defined by the renderer (render/ModelDraw.cpp).
    void emitVertexLists(Render::ObjectContext context) const;
};

// Empty when the file is not an OBJ file or does not load (the error is logged).
std::shared_ptr<ModelBuffer> loadModelFile(const std::wstring& path, bool flip);

class ModelLoaderObj {
public:
    // The lower-cased extension is "obj".
    static bool canLoadFile(const std::wstring& path);
    // Whether a texture of that lower-cased extension can be read: the input
    // service's extensions, installed by the caches (media/ cannot see it).
    static void setTextureExtensionCheck(std::function<bool(const std::wstring& extension)> check);

    // Throws on any error of the file.
    std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path, bool flip);

private:
    struct Reference {
        int32_t position, texture, normal;
    };
    // A group's triangles are references_[begin, end): faces only ever go
    // to the last group, so all groups share one list.
    struct Group {
        std::string material;
        size_t begin = 0, end = 0;
        bool empty() const { return begin == end; }
    };
    struct Material {
        std::string texture;
        float color[3] = {0.5f, 0.5f, 0.5f};
        float alpha = 1.0f;
    };

    void parseLine(std::string_view keyword, std::string_view rest);
    void parseFace(std::string_view rest);
    void parseMaterial(std::string_view keyword, std::string_view rest);
    std::string_view parseMaterialMapOption(std::string_view text);
    Material& getCurrentMaterial();
    Group& newGroup();

    std::wstring folder_;
    std::vector<float> positions_, texcoords_, normals_;
    std::vector<Group> groups_;
    std::vector<Reference> references_;
    std::unordered_map<std::string, Material> materials_;
    int currentGroup_ = -1;
    std::vector<Reference> refs_;  // a face's references, reused from line to line
    Material* currentMaterial_ = nullptr;
};

}  // namespace Media
