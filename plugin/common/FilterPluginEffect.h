#pragma once
// A filter plug-in as an effect: its item records become ordinary effect
// items (edited, animated, saved and undone like any other), and before
// each processing call the current values are written back into the
// records. Pictures cross to the plug-in as straight RGBA rows, sound as
// float samples per channel.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/EffectBase.h"
#include "effect/EffectItemSelect.h"

namespace Plugin {

class FilterPlugin;

class FilterPluginEffect : public Effect::EffectBase {
public:
    static constexpr const char* typeName = "Plugin::FilterPluginEffect";

    // Builds the items from the records; throws "invalid item type" for a
    // record of another type.
    explicit FilterPluginEffect(FilterPlugin& plugin);
    ~FilterPluginEffect() override;

    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::unique_ptr<Media::ResourceBuffer> filterVideo(Render::ObjectContext& ctx,
                                                       std::unique_ptr<Media::ResourceBuffer> input) override;
    std::unique_ptr<Media::AudioBlockBuffer> inputAudio(Render::AudioObjectContext& ctx) override;
    std::unique_ptr<Media::AudioBlockBuffer> filterAudio(Render::AudioObjectContext& ctx,
                                                         std::unique_ptr<Media::AudioBlockBuffer> input) override;
    // A plug-in with video and sound offers to separate its sound.
    int32_t hasAudio(int32_t selector) override;
    // Code 2 sets a dropped file on the first file item, 100 shows its path.
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    std::shared_ptr<EffectBase> create() override;

    // Writes the current values into the plug-in's records; the caller
    // holds the plug-in's call lock.
    void updateTableItems(const Render::ObjectContextBase& ctx);

    // The tooltip at the mouse (the window framework installs it).
    using ToolTipHook = std::function<void(const std::wstring& text)>;
    static void setToolTipHook(ToolTipHook hook);

    FilterPlugin& plugin() const { return *plugin_; }

private:
    Effect::EffectItem* firstFileItem() const;

    FilterPlugin* plugin_;
    std::unordered_map<std::wstring, std::wstring> fileFilters_;
    std::unordered_map<std::wstring, std::shared_ptr<Effect::EffectItemSelect::SharedList>> choiceLists_;
    std::vector<std::unique_ptr<Effect::EffectItem>> ownedItems_;
    // The UTF-16 paths the file records point at during a call.
    std::vector<std::u16string> fileTexts_;
    // The values of a call, worked out before any is written.
    struct RecordValue {
        double number = 0;
        int32_t integer = 0;
        bool flag = false;
        const char16_t* text = nullptr;
    };
    std::vector<RecordValue> values_;
};

}  // namespace Plugin
