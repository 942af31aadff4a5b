#include "objects/ObjectConstructors.h"

#include "objects/Outputs.h"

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
        {Effect::VideoOutput::typeName, make<Effect::VideoOutputEffect>},
        {Effect::AudioOutput::typeName, make<Effect::AudioOutputEffect>},
        {Effect::MovieOutput::typeName, make<Effect::MovieOutputEffect>},
        {Effect::SimpleOutput::typeName, make<Effect::SimpleOutputEffect>},
    };
}

}  // namespace Objects
