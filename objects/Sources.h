#pragma once
// The still sources: "画像ファイル" (a still image, or one image of a
// numbered sequence chosen by the frame or by a number) and "図形" (a figure
// of the figure list, or a dropped SVG file, in a size and colour).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "effect/BuiltinEffects.h"
#include "media/resource/ResourceMixins.h"

namespace Effect {

class EffectItemCheck;
class EffectItemColor;
class EffectItemComboFile;
class EffectItemFile;
class EffectItemNumber;

class ImageLoadEffect final : public ItemOnly::ImageLoad {
public:
    ImageLoadEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    void preLoadVideo(Render::ObjectContext& ctx) override;
    // The cached texture of the file, when it is there already.
    bool peekOpaqueVideo(Render::ObjectContext& ctx, uint32_t& width, uint32_t& height) override;
    std::wstring getDisplayName() override;
    void writeDisplayName(std::wstring& out) override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    // "表示番号" is offered only for a numbered sequence.
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;

    // The file shown for the context: the path itself, or the numbered file.
    // Valid until the thread's next call.
    const std::wstring& fileFor(const Render::ObjectContextBase& ctx);
    // The media information (command 100): the path, the image's size and
    // its reader; the path alone when it does not open.
    std::wstring getMediaInfoText();
    using ToolTipHook = std::function<void(const std::wstring& text)>;
    // The window framework shows the tooltip under the mouse; without it nothing is shown.
    static void setToolTipHook(ToolTipHook hook);

private:
    // Lists the folder once after a change; workers may arrive together.
    void scanSequence();

    EffectItemFile* file_;
    EffectItemNumber* number_;
    EffectItemCheck* numbered_;
    std::mutex scanMutex_;
    std::atomic<bool> scanned_{false};
    std::wstring prefix_, suffix_;
    int32_t first_ = 0, last_ = 0;
    std::unordered_map<int32_t, std::wstring> digits_;
};

class FigureLoadEffect final : public ItemOnly::FigureLoad, public Resource::FigureResource {
public:
    FigureLoadEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::shared_ptr<EffectBase> create() override;

private:
    // Everything a figure of the list looks like.
    struct PictureKey {
        const void* list = nullptr;
        int32_t index = -1, sceneWidth = 0, sceneHeight = 0;
        uint32_t width = 0, height = 0;
        float colour[4] = {}, lineWidth = 0;
        bool round = false;
        bool operator==(const PictureKey&) const = default;
    };

    EffectItemComboFile* figure_;
    EffectItemNumber *size_, *aspect_, *lineWidth_;
    EffectItemColor* colour_;
    EffectItemCheck* round_;
    // The last figure's picture, handed out again on its texture while its
    // key holds (a write into it makes a private copy first). Under the GPU
    // lock and this mutex.
    std::mutex pictureLock_;
    PictureKey pictureKey_;
    std::shared_ptr<Media::ResourceBuffer> picture_;
};

}  // namespace Effect
