#include "objects/ObjectConstructors.h"

#include "objects/BufferSources.h"
#include "objects/Camera.h"
#include "objects/GroupControl.h"
#include "objects/InputMovieEffect.h"
#include "objects/ModelSource.h"
#include "objects/MovieSources.h"
#include "objects/Outputs.h"
#include "objects/PartFilter.h"
#include "objects/ParticleOutput.h"
#include "objects/SceneChange.h"
#include "objects/SceneSource.h"
#include "objects/Sources.h"
#include "objects/TextSource.h"
#include "objects/TimeControl.h"
#include "objects/WaveImageInput.h"

namespace Objects {

namespace {

template <class T>
std::shared_ptr<Effect::EffectBase> make()
{
    return std::make_shared<T>();
}

}  // namespace

Effect::BuiltinConstructorTable constructors()
{
    // In catalogue order.
    return {
        {Effect::ItemOnly::MovieLoad::typeName, make<Effect::MovieLoadEffect>},
        {Effect::ItemOnly::ImageLoad::typeName, make<Effect::ImageLoadEffect>},
        {Effect::ItemOnly::AudioLoad::typeName, make<Effect::AudioLoadEffect>},
        {Effect::ItemOnly::ModelLoad::typeName, make<Effect::ModelLoadEffect>},
        {Effect::ItemOnly::TextInput::typeName, make<Effect::TextInputEffect>},
        {Effect::ItemOnly::FigureLoad::typeName, make<Effect::FigureLoadEffect>},
        {Effect::ItemOnly::SceneLoad::typeName, make<Effect::SceneLoadEffect>},
        {Effect::ItemOnly::FrameLoad::typeName, make<Effect::FrameLoadEffect>},
        {Effect::ItemOnly::AudioBufferLoad::typeName, make<Effect::AudioBufferLoadEffect>},
        {Effect::ItemOnly::BeforeObjectLoad::typeName, make<Effect::BeforeObjectLoadEffect>},
        {Effect::ItemOnly::VideoOutput::typeName, make<Effect::VideoOutputEffect>},
        {Effect::ItemOnly::AudioOutput::typeName, make<Effect::AudioOutputEffect>},
        {Effect::ItemOnly::MovieOutput::typeName, make<Effect::MovieOutputEffect>},
        {Effect::ItemOnly::SimpleOutput::typeName, make<Effect::SimpleOutputEffect>},
        {Effect::ItemOnly::CameraControl::typeName, make<Effect::CameraControlEffect>},
        {Effect::ItemOnly::WaveImageInput::typeName, make<Effect::WaveImageInputEffect>},
        {Effect::ItemOnly::CameraLight::typeName, make<Effect::CameraLightEffect>},
        {Effect::ItemOnly::CameraLightAmbient::typeName, make<Effect::CameraLightAmbientEffect>},
        {Effect::ItemOnly::CameraLightBloom::typeName, make<Effect::CameraLightBloomEffect>},
        {Effect::ItemOnly::MaterialSetting::typeName, make<Effect::MaterialSettingEffect>},
        {Effect::ItemOnly::CameraOption::typeName, make<Effect::CameraOptionEffect>},
        {Effect::ItemOnly::GroupControl::typeName, make<Effect::GroupControlEffect>},
        {Effect::ItemOnly::GroupAudioControl::typeName, make<Effect::GroupAudioControlEffect>},
        {Effect::ItemOnly::TimeControl::typeName, make<Effect::TimeControlEffect>},
        {Effect::ItemOnly::SceneChange::typeName, make<Effect::SceneChangeEffect>},
        {Effect::ItemOnly::PartEffect::typeName, make<Effect::PartFilterEffect>},
        {Effect::ItemOnly::ParticleOutput::typeName, make<Effect::ParticleOutputEffect>},
    };
}

void setToolTipHook(std::function<void(const std::wstring& text)> hook)
{
    Effect::ImageLoadEffect::setToolTipHook(hook);
    Effect::ModelLoadEffect::setToolTipHook(hook);
    Effect::InputMovieEffect::setToolTipHook(std::move(hook));
}

}  // namespace Objects
