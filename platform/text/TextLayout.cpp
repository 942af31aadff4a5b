#include "platform/text/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Platform::Text {

namespace {

using Gpu::E_INVALIDARG;
using Gpu::S_OK;

// Pango's font maps and layouts are not made for several threads: one map
// for the process and one lock around every call into it.
std::mutex& pangoLock()
{
    static std::mutex lock;
    return lock;
}

PangoFontMap* fontMap()
{
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}

bool validUtf8(const std::string& text)
{
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

HRESULT TextFormat::setWordWrapping(WordWrapping wrapping)
{
    if (wrapping != WordWrapping::wrap && wrapping != WordWrapping::noWrap) return E_INVALIDARG;
    wrapping_ = wrapping;
    return S_OK;
}

TextLayout::~TextLayout()
{
    std::lock_guard<std::mutex> guard(pangoLock());
    if (layout_) g_object_unref(layout_);
}

HRESULT TextLayout::getMetrics(TextMetrics& metrics) const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    metrics = {};
    metrics.left = static_cast<float>(logical.x) / PANGO_SCALE;
    metrics.top = static_cast<float>(logical.y) / PANGO_SCALE;
    metrics.width = static_cast<float>(logical.width) / PANGO_SCALE;
    metrics.widthIncludingTrailingWhitespace = metrics.width;
    metrics.height = static_cast<float>(logical.height) / PANGO_SCALE;
    metrics.layoutWidth = maxWidth_;
    metrics.layoutHeight = maxHeight_;
    metrics.lineCount = static_cast<uint32_t>(pango_layout_get_line_count(layout_));
    return S_OK;
}

void TextLayout::applyWidth()
{
    const bool limited = wraps_ || trimmed_;
    pango_layout_set_width(layout_, limited ? static_cast<int>(std::min(maxWidth_, 1e6f) * PANGO_SCALE) : -1);
    pango_layout_set_ellipsize(layout_, trimmed_ ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
}

HRESULT TextLayout::setText(std::string_view utf8)
{
    if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(pangoLock());
    text_.assign(utf8);
    offsetsMade_ = false;
    pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
    return S_OK;
}

HRESULT TextLayout::setMaxWidth(float maxWidth)
{
    if (!(maxWidth >= 0)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(pangoLock());
    maxWidth_ = maxWidth;
    applyWidth();
    return S_OK;
}

HRESULT TextLayout::setTrimming(TrimmingGranularity granularity, const TrimmingSign* sign)
{
    if (static_cast<uint32_t>(granularity) > 2) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(pangoLock());
    // Pango cuts between grapheme clusters with its own "…", which is what
    // the ellipsis sign draws; word granularity cuts the same way.
    trimmed_ = granularity != TrimmingGranularity::none && sign != nullptr;
    applyWidth();
    return S_OK;
}

void TextLayout::paint(cairo_t* cr, double x, double y) const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout_);
    cairo_new_path(cr);
}

void TextLayout::inkBox(double& left, double& top, double& right, double& bottom) const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    PangoRectangle ink;
    pango_layout_get_extents(layout_, &ink, nullptr);
    left = std::floor(static_cast<double>(ink.x) / PANGO_SCALE);
    top = std::floor(static_cast<double>(ink.y) / PANGO_SCALE);
    right = std::ceil(static_cast<double>(ink.x + ink.width) / PANGO_SCALE);
    bottom = std::ceil(static_cast<double>(ink.y + ink.height) / PANGO_SCALE);
}

const std::vector<int>& TextLayout::offsets() const
{
    if (!offsetsMade_) {
        offsets_.clear();
        offsets_.reserve(text_.size() + 1);
        const char* begin = text_.data();
        const char* end = begin + text_.size();
        for (const char* p = begin; p < end; p = g_utf8_next_char(p)) offsets_.push_back(static_cast<int>(p - begin));
        offsets_.push_back(static_cast<int>(text_.size()));
        offsetsMade_ = true;
    }
    return offsets_;
}

uint32_t TextLayout::characterCount() const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    return static_cast<uint32_t>(offsets().size() - 1);
}

uint32_t TextLayout::positionOf(int byte) const
{
    const auto& o = offsets();
    const auto it = std::upper_bound(o.begin(), o.end(), byte);
    return static_cast<uint32_t>(std::max<ptrdiff_t>(0, (it - o.begin()) - 1));
}

// Lock held.
void TextLayout::boxOf(uint32_t position, HitTestMetrics& m) const
{
    const auto& o = offsets();
    const uint32_t count = static_cast<uint32_t>(o.size() - 1);
    m = {};
    m.textPosition = std::min(position, count);
    PangoRectangle r;
    if (position >= count) {
        PangoRectangle weak;
        pango_layout_get_cursor_pos(layout_, static_cast<int>(text_.size()), &r, &weak);
        r.width = 0;
        m.length = 0;
    } else {
        pango_layout_index_to_pos(layout_, o[position], &r);
        m.length = 1;
        m.isText = text_[static_cast<size_t>(o[position])] != '\n';
        if (!m.isText) r.width = 0;
    }
    // A right-to-left character reports a negative width from its right edge.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
        m.bidiLevel = 1;
    }
    m.left = static_cast<float>(r.x) / PANGO_SCALE;
    m.top = static_cast<float>(r.y) / PANGO_SCALE;
    m.width = static_cast<float>(r.width) / PANGO_SCALE;
    m.height = static_cast<float>(r.height) / PANGO_SCALE;
}

HRESULT TextLayout::hitTestTextPosition(uint32_t position, bool trailing, float& x, float& y,
                                        HitTestMetrics& metrics) const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    boxOf(position, metrics);
    x = metrics.left + (trailing ? metrics.width : 0);
    y = metrics.top;
    return S_OK;
}

HRESULT TextLayout::hitTestPoint(float x, float y, bool& trailing, bool& inside, HitTestMetrics& metrics) const
{
    if (!std::isfinite(x) || !std::isfinite(y)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(pangoLock());
    int index = 0, trail = 0;
    const auto clampUnits = [](float v) { return static_cast<int>(std::clamp(v, -1e6f, 1e6f) * PANGO_SCALE); };
    inside = pango_layout_xy_to_index(layout_, clampUnits(x), clampUnits(y), &index, &trail);
    const uint32_t position = positionOf(index);
    boxOf(position, metrics);
    trailing = trail > 0;
    // Below the last line or right of its end: Pango gives the last
    // character's trailing edge, as DirectWrite does.
    return S_OK;
}

HRESULT TextLayout::hitTestTextRange(uint32_t position, uint32_t length, float originX, float originY,
                                     HitTestMetrics* metrics, uint32_t maxCount, uint32_t& actualCount) const
{
    std::lock_guard<std::mutex> guard(pangoLock());
    const auto& o = offsets();
    const uint32_t count = static_cast<uint32_t>(o.size() - 1);
    actualCount = 0;
    const uint32_t first = std::min(position, count);
    const uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{first} + length, count));
    if (last <= first) return S_OK;
    const int startByte = o[first], endByte = o[last];
    uint32_t needed = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        const int lineStart = line->start_index, lineEnd = line->start_index + line->length;
        // The line break itself belongs to no line: a range over it stops at
        // the line's end rather than reaching the layout's edge.
        const int a = std::max(startByte, lineStart), b = std::min(endByte, lineEnd);
        if (a >= b) {
            if (lineStart > endByte) break;
            continue;
        }
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        int* ranges = nullptr;
        int n = 0;
        pango_layout_line_get_x_ranges(line, a, b, &ranges, &n);
        for (int i = 0; i < n; ++i) {
            if (needed < maxCount && metrics) {
                HitTestMetrics& m = metrics[needed];
                m = {};
                m.textPosition = positionOf(a);
                m.length = positionOf(b) - m.textPosition;
                m.left = static_cast<float>(ranges[2 * i]) / PANGO_SCALE + originX;
                m.width = static_cast<float>(ranges[2 * i + 1] - ranges[2 * i]) / PANGO_SCALE;
                m.top = static_cast<float>(logical.y) / PANGO_SCALE + originY;
                m.height = static_cast<float>(logical.height) / PANGO_SCALE;
                m.isText = true;
            }
            ++needed;
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    actualCount = needed;
    return needed > maxCount ? E_NOT_SUFFICIENT_BUFFER : S_OK;
}

HRESULT TextFactory::create(std::shared_ptr<TextFactory>& factory)
{
    factory = std::make_shared<TextFactory>();
    return S_OK;
}

HRESULT TextFactory::createTextFormat(const std::string& family, int32_t weight, FontStyle style, FontStretch stretch,
                                      float size, const std::string& locale, std::shared_ptr<TextFormat>& format)
{
    format.reset();
    if (!(size > 0) || !std::isfinite(size) || weight < 1 || weight > 999 || stretch < 1 || stretch > 9 ||
        static_cast<uint32_t>(style) > 2 || !validUtf8(family) || !validUtf8(locale))
        return E_INVALIDARG;
    auto made = std::make_shared<TextFormat>();
    made->family_ = family;
    made->size_ = size;
    made->weight_ = weight;
    made->style_ = style;
    made->stretch_ = stretch;
    made->locale_ = locale;
    format = std::move(made);
    return S_OK;
}

HRESULT TextFactory::createTextLayout(const std::string& text, const std::shared_ptr<const TextFormat>& format,
                                      float maxWidth, float maxHeight, std::shared_ptr<TextLayout>& layout)
{
    layout.reset();
    if (!format || !validUtf8(text) || !(maxWidth >= 0) || !(maxHeight >= 0)) return E_INVALIDARG;
    std::shared_ptr<TextLayout> made(new TextLayout);
    made->text_ = text;
    made->maxWidth_ = maxWidth;
    made->maxHeight_ = maxHeight;
    std::lock_guard<std::mutex> guard(pangoLock());
    PangoContext* context = pango_font_map_create_context(fontMap());
    // Metrics that do not depend on hinting, so measuring and painting agree
    // at any scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    if (!format->locale().empty())
        pango_context_set_language(context, pango_language_from_string(format->locale().c_str()));
    made->layout_ = pango_layout_new(context);
    g_object_unref(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, format->fontFamilyName().c_str());
    pango_font_description_set_absolute_size(font, format->fontSize() * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(format->fontWeight()));
    pango_font_description_set_style(font, format->fontStyle() == FontStyle::italic    ? PANGO_STYLE_ITALIC
                                           : format->fontStyle() == FontStyle::oblique ? PANGO_STYLE_OBLIQUE
                                                                                       : PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(font, static_cast<PangoStretch>(format->fontStretch() - 1));
    pango_layout_set_font_description(made->layout_, font);
    pango_font_description_free(font);
    if (format->wordWrapping() == WordWrapping::wrap) {
        pango_layout_set_wrap(made->layout_, PANGO_WRAP_WORD_CHAR);
        made->wraps_ = true;
        made->applyWidth();
    }
    pango_layout_set_text(made->layout_, text.data(), static_cast<int>(text.size()));
    layout = std::move(made);
    return S_OK;
}

HRESULT TextFactory::createEllipsisTrimmingSign(const std::shared_ptr<const TextFormat>& format,
                                                std::shared_ptr<TrimmingSign>& sign)
{
    sign.reset();
    if (!format) return E_INVALIDARG;
    sign = std::make_shared<TrimmingSign>(format);
    return S_OK;
}

}  // namespace Platform::Text
