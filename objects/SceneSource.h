#pragma once
// "シーン": another scene of the project played as a movie with its sound,
// with the play position, speed and loop of the file sources.
#include <memory>
#include <string>

#include "effect/BuiltinEffects.h"
#include "objects/InputMovieEffect.h"

namespace Effect {

class SceneLoadEffect final : public ItemOnly::SceneLoad, public InputMovieEffect {
public:
    SceneLoadEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    void preLoadAudio(Render::AudioObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    int32_t hasAudio(int32_t selector) override;
    bool command(NotifyParam& param) override;
    std::shared_ptr<EffectBase> create() override;
    // The other scene's walk may run scripts.
    bool staysInItsObject() const override { return false; }

    // The scene's information text, empty when no scene is chosen or found.
    std::wstring getSceneInfoText() const;

private:
    EffectItemInteger* scene_;
};

}  // namespace Effect
