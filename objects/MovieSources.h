#pragma once
// The file sources that play along the timeline: "動画ファイル" (frames and
// sound of a movie) and "音声ファイル" (sound only), read through the media
// caches at the media time of the frame being rendered.
#include <memory>
#include <string>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "objects/InputMovieEffect.h"

namespace Edit {
class Object;
}

namespace Effect {

class EffectItemYUV;

class MovieLoadEffect final : public ItemOnly::MovieLoad, public InputMultiTrackMovieEffect {
public:
    MovieLoadEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    void preLoadAudio(Render::AudioObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    int32_t hasAudio(int32_t selector) override;
    Waveform getWaveform() override;
    double getWaveformPosition(Render::ObjectContextBase& ctx) override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;

    // The settings panel offers the YUV button for a YUY2 or YC48 movie that
    // is the focused object's picture.
    bool offersYuvButton(const Edit::Object* focused);
    // The YUV menu as entry lists: "YUV色空間" ("自動", then every colour
    // space) and "YUVレンジ" (Limited, Full), each with its radio check.
    struct MenuEntry {
        std::wstring text;
        int32_t value = 0;
        bool checked = false;
        bool greyed = false;
    };
    struct YuvMenu {
        std::vector<MenuEntry> colorSpaces;
        std::vector<MenuEntry> ranges;
    };
    YuvMenu getYuvMenu();
    // A chosen entry: only while the effect belongs to the current scene's
    // focused object; one undoable change.
    bool chooseYuvColorSpace(int32_t value);
    bool chooseYuvRange(int32_t value);

private:
    bool chooseYuv(bool colorSpace, int32_t value);

    EffectItemInteger* withAudio_;
    EffectItemYUV* yuv_;
};

class AudioLoadEffect final : public ItemOnly::AudioLoad, public InputMultiTrackMovieEffect {
public:
    AudioLoadEffect();
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    void preLoadAudio(Render::AudioObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    Waveform getWaveform() override;
    double getWaveformPosition(Render::ObjectContextBase& ctx) override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;
};

// The sound of a file source's block, or none outside its media.
std::unique_ptr<Media::AudioBlockBuffer> readSourceAudio(InputMovieEffect& source, Render::AudioObjectContext& ctx);
void preLoadSourceAudio(InputMovieEffect& source, Render::AudioObjectContext& ctx);

}  // namespace Effect
