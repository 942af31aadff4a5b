#pragma once
// The three fixed lists of device states, by index; each state is created on
// first use from its description in StateTables.h.
#include <memory>

#include "media/resource/ComResource.h"
#include "media/resource/StateTables.h"
#include "platform/gpu/Device.h"

namespace Shader {

class SamplerStateList {
public:
    SamplerStateList();
    Media::ComResource<Platform::Gpu::SamplerState>& operator[](int index) { return states_[index]; }
    const std::shared_ptr<Platform::Gpu::SamplerState>& get(int index) { return states_[index].createResource(); }
    static constexpr int count = samplerStateCount;

    static Platform::Gpu::SamplerDesc description(int index);

private:
    Media::ComResource<Platform::Gpu::SamplerState> states_[count];
};

class BlendStateList {
public:
    BlendStateList();
    Media::ComResource<Platform::Gpu::BlendState>& operator[](int index) { return states_[index]; }
    const std::shared_ptr<Platform::Gpu::BlendState>& get(int index) { return states_[index].createResource(); }
    static constexpr int count = blendStateCount;

    static Platform::Gpu::BlendDesc description(int index);

private:
    Media::ComResource<Platform::Gpu::BlendState> states_[count];
};

class RasterizerStateList {
public:
    RasterizerStateList();
    Media::ComResource<Platform::Gpu::RasterizerState>& operator[](int index) { return states_[index]; }
    const std::shared_ptr<Platform::Gpu::RasterizerState>& get(int index) { return states_[index].createResource(); }
    static constexpr int count = rasterizerStateCount;

    static Platform::Gpu::RasterizerDesc description(int index);

private:
    Media::ComResource<Platform::Gpu::RasterizerState> states_[count];
};

}  // namespace Shader
