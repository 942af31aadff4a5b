#pragma once
// The text source "テキスト": a text laid out and drawn in a font, size,
// decoration and alignment, revealed character by character at a speed, with
// script blocks ("<?...?>") replaced by what they print before the layout;
// or one object per character, each through the object's filters and output
// on its own, optionally laid along the object's motion path.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "effect/BuiltinEffects.h"
#include "effect/ScriptEffect.h"

namespace Media {
class ResourceBuffer;
class TextDraw;
}  // namespace Media

namespace Effect {

class EffectItemCheck;
class EffectItemColor;
class EffectItemFontSelect;
class EffectItemNumber;
class EffectItemSelect;
class EffectItemText;

class TextInputEffect final : public ScriptEffect {
public:
    static constexpr const char* typeName = ItemOnly::TextInput::typeName;

    TextInputEffect();
    std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::ObjectContext& ctx) override;
    std::wstring getDisplayName() override;
    bool command(NotifyParam& param) override;
    bool isDropFileSupported(const std::wstring& path) override;
    void updateItemState() override;
    std::shared_ptr<EffectBase> create() override;
    // Takes the prototype's common record (name and engine); the items stay
    // this instance's own.
    void shareResource(EffectBase& other) override;

    // The item of that name, or null.
    EffectItem* findItem(std::wstring_view name) const;
    // The text with every script block replaced by what it prints; a block
    // that fails is logged and expands to nothing.
    std::wstring expandScript(Render::ObjectContext& ctx, const std::wstring& text);
    // The family of the font item's value; a value the font list lacks
    // draws in the default family (logged once, empty here) and is kept as
    // it is. A view of the font list's own label.
    std::wstring_view fontFamily();

    // The drawer of a text as the items give it: at the context's time, or
    // with the items' first values and no time passed without one.
    struct Drawing {
        std::u16string text;
        std::unique_ptr<Media::TextDraw> draw;
        ~Drawing();
    };
    std::unique_ptr<Drawing> makeDrawing(const std::wstring& text, const Render::ObjectContext* ctx);

private:
    // Everything a drawing's picture depends on (the elapsed time only where
    // characters appear over time).
    struct PictureKey {
        std::u16string text;
        std::wstring font;
        float size = 0, edgeRatio = 0, shadowAmount = 0, lineAlign = 0, spacing = 0, lineSpacing = 0;
        bool roundJoins = false, bold = false, italic = false, vertical = false;
        double elapsed = 0, speed = 0;
        float colour[4] = {}, shadow[4] = {};
        bool operator==(const PictureKey&) const = default;
    };
    // makeDrawing into a drawing kept from an earlier text; key, when given,
    // receives what its picture depends on.
    void fillDrawing(Drawing& drawing, const std::wstring& text, const Render::ObjectContext* ctx,
                     PictureKey* key = nullptr);
    void drawCharacters(Render::ObjectContext& ctx, Drawing& drawing);
    bool fitLength(NotifyParam& param);

    std::vector<std::unique_ptr<EffectItem>> ownedItems_;
    EffectItemNumber *size_, *spacing_, *lineSpacing_, *speed_;
    EffectItemFontSelect* font_;
    EffectItemColor *colour_, *shadowColour_;
    EffectItemSelect *decoration_, *alignment_;
    EffectItemCheck *bold_, *italic_, *perCharacter_, *onPath_, *fitLength_;
    EffectItemText* text_;
    std::wstring displayName_;
    std::atomic<int32_t> warnedFont_;
    // The last whole-text picture, handed out again (on its texture) while
    // its key holds, so that a text that only moves or fades is drawn once.
    std::mutex pictureLock_;
    PictureKey pictureKey_;
    std::shared_ptr<Media::ResourceBuffer> picture_;
};

}  // namespace Effect
