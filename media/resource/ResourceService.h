#pragma once
// The drawing resources the whole program shares, built in a fixed order and
// destroyed in reverse: stroke styles, interface text formats, figure shapes,
// the device state lists, the built-in shaders, the interface fonts, the
// figure and transition lists and the two noise textures.
#include <functional>
#include <memory>

#include "core/IniFile.h"
#include "media/resource/ConvertPool.h"
#include "media/resource/FigureList.h"
#include "media/resource/GdiFontList.h"
#include "media/resource/ResourceMixins.h"
#include "media/resource/ShaderList.h"
#include "media/resource/StateLists.h"
#include "media/resource/StrokeStyleList.h"
#include "media/resource/TextFormatList.h"
#include "media/resource/TransitionList.h"

namespace Media {
class ResourceBuffer;
}

namespace Resource {

// A shared GPU image made on first use by its generator.
class NoiseTexture {
public:
    using Generator = std::function<void(std::shared_ptr<Media::ResourceBuffer>&)>;
    explicit NoiseTexture(Generator generator) : generator_(std::move(generator)) {}
    // Calls the generator when the image does not exist yet; an empty
    // generator throws std::bad_function_call.
    const std::shared_ptr<Media::ResourceBuffer>& get();

private:
    std::shared_ptr<Media::ResourceBuffer> texture_;
    Generator generator_;
};

class ResourceService {
public:
    // styleConfig: the style file the interface fonts are read from.
    explicit ResourceService(const System::IniFile& styleConfig);
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;

    // Throws "singleton instance not created." when there is none.
    static ResourceService& Get();
    static ResourceService* instance();

private:
    // Publishes the service first and withdraws it last.
    struct Registration {
        explicit Registration(ResourceService* service);
        ~Registration();
    } registration;

public:
    // Members in the order of construction.
    StrokeStyleList strokeStyles;
    TextFormatList textFormats;
    PathDataList pathData;
    Shader::SamplerStateList samplerStates;
    Shader::BlendStateList blendStates;
    Shader::RasterizerStateList rasterizerStates;
    ShaderList shaders;
    GdiFontList gdiFonts;
    FigureList figureList;
    TransitionList transitionList;
    NoiseTexture noise0;
    NoiseTexture noise1;
    ConvertPool convertPool;
};

}  // namespace Resource
