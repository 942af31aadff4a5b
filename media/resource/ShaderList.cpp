#include "media/resource/ShaderList.h"

#include "core/Failure.h"
#include "media/ConstantBuffer.h"
#include "media/resource/VertexList.h"
#include "platform/gpu/GpuLock.h"
#include "shaders/CameraShaders.h"

namespace Resource {

ShaderList::ShaderList()
{
    Platform::Gpu::GpuLock lock;
    Media::ConstantBufferCommon::create(constantBuffer, nullptr, sizeof(constantValues));
    // The 3D set pair by pair (vertex shader, then pixel shader), then the
    // full-frame shaders.
    Media::ConstantBufferCommon::create(constants3D, nullptr, sizeof(Object3DConstants));
    Media::ConstantBufferCommon::create(lightProjection3D, nullptr, 64);
    const auto loadVertex = [this](int i) {
        vertexShaders3D[i].loadFromMemory(Shaders::vertex3D(i).data, Shaders::vertex3D(i).size);
    };
    const auto loadPixel = [this](int i) {
        pixelShaders3D[i].loadFromMemory(Shaders::pixel3D(i).data, Shaders::pixel3D(i).size);
    };
    for (const auto& [v, p] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 7}}) {
        loadVertex(v);
        loadPixel(p);
    }
    loadPixel(8);
    loadVertex(7);
    loadPixel(9);
    loadVertex(8);
    loadPixel(3);
    loadVertex(6);
    loadPixel(4);
    resolveClearing.loadFromMemory(Shaders::Embedded::CameraResolveClearing.data,
                                   Shaders::Embedded::CameraResolveClearing.size);
    resolveClearingNormals.loadFromMemory(Shaders::Embedded::CameraResolveClearingNormals.data,
                                          Shaders::Embedded::CameraResolveClearingNormals.size);
    for (int i = 0; i < pixelShaderCount; ++i) {
        const auto& code = Shaders::fullFramePixel(i);
        pixelShaders[i].loadFromMemory(code.data, code.size);
    }
    yuy2ToRgb.loadFromMemory(Shaders::yuy2ToRgb().data, Shaders::yuy2ToRgb().size);
    rgbToYuy2.loadFromMemory(Shaders::rgbToYuy2().data, Shaders::rgbToYuy2().size);
    centeredQuad = std::make_unique<Media::VertexListQuadPosUvCommon>();
    for (int i = 0; i < computeShaderCount; ++i) {
        const auto& code = Shaders::compute(i);
        computeShaders[i].loadFromMemory(code.data, code.size);
    }
    using namespace Platform::Gpu;
    const InputElementDesc layout[] = {{"POSITION", 0, Format::R32G32B32_FLOAT, 0, 0},
                                       {"TEXCOORD", 0, Format::R32G32_FLOAT, 0, 12}};
    objectVertex.loadFromMemory(Shaders::objectVertex().data, Shaders::objectVertex().size, layout, 2);
    objectPixel.loadFromMemory(Shaders::objectPixel().data, Shaders::objectPixel().size);
    // A strip: top left, top right, bottom left, bottom right.
    const float quad[] = {-0.5f, -0.5f, 0, 0, 0, 0.5f, -0.5f, 0, 1, 0, -0.5f, 0.5f, 0, 0, 1, 0.5f, 0.5f, 0, 1, 1};
    const BufferDesc desc{sizeof(quad), Usage::immutable, Bind::vertexBuffer};
    const SubresourceData initial{quad, 0, 0};
    const HRESULT hr = Media::Direct3DService::Get().device->createBuffer(desc, &initial, objectQuad);
    if (failed(hr)) throw System::makeHResultException("Direct3D.device->CreateBuffer", "Resource::ShaderList", hr);
    Media::ConstantBufferCommon::create(objectConstants, nullptr, sizeof(ObjectConstants));
    objectPixelFor(Shaders::ObjectSampling::fetch, 0);
    objectPixelFor(Shaders::ObjectSampling::filtered, 0);
}

namespace {

// The variant in its slot, loaded from its code on the first call.
template <class Code>
Media::PixelShader& loaded(std::unique_ptr<Media::PixelShader>& slot, Code code)
{
    if (!slot) {
        auto shader = std::make_unique<Media::PixelShader>();
        const Shaders::Blob& blob = code();
        shader->loadFromMemory(blob.data, blob.size);
        slot = std::move(shader);
    }
    return *slot;
}

}  // namespace

Media::PixelShader& ShaderList::blendComposeFor(bool offset, int blend)
{
    const int b = Shaders::objectBlendIndex(blend);
    if (b < 0) return pixelShaders[offset ? blendComposeOffset : blendCompose];
    return loaded(blendComposeVariants_[offset ? 1 : 0][b],
                  [&] { return Shaders::blendComposeVariant(offset, blend); });
}

int ShaderList::objectBlendState(int blend)
{
    switch (blend) {
        case 1:
            return 12;
        case 2:
            return 22;
        case 3:
            return 24;
        case 4:
            return 23;
        default:
            return blend >= 20 && blend <= 23 ? 4 : 0;
    }
}

Media::PixelShader& ShaderList::objectPixelFor(Shaders::ObjectSampling sampling, int blend)
{
    const int s = static_cast<int>(Shaders::objectProgramSampling(sampling)), b = Shaders::objectBlendIndex(blend);
    if (s < 0 || s >= Shaders::objectSamplingCount || b < 0) return objectPixel;
    return loaded(objectPixelVariants_[s][b], [&] { return Shaders::objectPixelVariant(sampling, blend); });
}

Media::PixelShader& ShaderList::lightingFor(int lightCount)
{
    if (lightCount < 0 || lightCount >= Shaders::lightingVariantCount) return pixelShaders3D[3];
    return loaded(lightingVariants_[lightCount], [&] { return Shaders::lightingVariant(lightCount); });
}

ShaderList::~ShaderList()
{
    Platform::Gpu::GpuLock lock;
    constantBuffer.reset();
    constants3D.reset();
    lightProjection3D.reset();
    objectQuad.reset();
    objectConstants.reset();
    for (auto& row : objectPixelVariants_)
        for (auto& variant : row) variant.reset();
    for (auto& row : blendComposeVariants_)
        for (auto& variant : row) variant.reset();
    for (auto& variant : lightingVariants_) variant.reset();
}

void ShaderList::updateConstantBuffer()
{
    Platform::Gpu::GpuLock lock;
    Media::Direct3DService::Get().context->updateSubresource(constantBuffer, constantValues);
}

}  // namespace Resource
