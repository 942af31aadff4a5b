#pragma once
// "音声波形表示": the sound of an audio file, or of the scene being rendered,
// as a waveform line or spectrum bars for the samples of each frame.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "media/AudioBuffer.h"
#include "media/Shader.h"
#include "objects/InputMovieEffect.h"
#include "render/SharedResourceEffect.h"

namespace Effect {

class EffectItemButton;
class EffectItemCheck;
class EffectItemColor;

struct WaveImageInputResource {
    struct Constants {
        float color[4];
        int32_t size[2];
        int32_t res[2];
        float pad[2];
        float vol;
        float unused;
    };
    static_assert(sizeof(Constants) == 48);

    WaveImageInputResource();
    Media::PixelShader waveform, spectrum, mirror;
    std::shared_ptr<Platform::Gpu::Buffer> constant0;
    Constants constants{};
};

class WaveImageInputEffect final : public SharedResourceEffect<WaveImageInputResource, ItemOnly::WaveImageInput>,
                                   public InputMovieEffect {
public:
    using Constants = WaveImageInputResource::Constants;

    struct Preset {
        const wchar_t* label;
        int32_t columns, rows, columnGap, rowGap;
        bool spectrum, mirror;
    };
    static const std::array<Preset, 5>& presets();
    // Shows the preset labels and gives the chosen index, or -1; until the
    // window framework installs its popup menu nothing is chosen.
    using MenuHook = std::function<int32_t(const std::vector<std::wstring>& labels)>;
    static void setPresetMenuHook(MenuHook hook);

    static constexpr int32_t maxValues = 8000;

    WaveImageInputEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::shared_ptr<EffectBase> create() override;

    // One undoable change of the six values, while the effect belongs to the
    // current scene's focused object.
    bool choosePreset(int32_t index);
    // The picture of a block at the context's values (the GPU lock held).
    std::unique_ptr<Media::ResourceBuffer> drawBlock(Render::ObjectContext& ctx, const Media::AudioBlockBuffer& block);

private:
    std::unique_ptr<Media::AudioBlockBuffer> readBlock(Render::ObjectContext& ctx);

    EffectItemNumber *width_, *height_, *volume_;
    EffectItemColor* colour_;
    EffectItemButton* preset_;
    EffectItemCheck *spectrum_, *mirror_;
    EffectItemInteger *columns_, *rows_, *columnGap_, *rowGap_;
};

}  // namespace Effect
