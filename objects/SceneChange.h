#pragma once
// "シーンチェンジ": turns the cut at its object's start into a transition
// from the picture of the layers above at the frame before the object (the
// before picture) to the frame composed so far (the after picture), by one
// of thirteen built-in transitions or a wipe of the shared transition list.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "media/Shader.h"
#include "render/OutputShaderEffect.h"
#include "render/SharedResourceEffect.h"

namespace Media {
class RenderBuffer;
class ResourceBuffer;
}  // namespace Media

namespace Effect {

class EffectItemCheck;
class EffectItemNumber;
class EffectItemSelect;

struct SceneChangeResource {
    SceneChangeResource();
    Media::PixelShader slice, offset, randomLine;
    std::shared_ptr<Platform::Gpu::Buffer> constants;
};

class SceneChangeEffect final : public SharedResourceEffect<SceneChangeResource, ItemOnly::SceneChange>,
                                public OutputShaderEffect {
public:
    // What a transition draws with. The frame holds the after picture when
    // the transition starts and the result when it ends.
    struct SceneChangeParams {
        SceneChangeEffect* effect = nullptr;
        CommonResource* resource = nullptr;
        // A copy of the before picture, the transition's to change or take.
        std::unique_ptr<Media::ResourceBuffer> before;
        Media::RenderBuffer* frame = nullptr;
        float t = 0;
        int32_t angle = 0, divide = 0, blur = 0;
        bool vertical = false, invert = false, keepAspect = false;
    };
    struct SceneChangeDefine;
    using Function = std::function<void(SceneChangeParams&, const SceneChangeDefine&)>;
    struct SceneChangeDefine {
        const wchar_t* name;
        Function function;
        // Items shown: bit 0 "反転", 1 "角度", 2 "分割数", 3 "ぼかし", 4 "縦横比固定", 5 "縦方向".
        uint32_t mask;
    };
    // Values 0 to 12; the wipes follow from 13.
    static const std::vector<SceneChangeDefine>& defines();
    static constexpr int32_t wipeBase = 13;
    static constexpr uint32_t wipeMask = 0x11;

    SceneChangeEffect();
    // Renders the before picture on the walk's thread.
    void preLoadVideo(Render::ObjectContext& ctx) override;
    void controlVideo(Render::ObjectContext& ctx) override;
    bool command(NotifyParam& param) override;
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;

    // Transition-list wipe i; a lost entry warns and draws nothing.
    void wipe(SceneChangeParams& params, int32_t index);

    // The progress at a frame of the object: 1 / length at its first frame, 1 at its last.
    static float progress(int32_t frame, int32_t start, int32_t end);

private:
    EffectItemSelect* type_;
    EffectItemNumber *angle_, *divide_, *blur_;
    EffectItemCheck *vertical_, *invert_, *keepAspect_;
};

}  // namespace Effect
