#include "script/ScriptEffects.h"

#include <exception>
#include <stdexcept>

#include "media/ResourceBuffer.h"

namespace Effect {

namespace {

template <class T>
std::shared_ptr<T> made(const ScriptClass& c, const std::wstring& name)
{
    auto effect = std::make_shared<T>(name);
    effect->setClassName(c.className);
    return effect;
}

// A filter's run: the image changed in place, or passed on as it came.
void runFilter(ScriptEffect& effect, Render::ObjectContext& ctx, std::unique_ptr<Media::ResourceBuffer>& image)
{
    const auto& common = effect.getCommonResource();
    try {
        if (!common || !common->engine) throw std::runtime_error("script engine not available.");
        common->engine->runFilter(effect, ctx, image);
    } catch (const std::exception& e) {
        effect.logScriptFailure(e.what());
    }
}

}  // namespace

ScriptInput::ScriptInput(const std::wstring& name)
    : ScriptEffect(name, scriptInputClass.kind, scriptInputClass.media, scriptInputClass.category)
{
}

std::unique_ptr<Media::ResourceBuffer> ScriptInput::inputVideo(Render::ObjectContext& ctx)
{
    if (!common_ || !common_->engine) {
        logScriptFailure("script engine not available.");
        return nullptr;
    }
    return common_->engine->runInput(*this, ctx);
}

std::shared_ptr<EffectBase> ScriptInput::create()
{
    return made<ScriptInput>(scriptInputClass, name);
}

ScriptFilter::ScriptFilter(const std::wstring& name)
    : ScriptEffect(name, scriptFilterClass.kind, scriptFilterClass.media, scriptFilterClass.category)
{
}

std::unique_ptr<Media::ResourceBuffer> ScriptFilter::filterVideo(Render::ObjectContext& ctx,
                                                                 std::unique_ptr<Media::ResourceBuffer> input)
{
    runFilter(*this, ctx, input);
    return input;
}

std::shared_ptr<EffectBase> ScriptFilter::create()
{
    return made<ScriptFilter>(scriptFilterClass, name);
}

CameraScript::CameraScript(const std::wstring& name)
    : ScriptEffect(name, cameraScriptClass.kind, cameraScriptClass.media, cameraScriptClass.category)
{
    target = cameraScriptClass.target;
}

std::unique_ptr<Media::ResourceBuffer> CameraScript::filterVideo(Render::ObjectContext& ctx,
                                                                 std::unique_ptr<Media::ResourceBuffer> input)
{
    runFilter(*this, ctx, input);
    return input;
}

std::shared_ptr<EffectBase> CameraScript::create()
{
    return made<CameraScript>(cameraScriptClass, name);
}

SceneChangeScript::SceneChangeScript(const std::wstring& name)
    : ScriptEffect(name, sceneChangeScriptClass.kind, sceneChangeScriptClass.media, sceneChangeScriptClass.category)
{
    target = sceneChangeScriptClass.target;
}

void SceneChangeScript::controlVideo(Render::ObjectContext& ctx)
{
    try {
        if (!common_ || !common_->engine) throw std::runtime_error("script engine not available.");
        common_->engine->runControl(*this, ctx);
    } catch (const std::exception& e) {
        logScriptFailure(e.what());
    }
}

std::shared_ptr<EffectBase> SceneChangeScript::create()
{
    return made<SceneChangeScript>(sceneChangeScriptClass, name);
}

}  // namespace Effect

namespace Script {

Effect::ScriptEffect::ConstructorTable scriptEffectConstructors()
{
    using namespace Effect;
    return {
        {scriptInputClass.className, [](const std::wstring& n) { return made<ScriptInput>(scriptInputClass, n); }},
        {scriptFilterClass.className, [](const std::wstring& n) { return made<ScriptFilter>(scriptFilterClass, n); }},
        {cameraScriptClass.className, [](const std::wstring& n) { return made<CameraScript>(cameraScriptClass, n); }},
        {sceneChangeScriptClass.className,
         [](const std::wstring& n) { return made<SceneChangeScript>(sceneChangeScriptClass, n); }},
    };
}

}  // namespace Script
