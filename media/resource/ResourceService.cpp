#include "media/resource/ResourceService.h"

#include <cstring>

#include "core/Failure.h"
#include "effect/EffectItemComboFile.h"
#include "effect/RegistryHooks.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "media/ResourceBuffer.h"
#include "media/resource/NoiseGenerator.h"
#include "media/resource/SvgDocument.h"
#include "platform/gpu/GpuLock.h"

namespace Resource {

namespace {

ResourceService* current = nullptr;

// Stores a generated noise picture as a 256 x 256 single-float CPU image and
// makes the GPU image from it.
std::shared_ptr<Media::ResourceBuffer> storeNoise(const std::vector<float>& values)
{
    Media::ImageBuffer image(Media::PixelFormat::R32_FLOAT);
    image.width = Noise::size;
    image.height = Noise::size;
    image.pitch = Noise::size * sizeof(float);
    image.data.allocMemory(image.pitch * image.height);
    std::memcpy(image.data.data(), values.data(), values.size() * sizeof(float));
    Platform::Gpu::GpuLock lock;
    auto texture = Media::ResourceBuffer::create(image.width, image.height, image.format);
    const Platform::Gpu::SubresourceData initial{image.data.data(), image.pitch, image.pitch * image.height};
    texture->createTexture2D(&initial);
    return std::shared_ptr<Media::ResourceBuffer>(std::move(texture));
}

}  // namespace

const std::shared_ptr<Media::ResourceBuffer>& NoiseTexture::get()
{
    if (!texture_) generator_(texture_);
    return texture_;
}

ShaderResource::ShaderResource() : shaderList(current ? &current->shaders : nullptr) {}

ShaderStateResource::ShaderStateResource()
    : samplerStates(current ? &current->samplerStates : nullptr),
      blendStates(current ? &current->blendStates : nullptr),
      rasterizerStates(current ? &current->rasterizerStates : nullptr)
{
}

FigureResource::FigureResource() : figureList(current ? &current->figureList : nullptr) {}

TransitionResource::TransitionResource() : transitionList(current ? &current->transitionList : nullptr) {}

FontResource::FontResource() : textFormats(current ? &current->textFormats : nullptr) {}

StrokeStyleResource::StrokeStyleResource() : strokeStyles(current ? &current->strokeStyles : nullptr) {}

ResourceService::Registration::Registration(ResourceService* service)
{
    if (current)
        throw System::makeMessageException("Resource::ResourceService::ResourceService",
                                           "singleton instance already created.");
    current = service;
}

ResourceService::Registration::~Registration()
{
    current = nullptr;
}

ResourceService::ResourceService(const System::IniFile& styleConfig)
    : registration(this),
      textFormats(styleConfig),
      gdiFonts(styleConfig),
      noise0([](std::shared_ptr<Media::ResourceBuffer>& slot) { slot = storeNoise(Noise::permutation()); }),
      noise1([](std::shared_ptr<Media::ResourceBuffer>& slot) { slot = storeNoise(Noise::smooth()); })
{
    figureList.load(pathData);
    transitionList.load(pathData);
    Effect::EffectItemFigureSelect::setFigureList(figureList.names);
    Effect::EffectItemSelect::setTransitionList(transitionList.names);
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.figureAccepts = [](const std::wstring& extension) {
        return Media::SvgDocument::canLoadFile(L"." + extension);
    };
    probes.figureOpens = [](const std::wstring& path) { return Media::SvgDocument::isValidFile(path); };
    Effect::RegistryHooks::setInputProbes(std::move(probes));
}

ResourceService::~ResourceService()
{
    Effect::InputProbes probes = Effect::RegistryHooks::inputProbes();
    probes.figureAccepts = nullptr;
    probes.figureOpens = nullptr;
    Effect::RegistryHooks::setInputProbes(std::move(probes));
    Effect::EffectItemSelect::setTransitionList(nullptr);
    Effect::EffectItemFigureSelect::setFigureList(nullptr);
}

ResourceService& ResourceService::Get()
{
    if (!current)
        throw System::makeMessageException("Resource::ResourceService::Get", "singleton instance not created.");
    return *current;
}

ResourceService* ResourceService::instance()
{
    return current;
}

}  // namespace Resource
