#pragma once
// Laid-out texts kept between paints, one per key (an effect, a layer, a
// frame), so that a repaint lays out only what changed and allocates nothing
// once warm. Entries unused for a few rounds go.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "media/resource/RenderTarget.h"

namespace Resource {
class TextFormat;
}

namespace Component {

class TextLayoutCache {
public:
    TextLayoutCache();

    // The layout of the text for the key, laid out again when the text or
    // the format changed.
    const Platform::Text::TextLayout& get(uint64_t key, const std::wstring& text, Resource::TextFormat& format);
    // Ends a paint: entries the last rounds did not ask for are dropped.
    void endRound();
    size_t size() const { return entries_.size(); }

    // The layout at (x, y) clipped to the box, as RenderTarget::drawText draws a text.
    static void draw(Media::RenderTarget& target, const Platform::Text::TextLayout& layout,
                     const Platform::Draw::Brush& brush, float x, float y, float width, float height);

private:
    struct Entry {
        std::wstring text;
        const void* format = nullptr;
        std::shared_ptr<Platform::Text::TextLayout> layout;
        uint64_t used = 0;
    };
    std::unordered_map<uint64_t, Entry> entries_;
    uint64_t round_ = 1;
};

}  // namespace Component
