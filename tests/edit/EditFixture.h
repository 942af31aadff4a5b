#pragma once
// The effect registry over empty folders, with new scenes taking the test's
// settings, so edit tests can make objects of the built-in effects.
#include <memory>

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "tests/effect/RegistryFixture.h"

namespace EditTest {

class EditFixture : public RegistryTest::RegistryFixture {
protected:
    EditFixture()
    {
        Edit::Scene::useSettings(settings.get());
        effects = std::make_unique<Effect::EffectService>();
    }
    ~EditFixture() override
    {
        Edit::Scene::useSettings(nullptr);
        effects.reset();
    }

    // An object of the named source (with its default output) on a layer.
    std::shared_ptr<Edit::Object> make(Edit::LayerObjectManager& layers, int32_t layer, int32_t start, int32_t end,
                                       const wchar_t* effect = L"図形")
    {
        return layers.createObjectWithEffect(effect, layer, start, end);
    }

    std::unique_ptr<Effect::EffectService> effects;
};

// The names of an object's stack, in order.
inline std::vector<std::wstring> stackNames(const Edit::Object& object)
{
    std::vector<std::wstring> names;
    for (const auto& e : object.effects) names.push_back(e->name);
    return names;
}

}  // namespace EditTest
