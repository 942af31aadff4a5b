#pragma once
// "モデルファイル": a Wavefront OBJ model, loaded through the model cache and
// drawn by the object's output in 3D, one material at a time.
#include <functional>
#include <memory>
#include <string>

#include "effect/BuiltinEffects.h"

namespace Effect {

class EffectItemCheck;
class EffectItemFile;

class ModelLoadEffect final : public ItemOnly::ModelLoad {
public:
    ModelLoadEffect();
    // Draws the model and hands out no picture.
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::shared_ptr<EffectBase> create() override;

    // Where the path is shown for command 100; the window framework installs it.
    static void setToolTipHook(std::function<void(const std::wstring& text)> hook);

    // The model cache's key name: the path, marked with "*" for the adjusted coordinates.
    std::wstring keyName() const;

private:
    EffectItemFile* file_;
    EffectItemCheck* adjust_;
};

}  // namespace Effect
