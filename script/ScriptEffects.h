#pragma once
// The script effect classes with their render work: custom objects,
// animation effects, camera scripts and scripted scene changes. Each render
// call is one script run on the engine its script chose; until the script
// engines exist (or when a run fails) the call logs the failure and passes
// its input on, and a source gives no image.
#include <memory>
#include <string>

#include "effect/ScriptEffect.h"

namespace Effect {

class ScriptInput : public ScriptEffect {
public:
    explicit ScriptInput(const std::wstring& name);
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;
};

class ScriptFilter : public ScriptEffect {
public:
    explicit ScriptFilter(const std::wstring& name);
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    std::shared_ptr<EffectBase> create() override;
};

class CameraScript : public ScriptEffect {
public:
    explicit CameraScript(const std::wstring& name);
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    std::shared_ptr<EffectBase> create() override;
};

class SceneChangeScript : public ScriptEffect {
public:
    explicit SceneChangeScript(const std::wstring& name);
    void controlVideo(Render::ObjectContext& ctx) override;
    std::shared_ptr<EffectBase> create() override;
};

}  // namespace Effect

namespace Script {

// The constructor table by class name that the application installs.
Effect::ScriptEffect::ConstructorTable scriptEffectConstructors();

}  // namespace Script
