#include "panels/timeline/TextLayoutCache.h"

#include "media/resource/TextFormatList.h"

namespace Component {

namespace {

// Rounds an entry may stay unasked before it goes.
constexpr uint64_t keepRounds = 8;

}  // namespace

TextLayoutCache::TextLayoutCache()
{
    entries_.reserve(1024);
}

const Platform::Text::TextLayout& TextLayoutCache::get(uint64_t key, const std::wstring& text,
                                                       Resource::TextFormat& format)
{
    Entry& e = entries_[key];
    e.used = round_;
    if (!e.layout || e.format != &format || e.text != text) {
        e.text = text;
        e.format = &format;
        e.layout = Resource::TextLayout::create(text.c_str(), text.size(), format.get());
    }
    return *e.layout;
}

void TextLayoutCache::endRound()
{
    if (++round_ % keepRounds != 0) return;
    std::erase_if(entries_, [this](const auto& item) { return item.second.used + keepRounds < round_; });
}

void TextLayoutCache::draw(Media::RenderTarget& target, const Platform::Text::TextLayout& layout,
                           const Platform::Draw::Brush& brush, float x, float y, float width, float height)
{
    if (!(width > 0) || !(height > 0)) return;
    const float ox = static_cast<float>(target.origin.x), oy = static_cast<float>(target.origin.y);
    target.target->pushAxisAlignedClip({x + ox, y + oy, x + ox + width, y + oy + height},
                                       Platform::Draw::AntialiasMode::aliased);
    target.target->drawTextLayout({x + ox, y + oy}, layout, brush);
    target.target->popAxisAlignedClip();
}

}  // namespace Component
