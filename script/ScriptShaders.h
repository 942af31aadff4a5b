#pragma once
// The shaders embedded in a script's text as "--[[pixelshader" and
// "--[[computeshader" blocks, compiled on the first lookup after the text
// was set or replaced and kept in the script's common record.
#include <string_view>

namespace Effect {
class ScriptEffect;
}
namespace Media {
class PixelShader;
class ComputeShader;
}  // namespace Media

namespace Script {

// Null when the script has no block of that name and kind (or the block did
// not compile). Safe from several render threads at once.
Media::PixelShader* findPixelShader(const Effect::ScriptEffect& effect, std::string_view name);
Media::ComputeShader* findComputeShader(const Effect::ScriptEffect& effect, std::string_view name);

}  // namespace Script
