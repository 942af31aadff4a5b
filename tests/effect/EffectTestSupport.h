#pragma once
// The built-in movements published the way the effect service publishes
// them, and a small effect to hang items on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/MovementDirectory.h"
#include "effect/Movements.h"

namespace EffectTest {

class BuiltinMovements {
public:
    BuiltinMovements()
    {
        add(std::make_shared<Effect::NoMove>());
        add(std::make_shared<Effect::MovieRange>());
        add(std::make_shared<Effect::LinearMove>());
        add(std::make_shared<Effect::LinearSpeed>());
        add(std::make_shared<Effect::InterpolationMove>());
        add(std::make_shared<Effect::InterpolationSpeed>());
        add(std::make_shared<Effect::RandomMove>());
        add(std::make_shared<Effect::TeleportationMove>());
        add(std::make_shared<Effect::SpeedMove>());
        publish();
    }
    ~BuiltinMovements() { Effect::MovementDirectory::withdraw(); }

    void add(std::shared_ptr<Effect::MovementBase> movement)
    {
        byName[movement->name] = movement;
        list.push_back(std::move(movement));
    }
    void publish()
    {
        Effect::MovementDirectory::publish(&get(L"移動無し"), &get(L"直線移動(時間制御)"), &get(L"再生範囲"),
                                           [this](const std::wstring& name) -> Effect::MovementBase* {
                                               const auto it = byName.find(name);
                                               return it == byName.end() ? nullptr : it->second.get();
                                           });
    }
    Effect::MovementBase& get(const std::wstring& name) { return *byName.at(name); }

    std::vector<std::shared_ptr<Effect::MovementBase>> list;
    std::map<std::wstring, std::shared_ptr<Effect::MovementBase>> byName;
};

// An effect whose items the test declares after construction.
class TestEffect : public Effect::EffectBase {
public:
    explicit TestEffect(const wchar_t* name = L"テスト", uint8_t kind = kindFilter, uint8_t media = mediaVideo)
        : EffectBase(name, kind, media)
    {
    }
    std::shared_ptr<EffectBase> create() override { return std::make_shared<TestEffect>(name, kind, media); }
};

}  // namespace EffectTest

namespace EffectTest {
// Tests that build number items need the movements published.
struct EffectTestSupportGuard {
    BuiltinMovements movements;
};
}  // namespace EffectTest
