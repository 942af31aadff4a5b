#pragma once
// The GPU objects one effect class draws with (its shaders, its constant
// buffer) exist once per class: the definition's prototype makes them when
// the class registers, so that a shader that fails to load is reported
// there, and every effect the definition makes shares them. An effect made
// without a definition makes its own on first use. Each device object takes
// the GPU lock itself when released, so the resource needs no destructor.
#include <memory>

#include "effect/BuiltinEffects.h"

namespace Effect {

template <class Resource, class Base = BuiltinEffect>
class SharedResourceEffect : public Base {
public:
    using Base::Base;
    using CommonResource = Resource;

    void createCommonResource() override { common_ = std::make_shared<Resource>(); }
    // The other effect is the prototype of the same class.
    void shareResource(EffectBase& other) override { common_ = static_cast<SharedResourceEffect&>(other).common_; }
    const std::shared_ptr<Resource>& getCommonResource() const { return common_; }

protected:
    // Under the GPU lock when it may have to make the resource.
    Resource& commonResource()
    {
        if (!common_) this->createCommonResource();
        return *common_;
    }

private:
    std::shared_ptr<Resource> common_;
};

}  // namespace Effect
