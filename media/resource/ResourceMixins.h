#pragma once
// Blocks of pointers into the shared drawing resources, filled from the
// resource service when the object that derives from them is built, so that
// drawing code never looks the service up. Null while no service exists.
namespace Shader {
class SamplerStateList;
class BlendStateList;
class RasterizerStateList;
}  // namespace Shader

namespace Resource {

class ShaderList;
class TextFormatList;
class StrokeStyleList;
class FigureList;
class TransitionList;

struct ShaderResource {
    ShaderResource();
    ShaderList* shaderList;
};

// Always mixed in directly after ShaderResource.
struct ShaderStateResource {
    ShaderStateResource();
    Shader::SamplerStateList* samplerStates;
    Shader::BlendStateList* blendStates;
    Shader::RasterizerStateList* rasterizerStates;
};

// The ten interface text formats.
struct FontResource {
    FontResource();
    TextFormatList* textFormats;
};

// The four shared stroke styles.
struct StrokeStyleResource {
    StrokeStyleResource();
    StrokeStyleList* strokeStyles;
};

// The figures by name.
struct FigureResource {
    FigureResource();
    FigureList* figureList;
};

// The wipes by name.
struct TransitionResource {
    TransitionResource();
    TransitionList* transitionList;
};

}  // namespace Resource
