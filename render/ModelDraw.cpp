// The model buffer's drawing: media/ holds the meshes, the renderer the
// context and the caches they are drawn through.
#include <memory>

#include "media/ModelLoader.h"
#include "media/ResourceBuffer.h"
#include "media/resource/ResourceService.h"
#include "media/resource/StateLists.h"
#include "media/resource/VertexList.h"
#include "render/CacheService.h"
#include "render/ObjectContext.h"

namespace Media {

namespace {

// A second handle on a cached texture for one output call: it must not give
// the texture to the pool when it goes, since the cache keeps it.
struct Borrowed {
    std::unique_ptr<ResourceBuffer> image;
    explicit Borrowed(const ResourceBuffer& shared)
        : image(std::make_unique<ResourceBuffer>(shared.width, shared.height))
    {
        image->format = shared.format;
        image->texture = shared.texture;
        image->shaderResourceView = shared.shaderResourceView;
    }
    ~Borrowed()
    {
        if (!image) return;
        image->shaderResourceView.reset();
        image->texture.reset();
    }
};

}  // namespace

void ModelBuffer::emitVertexLists(Render::ObjectContext context) const
{
    Cache::CacheService* caches = Cache::CacheService::find();
    Resource::ResourceService* resources = Resource::ResourceService::instance();
    const float zoom[3] = {context.view.sx, context.view.sy, context.view.sz};
    const float alpha = context.view.alpha;
    for (const ModelMesh& mesh : meshes) {
        std::shared_ptr<ResourceBuffer> texture;
        if (!mesh.texture.empty() && caches) texture = caches->vram.getSharedImageResource(mesh.texture);
        const size_t count = mesh.vertices.size() / 8;
        const float* v = mesh.vertices.data();
        if (texture) {
            auto list = std::make_shared<VertexListTrianglePosUvNorm>();
            list->vertices.reserve(count);
            for (size_t i = 0; i < count; ++i, v += 8)
                list->vertices.push_back({v[0], v[1], v[2], v[5], v[6], v[7], v[3], v[4], 1.0f, 0.0f});
            context.customGeometry = list;
        } else {
            auto list = std::make_shared<VertexListTrianglePosColorNorm>();
            list->vertices.reserve(count);
            for (size_t i = 0; i < count; ++i, v += 8)
                list->vertices.push_back(
                    {v[0], v[1], v[2], v[5], v[6], v[7], mesh.color[0], mesh.color[1], mesh.color[2], mesh.alpha});
            context.customGeometry = list;
        }
        if (context.customGeometry->isEmpty()) continue;
        if (resources) context.view.samplerOverride = resources->samplerStates.get(mesh.sampler);
        context.view.sx = zoom[0] * mesh.scale[0] / 100.0f;
        context.view.sy = zoom[1] * mesh.scale[1] / 100.0f;
        context.view.sz = zoom[2] * mesh.scale[2] / 100.0f;
        context.view.alpha = alpha * mesh.alpha;
        if (texture) {
            Borrowed image(*texture);
            context.outputVideo(image.image);
        } else {
            std::unique_ptr<ResourceBuffer> none;
            context.outputVideo(none);
        }
    }
    context.customGeometry.reset();
    context.view.samplerOverride.reset();
    context.view.sx = zoom[0];
    context.view.sy = zoom[1];
    context.view.sz = zoom[2];
    context.view.alpha = alpha;
}

}  // namespace Media
